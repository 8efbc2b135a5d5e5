#pragma once

#include "SkFont.h"

#include <string>
#include <vector>

// Positioned glyph runs, each in one font, with the UTF-8 text and clusters they came from.
class SkTextBlob : public SkRefCnt
{
public:
    struct Run
    {
        SkFont font;
        std::vector<SkGlyphID> glyphs;
        std::vector<SkPoint> positions;   // one per glyph, relative to the blob's origin
        std::string utf8;
        std::vector<uint32_t> clusters;   // byte offset into utf8 per glyph
    };

    const std::vector<Run>& runs() const { return runList; }
    // Conservative bounds: every glyph's font box at its position.
    const SkRect& bounds() const { return box; }

private:
    friend class SkTextBlobBuilder;
    std::vector<Run> runList;
    SkRect box;
};

class SkTextBlobBuilder
{
public:
    struct RunBuffer
    {
        SkGlyphID* glyphs = nullptr;
        float* pos = nullptr;        // x, y pairs
        char* utf8text = nullptr;
        uint32_t* clusters = nullptr;
        SkPoint* points() const { return reinterpret_cast<SkPoint*>(pos); }
    };

    // A run with a position per glyph, plus room for its text and clusters. The
    // buffers stay valid until the next allocation or make(). Negative counts are 0.
    const RunBuffer& allocRunTextPos(const SkFont& font, int count, int textByteCount, const SkRect* bounds = nullptr);
    const RunBuffer& allocRunPos(const SkFont& font, int count, const SkRect* bounds = nullptr)
    {
        return allocRunTextPos(font, count, 0, bounds);
    }
    // The blob of the runs so far (null when there are none); the builder starts empty again.
    sk_sp<SkTextBlob> make();

private:
    std::vector<SkTextBlob::Run> runs;
    RunBuffer buffer;
};
