#include "product/TWLDescriptorGroups.h"
#include "product/TWLParamSpec.h"

void fillDependencyRules(ParamDescriptor& d, int32_t index)
{
    // Keys are real values on the parameter's grid, matched exactly.
    switch (index)
    {
        case MasterOnOff:
            // Off makes every other control inactive and dims the sidebar (element 1).
            d.inactiveWhen = {{0.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}}};
            d.inactiveTargets = {10, 7, 20, 16, 2, 17, 14, 22, 21, 5, 1, 6, 15, 13, 9, 3, 4, 12, 11, 19, 18, 8};
            d.displayInactiveWhen = {{0.0f, {1}}};
            d.displayInactiveElements = {1};
            break;
        case RateMode:
            // BPM makes Rate inactive, Hz makes Note inactive.
            d.inactiveWhen = {{0.0f, {5}}, {1.0f, {2}}};
            d.inactiveTargets = {2, 5};
            break;
        case TempoSync:
            // Synced makes Tempo inactive.
            d.inactiveWhen = {{1.0f, {3}}};
            d.inactiveTargets = {3};
            break;
        case Depth:
            d.inactiveWhen = {{0.0f, {1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 18}}};
            d.inactiveTargets = {10, 2, 14, 5, 1, 6, 15, 13, 9, 3, 4, 12, 18, 8};
            break;
        case TremType:
            // Mid/Side, Mid Only and Side Only need two inputs and two outputs.
            d.valueChannelConfigs = {{6, {{2, 2}}}, {7, {{2, 2}}}, {8, {{2, 2}}}};
            break;
        case StereoPhase:
            // Held at 0 degrees and disabled for mono in and mono out (layout 0).
            d.layoutOverrides = {{{0, 0}, ParamDescriptor::LayoutOverride{0, TWLChecked<float>(0.0f)}}};
            break;
        default:
            break;
    }
    // No cascade, links or following anywhere in this product.
    d.inactiveCascade = 0;
    d.linkLeader = 0;
    d.hasLinks = false;
    d.followSource = 0;
    d.follows = false;
    d.followSwitch = 0;
    d.followInverted = 0;
}
