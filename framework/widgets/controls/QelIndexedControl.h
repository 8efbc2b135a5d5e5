#pragma once

// The choice control of parameters with a few named values. So far only its
// value drawing, which the toggle shares.

#include "framework/widgets/controls/QelControl.h"

#include <memory>

class QeDrawingJSON;

class QelIndexedControl : public QelControl
{
public:
    // The drawn label of one value of a parameter: the drawing's value
    // translation for the language (the English one when the value has none),
    // in the colour scheme's variant. A missing entry or drawing yields no
    // elements. Any thread; merges the installed translations once for a
    // language other than English.
    static void loadValueDrawing(QeDrawingLayer& out, const std::shared_ptr<QeDrawingJSON>& drawing,
                                 unsigned parameterIndex, int valueIndex, int language, int colourScheme);
};
