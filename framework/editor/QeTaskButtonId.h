#pragma once

// The ids of the editor's glyph buttons: the task buttons of the column at
// the panel's right edge and the buttons of the two toolbars share one id
// space, and every click reports its button's id.
enum QeTaskButtonId : int
{
    advancedControls = 0,
    pluginOptions = 2,
    currentSettings = 3,
    undoButton = 4,
    redoButton = 5,
    previousPreset = 6,
    presetsButton = 7,
    nextPreset = 8,
    slotA = 9,
    copyAB = 10,
    slotB = 11,
    preferencesMenu = 12,
    diagnosticsMenu = 13,
    manualButton = 14,
    languageMenu = 15,
    settingsUrl = 16,
    zoomIn = 17,
    zoomOut = 18,
    midiLearnMenu = 19,
    prereleaseVersion = 20,
};
