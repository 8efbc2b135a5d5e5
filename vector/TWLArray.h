#pragma once

#include <cstddef>
#include <cstdint>

// Owning heap array aligned to the selected kernel variant's buffer alignment
// (16, 32 or 64 bytes, read when the storage is allocated), so that the
// kernels take their aligned paths on it. Instantiated for float, double,
// unsigned int, int, short and char.
//
// There is no capacity beyond the count: every change of size releases the
// storage and allocates afresh. Assignment between arrays of equal count copies
// into the existing storage, allocates nothing and keeps data() valid, so it
// may be used on the audio thread.
template <typename T>
class TWLArray
{
public:
    TWLArray() = default;
    // n elements, zeroed when zero is true, else uninitialised.
    TWLArray(unsigned int n, bool zero);
    // n elements set to value.
    TWLArray(unsigned int n, const T& value);
    TWLArray(const TWLArray& other);
    TWLArray& operator=(const TWLArray& other);
    ~TWLArray();

    // Releases the storage, then allocates n uninitialised elements. Returns 0,
    // or 1 for n = 0 (the array is then empty). Throws std::bad_alloc with the
    // array left empty.
    int allocateArray(unsigned int n);
    void freeArray();
    // Every byte of the elements to 0.
    void clear();
    void fill(T value);

    // Throws std::out_of_range "TWLArray::at() : index is out of range".
    T& at(unsigned long index);
    const T& at(unsigned long index) const;

    T& operator[](unsigned long index) { return elements[index]; }
    const T& operator[](unsigned long index) const { return elements[index]; }

    // Lvalues only: a temporary array cannot hand out a pointer into storage
    // that is about to be freed.
    operator T*() & { return elements; }
    operator const T*() const& { return elements; }

    T* data() { return elements; }
    const T* data() const { return elements; }
    uint32_t size() const { return count; }
    bool empty() const { return count == 0; }

    T* begin() { return elements; }
    T* end() { return elements + count; }
    const T* begin() const { return elements; }
    const T* end() const { return elements + count; }

    // The array must not be empty.
    T front() const { return elements[0]; }
    T back() const { return elements[count - 1]; }

private:
    void allocate(unsigned int n);
    void fillElements(T value);

    uint32_t count = 0;
    T* elements = nullptr;
};

extern template class TWLArray<float>;
extern template class TWLArray<double>;
extern template class TWLArray<unsigned int>;
extern template class TWLArray<int>;
extern template class TWLArray<short>;
extern template class TWLArray<char>;
