/*
 * Turns a parameter's float colour triple into packed opaque ARGB, taking the dark or the light
 * triple from the parameter table by scheme.
 */
#include "framework/ui/QelControlColour.h"

#include "product/TWLParamDescriptors.h"

#include <cmath>
#include <stdexcept>

uint32_t qelControlColourFromChannels(const std::array<float, 3>& rgb)
{
    const auto channel = [](float v) -> uint32_t {
        if (!(v > 0.0f)) // also NaN
            return 0;
        if (v >= 1.0f)
            return 255;
        // A channel of 0.5 gives 127.5, which lround takes away from zero to 128.
        return uint32_t(std::lround(v * 255.0f));
    };
    return 0xFF000000u | channel(rgb[0]) << 16 | channel(rgb[1]) << 8 | channel(rgb[2]);
}

uint32_t qelControlColour(int index, int scheme)
{
    if (index < 0 || size_t(index) >= paramDescriptors.size())
        throw std::out_of_range("array::at");
    const ParamDescriptor& d = paramDescriptors[size_t(index)];
    return qelControlColourFromChannels(scheme == 1 ? d.darkColour : d.lightColour);
}
