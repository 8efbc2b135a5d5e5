#pragma once

#include "framework/widgets/QelModalSettings.h"

// The modal host over the editor. So far only the record with which views
// ask it for a preset dialog.
class QelModalViewer
{
public:
    using ModalSettings = QelModalSettings;
};
