/*
 * Provides a reference-counted byte block that callers can only read once it is made, and a thin
 * std::string wrapper that accepts C strings.
 */
#pragma once

#include "SkRefCnt.h"

#include <cstdint>
#include <string>
#include <vector>

// An immutable block of bytes shared by reference.
class SkData : public SkRefCnt
{
public:
    static sk_sp<SkData> MakeWithCopy(const void* data, size_t size);
    // Null when the file cannot be read.
    static sk_sp<SkData> MakeFromFileName(const char path[]);

    // The pointer stays valid only while some reference keeps this object alive.
    const void* data() const { return bytes.data(); }
    const uint8_t* bytesPtr() const { return bytes.data(); }
    size_t size() const { return bytes.size(); }
    bool isEmpty() const { return bytes.empty(); }

private:
    std::vector<uint8_t> bytes;
};

class SkString
{
public:
    SkString() = default;
    // A null pointer becomes the empty string, since std::string cannot be built from null.
    SkString(const char* text) : str(text ? text : "") {}
    SkString(const std::string& text) : str(text) {}
    const char* c_str() const { return str.c_str(); }
    size_t size() const { return str.size(); }
    bool isEmpty() const { return str.empty(); }
    // Null matches nothing here, not even an empty string.
    bool equals(const char* other) const { return other && str == other; }
    void set(const char* text) { str = text ? text : ""; }
    bool operator==(const SkString& o) const { return str == o.str; }
    bool operator<(const SkString& o) const { return str < o.str; }

private:
    std::string str;
};
