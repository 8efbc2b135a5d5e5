#pragma once

// Value types of the vector API.

// One interleaved complex value; an array of n of them is 2n consecutive T,
// real and imaginary parts alternating, interchangeable with a plain T array.
template <typename T>
struct TWLComplex
{
    T re;
    T im;
};

// A split complex array: two separate arrays of real and imaginary parts.
// The descriptor does not own them; a descriptor passed read-only still lets
// the callee write the arrays it points to.
template <typename T>
struct TWLSplitComplex
{
    T* re;
    T* im;
};

// An interval of values or of table positions.
template <typename T>
struct TWLRange
{
    T start;
    T end;
};
