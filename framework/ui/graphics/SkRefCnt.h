/*
 * Shared ownership with the count inside the object. An object is born with a count of one, which
 * sk_make_sp() or the raw-pointer constructor of sk_sp adopts; copies add one, moves hand theirs
 * over, and the destructor gives one back. The unref() that takes the count to zero deletes the
 * object.
 */
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

// Intrusive reference count shared by every object handed around as sk_sp.
// Objects are immutable once shared, so the count is the only mutable state
// that crosses threads.
class SkRefCnt
{
public:
    SkRefCnt() = default;
    SkRefCnt(const SkRefCnt&) = delete;
    SkRefCnt& operator=(const SkRefCnt&) = delete;
    virtual ~SkRefCnt() = default;

    // Relaxed order is enough, as the caller already holds a reference that keeps the object
    // alive.
    void ref() const { count.fetch_add(1, std::memory_order_relaxed); }
    void unref() const
    {
        // fetch_sub returns the old value, so 1 means this was the last reference. Acquire-release
        // makes other threads' earlier use of the object happen before the delete.
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    bool unique() const { return count.load(std::memory_order_acquire) == 1; }

private:
    mutable std::atomic<int> count{1};
};

template <typename T>
class sk_sp
{
public:
    constexpr sk_sp() = default;
    constexpr sk_sp(std::nullptr_t) {}
    // Adopts the reference the caller holds (new objects start at one).
    explicit sk_sp(T* adopted) : ptr(adopted) {}
    sk_sp(const sk_sp& other) : ptr(other.ptr) { if (ptr) ptr->ref(); }
    sk_sp(sk_sp&& other) noexcept : ptr(other.release()) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    sk_sp(const sk_sp<U>& other) : ptr(other.get()) { if (ptr) ptr->ref(); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    sk_sp(sk_sp<U>&& other) noexcept : ptr(other.release()) {}
    ~sk_sp() { if (ptr) ptr->unref(); }

    sk_sp& operator=(std::nullptr_t) { reset(); return *this; }
    // Takes the new reference before reset() drops the old one, so assigning a pointer to itself
    // cannot delete the object.
    sk_sp& operator=(const sk_sp& other) { reset(other.ptr ? (other.ptr->ref(), other.ptr) : nullptr); return *this; }
    sk_sp& operator=(sk_sp&& other) noexcept { reset(other.release()); return *this; }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }

    void reset(T* adopted = nullptr)
    {
        T* old = std::exchange(ptr, adopted);
        if (old) old->unref();
    }
    // The reference passes to the caller, who must unref or adopt it.
    T* release() { return std::exchange(ptr, nullptr); }

private:
    T* ptr = nullptr;
};

template <typename T, typename U>
bool operator==(const sk_sp<T>& a, const sk_sp<U>& b) { return a.get() == b.get(); }
template <typename T, typename U>
bool operator!=(const sk_sp<T>& a, const sk_sp<U>& b) { return a.get() != b.get(); }
template <typename T>
bool operator==(const sk_sp<T>& a, std::nullptr_t) { return !a; }
template <typename T>
bool operator!=(const sk_sp<T>& a, std::nullptr_t) { return static_cast<bool>(a); }

// For a pointer someone else owns: adds a reference, where sk_sp(T*) would take over theirs.
template <typename T>
sk_sp<T> sk_ref_sp(T* obj)
{
    if (obj) obj->ref();
    return sk_sp<T>(obj);
}

template <typename T, typename... Args>
sk_sp<T> sk_make_sp(Args&&... args)
{
    return sk_sp<T>(new T(std::forward<Args>(args)...));
}
