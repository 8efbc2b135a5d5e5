#pragma once

#include <stdexcept>
#include <utility>

// A value that may be missing. Reading a missing value is a programming error
// of the caller, so it throws instead of handing out a stale default.
template <typename T>
class TWLChecked
{
public:
    TWLChecked() = default;
    TWLChecked(T v) : stored(std::move(v)), valid(true) {}

    bool isValid() const { return valid; }

    // Throws std::runtime_error "TWLChecked: value not valid" when missing.
    const T& get() const
    {
        if (!valid)
            throw std::runtime_error("TWLChecked: value not valid");
        return stored;
    }

    void set(T v)
    {
        stored = std::move(v);
        valid = true;
    }

    // Keeps the stored value but marks it missing.
    void invalidate() { valid = false; }

    friend bool operator==(const TWLChecked& a, const TWLChecked& b)
    {
        return a.valid == b.valid && (!a.valid || a.stored == b.stored);
    }
    friend bool operator!=(const TWLChecked& a, const TWLChecked& b) { return !(a == b); }

private:
    T stored{};
    bool valid = false;
};
