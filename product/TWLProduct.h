#pragma once

// The whole product definition. The DSP side includes only TWLParamSpec.h,
// TWLParamGrid.h and TWLChannelLayouts.h.
#include "product/TWLChannelLayouts.h"
#include "product/TWLDisplayOrder.h"
#include "product/TWLPanelLayout.h"
#include "product/TWLParamConversion.h"
#include "product/TWLParamDescriptors.h"
#include "product/TWLParamGrid.h"
#include "product/TWLParamSpec.h"
#include "product/TWLProductIdentity.h"
