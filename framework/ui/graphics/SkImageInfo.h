/*
 * Describes a pixel buffer by size, colour type and alpha type, and the filtering to use when
 * sampling an image. It holds no pixels itself.
 */
#pragma once

#include "SkPoint.h"

struct SkImageInfo
{
    static SkImageInfo Make(int width, int height, SkColorType ct, SkAlphaType at) { return {width, height, ct, at}; }
    static SkImageInfo MakeN32Premul(int width, int height) { return {width, height, kBGRA_8888_SkColorType, kPremul_SkAlphaType}; }

    int width() const { return w; }
    int height() const { return h; }
    SkISize dimensions() const { return {w, h}; }
    SkColorType colorType() const { return ct; }
    SkAlphaType alphaType() const { return at; }
    /* Each colour type except the unknown one counts as 4 bytes, so adding a type of another size
       means changing this line. */
    int bytesPerPixel() const { return ct == kUnknown_SkColorType ? 0 : 4; }
    /* A negative width counts as 0 instead of wrapping to a huge size_t; a width of 10 in a known
       colour type gives 40 bytes. */
    size_t minRowBytes() const { return size_t(w > 0 ? w : 0) * size_t(bytesPerPixel()); }
    bool isEmpty() const { return w <= 0 || h <= 0; }

    int w = 0, h = 0;
    SkColorType ct = kUnknown_SkColorType;
    SkAlphaType at = kUnknown_SkAlphaType;
};

enum class SkFilterMode { kNearest, kLinear };
enum class SkMipmapMode { kNone, kNearest, kLinear };

struct SkSamplingOptions
{
    SkSamplingOptions() = default;
    explicit SkSamplingOptions(SkFilterMode f, SkMipmapMode m = SkMipmapMode::kNone) : filter(f), mipmap(m) {}
    SkFilterMode filter = SkFilterMode::kNearest;
    SkMipmapMode mipmap = SkMipmapMode::kNone;
};

struct SkSurfaceProps
{
};
