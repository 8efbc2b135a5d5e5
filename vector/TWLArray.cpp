/*
 * Implements an owning, aligned heap array whose element count is also its whole capacity. The
 * constructors, copy assignment and allocateArray all obtain storage through allocate, which
 * overwrites the pointer without releasing it, so freeArray has to run first wherever storage may
 * be held. Elements are copied and zeroed as raw bytes, which suits the plain arithmetic types
 * instantiated at the end.
 */
#include "vector/TWLArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "vector/TWLSIMDSelect.h"

template <typename T>
TWLArray<T>::TWLArray(unsigned int n, bool zero)
{
    allocate(n);
    if (zero)
        clear();
}

template <typename T>
TWLArray<T>::TWLArray(unsigned int n, const T& value)
{
    allocate(n);
    fillElements(value);
}

template <typename T>
TWLArray<T>::TWLArray(const TWLArray& other)
{
    allocate(other.count);
    if (count > 0)
        std::memcpy(elements, other.elements, sizeof(T) * count);
}

template <typename T>
TWLArray<T>& TWLArray<T>::operator=(const TWLArray& other)
{
    if (count != other.count)
    {
        // Freeing first meets allocate's precondition; if allocation then throws, the old contents
        // are gone and the array is empty.
        freeArray();
        allocate(other.count);
    }
    // Self-assignment gets here because the counts agree, and memcpy must not be given overlapping
    // ranges.
    if (count > 0 && elements != other.elements)
        std::memcpy(elements, other.elements, sizeof(T) * count);
    return *this;
}

template <typename T>
TWLArray<T>::~TWLArray()
{
    std::free(elements);
}

template <typename T>
int TWLArray<T>::allocateArray(unsigned int n)
{
    freeArray();
    allocate(n);
    return n == 0 ? 1 : 0;
}

template <typename T>
void TWLArray<T>::freeArray()
{
    count = 0;
    std::free(elements);
    elements = nullptr;
}

template <typename T>
void TWLArray<T>::clear()
{
    if (count > 0)
        std::memset(elements, 0, sizeof(T) * count);
}

template <typename T>
void TWLArray<T>::fill(T value)
{
    fillElements(value);
}

template <typename T>
T& TWLArray<T>::at(unsigned long index)
{
    if (index >= count)
        throw std::out_of_range("TWLArray::at() : index is out of range");
    return elements[index];
}

template <typename T>
const T& TWLArray<T>::at(unsigned long index) const
{
    if (index >= count)
        throw std::out_of_range("TWLArray::at() : index is out of range");
    return elements[index];
}

// Expects an empty array; leaves it empty when n is 0 or allocation fails.
template <typename T>
void TWLArray<T>::allocate(unsigned int n)
{
    if (n == 0)
        return;
    void* storage = nullptr;
    // Computed in 64 bits: 2^30 doubles take 2^33 bytes, which would wrap to 0 in 32 bits.
    const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(T);
    if (posix_memalign(&storage, vTWL_alignment(), static_cast<size_t>(bytes)) != 0)
        throw std::bad_alloc();
    // Set only after success, so a throw leaves a null pointer and a zero count.
    elements = static_cast<T*>(storage);
    count = n;
}

template <typename T>
void TWLArray<T>::fillElements(T value)
{
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        vTWL_simd->vFill(elements, value, count);
    else if constexpr (std::is_same_v<T, char>)
        std::memset(elements, static_cast<unsigned char>(value), count);
    else
        std::fill_n(elements, count, value);
}

// These definitions satisfy the header's extern declarations; another element type needs a line in
// both places.
template class TWLArray<float>;
template class TWLArray<double>;
template class TWLArray<unsigned int>;
template class TWLArray<int>;
template class TWLArray<short>;
template class TWLArray<char>;
