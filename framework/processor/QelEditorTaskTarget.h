#pragma once

// What the audio thread and reset ask of the editor through the editor rings.
// The editor implements it; the tasks run on the editor's timer (tempo) or
// render callback (play state, position, display reset).
class QelEditorTaskTarget
{
public:
    virtual ~QelEditorTaskTarget() = default;

    // Timer: the host tempo for Tempo Sync.
    virtual void hostTempoChanged(double ppqPosition, double bpm) = 0;
    // Render: the transport started (true) or stopped.
    virtual void hostPlayStateChanged(bool playing) = 0;
    // Render: the display's play position.
    virtual void hostPlayPositionChanged(double ppqPosition, double bpm) = 0;
    // Render: the processor was reset; the display starts over.
    virtual void displayReset() = 0;
};
