#pragma once

// An editor on a real processor whose preset files and preferences live in a
// temporary folder of the test's own.

#include "framework/editor/QelAudioProcessorEditor.h"
// The editor's parts and components that the tests reach into by name.
#include "framework/editor/QelEditorModalStack.h"
#include "framework/editor/QelFocusRingParent.h"
#include "framework/editor/QelMainToolbar.h"
#include "framework/editor/QelMidiLearnOverlay.h"
#include "framework/editor/QelModalViewer.h"
#include "framework/editor/QelPresetDialogs.h"
#include "framework/editor/QelPresetView.h"
#include "framework/editor/QelRenderTreeRecord.h"
#include "framework/editor/QelTaskButtons.h"
#include "framework/editor/QelToolbar.h"
#include "framework/processor/QelAudioProcessor.h"
#include "framework/processor/QelPrefsStore.h"
#include "framework/ui/QelLayoutComponent.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelMetaComponent.h"
#include "framework/ui/QelPopupMenu.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "framework/widgets/controls/QelControl.h"
#include "framework/widgets/controls/QelHUDControl.h"
#include "PresetFixture.h"

#include <memory>

// Content coordinates of the title strip above the controls: the editor's
// own background.
inline const juce::Point<int> background{100, 15};

// Whether a component takes clicks, for itself or for its children.
inline bool takesClicks(const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks(self, children);
    return self || children;
}

struct EditorFixture : PresetFixture
{
    void SetUp() override
    {
        setPrefsFolder(temporary.folder.getChildFile("prefs").getFullPathName().toStdString());
        processor = makeProcessor();
    }
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        setPrefsFolder({});
    }

    // Preferences as the next editor reads them.
    void setUIScale(int percent)
    {
        QelUserPrefs prefs;
        prefs.uiScale.set(percent);
    }

    QelAudioProcessorEditor& open()
    {
        editor.reset(dynamic_cast<QelAudioProcessorEditor*>(processor->createEditor()));
        return *editor;
    }

    // The editor as a host shows it: a top-level window on the display.
    QelAudioProcessorEditor& show()
    {
        auto& e = open();
        e.addToDesktop(0);
        e.setTopLeftPosition(40, 40);
        e.setVisible(true);
        return e;
    }

    void setReal(unsigned index, float real)
    {
        auto& p = processor->getParameterAt(index);
        p.setValueNotifyingHost(p.toNormalised(real));
    }

    std::unique_ptr<QelAudioProcessor> processor;
    std::unique_ptr<QelAudioProcessorEditor> editor;
};
