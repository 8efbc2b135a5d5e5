#pragma once

// The soaks run only on request: TWL_VALIDATION_SOAK=1 asks for the soak,
// TWL_VALIDATION_SOAK=long for the longer one, which includes the soak. The
// default run fits the CI budget.

#include <cstdlib>
#include <string_view>

enum class Soak
{
    none,
    soak,
    longer,
};

inline Soak soakRequested()
{
    const char* value = std::getenv("TWL_VALIDATION_SOAK");
    const std::string_view v = value != nullptr ? value : "";
    return v == "long" ? Soak::longer : v == "1" ? Soak::soak : Soak::none;
}

// True for either soak.
inline bool soaking()
{
    return soakRequested() != Soak::none;
}
