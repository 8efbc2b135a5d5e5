#include "product/TWLParamDescriptors.h"

#include "product/TWLDescriptorGroups.h"

#include <cmath>

ParamDescriptorTable makeParamDescriptors()
{
    ParamDescriptorTable table;
    for (int32_t i = 0; i < numParams; ++i)
    {
        ParamDescriptor& d = table[size_t(i)];
        fillDescriptorHead(d, i);
        fillPresentationFields(d, i);
        fillControlAttributes(d, i);
        fillValueTexts(d, i);
        fillDependencyRules(d, i);
        fillSteppingFields(d, i);
    }
    return table;
}

bool isExcludedInteger(const std::vector<bool>& excludedIntegers, float value) noexcept
{
    // Negative values (and not a number) are never rejected. Testing the sign
    // before converting keeps a negative float from becoming an unsigned index.
    if (!(value >= 0.0f))
        return false;
    // Half away from zero: just under a half added, then truncated.
    const float rounded = std::trunc(value + 0.49999997f);
    if (rounded >= float(excludedIntegers.size()))
        return false;
    return excludedIntegers[size_t(rounded)];
}
