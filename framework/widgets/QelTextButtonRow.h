#pragma once

#include "framework/ui/QelMetaComponent.h"
#include "framework/widgets/QelTextButton.h"

#include <memory>
#include <vector>

// The two buttons at the foot of a preset dialog (its action and "Cancel");
// built by QelPresetModal::addButtonRow. Takes no clicks itself.
class QelTextButtonRow : public QelMetaComponent
{
public:
    QelTextButtonRow() { setInterceptsMouseClicks(false, true); }

    std::vector<std::shared_ptr<QelTextButton>> buttons;
    int buttonWidth = 80;
    int buttonHeight = 24;
    int gap = 6;
    int margin = 8;
};
