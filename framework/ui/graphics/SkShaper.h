#pragma once

#include "SkFont.h"
#include "SkFontMgr.h"

#include <memory>
#include <vector>

// Shapes UTF-8 text into positioned glyphs with HarfBuzz, split into runs of one
// bidi level, script, language and font (with fallback fonts for characters the
// font lacks). Text is laid on one line: the width is accepted but no line is broken.
class SkShaper
{
public:
    class RunIterator
    {
    public:
        virtual ~RunIterator() = default;
        virtual void consume() = 0;
        // Byte offset where the current run ends.
        virtual size_t endOfCurrentRun() const = 0;
        virtual bool atEnd() const = 0;
    };
    class FontRunIterator : public RunIterator
    {
    public:
        virtual const SkFont& currentFont() const = 0;
    };
    class BiDiRunIterator : public RunIterator
    {
    public:
        // Even levels run left to right, odd ones right to left.
        virtual uint8_t currentLevel() const = 0;
    };
    class ScriptRunIterator : public RunIterator
    {
    public:
        virtual SkFourByteTag currentScript() const = 0;
    };
    class LanguageRunIterator : public RunIterator
    {
    public:
        virtual const char* currentLanguage() const = 0;
    };

    // An OpenType feature over the bytes [start, end) of the text.
    struct Feature
    {
        SkFourByteTag tag;
        uint32_t value;
        size_t start;
        size_t end;
    };

    class RunHandler
    {
    public:
        virtual ~RunHandler() = default;

        struct Range
        {
            constexpr Range() = default;
            constexpr Range(size_t begin, size_t size) : fBegin(begin), fSize(size) {}
            size_t begin() const { return fBegin; }
            size_t end() const { return fBegin + fSize; }
            size_t size() const { return fSize; }
            size_t fBegin = 0, fSize = 0;
        };
        struct RunInfo
        {
            const SkFont& fFont;
            uint8_t fBidiLevel;
            SkVector fAdvance;
            size_t glyphCount;
            Range utf8Range;
        };
        // Where the shaper writes one run: glyphs, positions (point plus each
        // glyph's place in the run), optional offsets, and clusters as byte
        // offsets into the whole text.
        struct Buffer
        {
            SkGlyphID* glyphs;
            SkPoint* positions;
            SkPoint* offsets;
            uint32_t* clusters;
            SkPoint point;
        };

        virtual void beginLine() = 0;
        virtual void runInfo(const RunInfo&) = 0;
        virtual void commitRunInfo() = 0;
        virtual Buffer runBuffer(const RunInfo&) = 0;
        virtual void commitRunBuffer(const RunInfo&) = 0;
        virtual void commitLine() = 0;
    };

    // A handler that reads the runs one at a time: it keeps the run being
    // shaped (glyphs, positions from `origin` on, clusters) for its
    // commitRunBuffer and has no use for lines.
    class RunCollector : public RunHandler
    {
    public:
        void beginLine() override {}
        void runInfo(const RunInfo&) override {}
        void commitRunInfo() override {}
        Buffer runBuffer(const RunInfo& info) override
        {
            glyphs.assign(info.glyphCount, 0);
            positions.assign(info.glyphCount, {});
            clusters.assign(info.glyphCount, 0);
            return {glyphs.data(), positions.data(), nullptr, clusters.data(), origin};
        }
        void commitLine() override {}

    protected:
        std::vector<SkGlyphID> glyphs;
        std::vector<SkPoint> positions;
        std::vector<uint32_t> clusters;
        SkPoint origin{0, 0};
    };

    static std::unique_ptr<SkShaper> Make(sk_sp<SkFontMgr> fontMgr = nullptr);
    // The shaper keeps no caches between calls; kept for callers that purge before shaping.
    static void PurgeCaches() {}

    // Level 0xFE: left to right unless the first strong character says otherwise; 0xFF: the same, right to left.
    static std::unique_ptr<BiDiRunIterator> MakeBiDiRunIterator(const char* utf8, size_t utf8Bytes, uint8_t bidiLevel);
    // Characters common to several scripts join the run around them; text of only such characters gets `script`.
    static std::unique_ptr<ScriptRunIterator> MakeScriptRunIterator(const char* utf8, size_t utf8Bytes, SkFourByteTag script);
    // One run in the process's locale language.
    static std::unique_ptr<LanguageRunIterator> MakeStdLanguageRunIterator(const char* utf8, size_t utf8Bytes);
    static std::unique_ptr<FontRunIterator> MakeFontMgrRunIterator(const char* utf8, size_t utf8Bytes, const SkFont& font,
                                                                   sk_sp<SkFontMgr> fallback, const char* requestName,
                                                                   SkFontStyle requestStyle,
                                                                   const LanguageRunIterator* language);

    ~SkShaper();
    void shape(const char* utf8, size_t utf8Bytes, FontRunIterator& font, BiDiRunIterator& bidi, ScriptRunIterator& script,
               LanguageRunIterator& language, const Feature* features, size_t featuresSize, float width,
               RunHandler* handler) const;
    void shape(const char* utf8, size_t utf8Bytes, FontRunIterator& font, BiDiRunIterator& bidi, ScriptRunIterator& script,
               LanguageRunIterator& language, float width, RunHandler* handler) const
    {
        shape(utf8, utf8Bytes, font, bidi, script, language, nullptr, 0, width, handler);
    }

private:
    SkShaper() = default;
};
