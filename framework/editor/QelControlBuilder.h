#pragma once

// The parameter controls of a descriptor table: one control per row, of the
// class its control kind names, on the panel its panel id names, in display
// order. The editor builds the product's table with it. The framework's
// other kinds (a range control over a row and the next, the blank control of
// kind 11, sketch controls, controls on extra panels) come only from other
// tables. Message thread only.

#include "product/TWLParamDescriptors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class QelAudioProcessor;
class QelComponent;
class QelControl;
class QelMetaComponent;
class QelSketchPublic;

// Where rows go by panel id: 0 main, 1 strip, 2 and 3 advanced, 4 the extra
// panel at the row's extra-panel index, 5 bottom; any other id places
// nothing. Each panel already has its bounds in the design space: a control
// is moved into its panel's coordinates.
struct QelControlPanels
{
    QelMetaComponent& main;
    QelMetaComponent& strip;
    QelMetaComponent& advanced;
    QelMetaComponent& bottom;
    const std::vector<std::shared_ptr<juce::Component>>& extra;
};

struct QelBuiltControls
{
    // In row order; a range control gives its low then its high slider, and
    // the blank control of kind 11 is listed though not placed. Where kinds
    // without a control (4, 5, 9, 10, above 13) occur, a position is no
    // longer a parameter index.
    std::vector<std::shared_ptr<QelControl>> controls;
    std::vector<std::shared_ptr<QelComponent>> sketchControls;
};

// `wire` gets every control whose signals go to the editor: all but the
// blank and the sketch controls. The rows must outlive the controls'
// painters. Of two rows with one display order only the first is placed.
// std::out_of_range for a panel-4 row whose extra-panel index lies beyond
// `panels.extra`, and for a range control on the last row.
QelBuiltControls buildControls(const ParamDescriptorTable& rows, QelAudioProcessor& processor,
                               QelSketchPublic& sketch, const QelControlPanels& panels,
                               const std::function<void(QelControl&)>& wire);
