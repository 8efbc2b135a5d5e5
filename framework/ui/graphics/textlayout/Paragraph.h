#pragma once

#include "../SkCanvas.h"
#include "../SkData.h"
#include "../SkFontMgr.h"

#include <memory>
#include <string>
#include <vector>

// Multi-line text layout: styled runs shaped with HarfBuzz, broken into lines at
// the opportunities Pango finds, aligned, and optionally cut with an ellipsis.
// Text positions (ranges, glyph positions, word boundaries) count UTF-16 units.
namespace skia::textlayout
{
enum class TextAlign { kLeft, kRight, kCenter, kJustify, kStart, kEnd };
enum class TextDirection { kRtl, kLtr };
enum class RectHeightStyle { kTight, kMax };
enum class RectWidthStyle { kTight, kMax };
enum Affinity { kUpstream, kDownstream };

struct PositionWithAffinity
{
    int32_t position;
    Affinity affinity;
};

struct TextBox
{
    SkRect rect;
    TextDirection direction;
};

template <typename T>
struct SkRange
{
    T start = 0, end = 0;
    T width() const { return end - start; }
    bool operator==(const SkRange& o) const { return start == o.start && end == o.end; }
};

struct FontFeature
{
    SkString fName;
    int fValue;
};

class TextStyle
{
public:
    void setFontFamilies(std::vector<SkString> families) { fontFamilies = std::move(families); }
    const std::vector<SkString>& getFontFamilies() const { return fontFamilies; }
    void setColor(SkColor c) { color = c; }
    SkColor getColor() const { return color; }
    void setFontSize(float size) { if (size > 0 && std::isfinite(size)) fontSize = size; }
    float getFontSize() const { return fontSize; }
    void setFontStyle(SkFontStyle s) { fontStyle = s; }
    SkFontStyle getFontStyle() const { return fontStyle; }
    void addFontFeature(const SkString& name, int value) { features.push_back({name, value}); }
    const std::vector<FontFeature>& getFontFeatures() const { return features; }

private:
    std::vector<SkString> fontFamilies;
    SkColor color = SK_ColorWHITE;
    float fontSize = 14;
    SkFontStyle fontStyle;
    std::vector<FontFeature> features;
};

class ParagraphStyle
{
public:
    // With an ellipsis each paragraph keeps one line, cut to the width with the ellipsis at its end.
    void setEllipsis(const std::u16string& ellipsis);
    void setEllipsis(const SkString& ellipsis) { ellipsisUtf8 = ellipsis.c_str(); }
    const std::string& getEllipsisUtf8() const { return ellipsisUtf8; }
    bool ellipsized() const { return !ellipsisUtf8.empty(); }
    void setTextAlign(TextAlign align) { textAlign = align; }
    TextAlign getTextAlign() const { return textAlign; }
    void setTextStyle(const TextStyle& style) { defaultStyle = style; }
    const TextStyle& getTextStyle() const { return defaultStyle; }

private:
    std::string ellipsisUtf8;
    TextAlign textAlign = TextAlign::kStart;
    TextStyle defaultStyle;
};

// Typefaces registered under family names of the caller's choosing.
class TypefaceFontProvider : public SkFontMgr
{
public:
    size_t registerTypeface(sk_sp<SkTypeface> typeface, const SkString& familyName);
    sk_sp<SkTypeface> matchFamilyStyle(const char familyName[], const SkFontStyle& style) const override;

private:
    std::vector<std::pair<SkString, sk_sp<SkTypeface>>> faces;
};

// Where paragraphs find fonts: the asset manager first, then the default one.
class FontCollection : public SkRefCnt
{
public:
    void setDefaultFontManager(sk_sp<SkFontMgr> mgr) { defaultManager = std::move(mgr); }
    void setAssetFontManager(sk_sp<SkFontMgr> mgr) { assetManager = std::move(mgr); }
    sk_sp<SkFontMgr> getFallbackManager() const { return defaultManager; }
    // The first family that either manager knows; the default typeface when none.
    sk_sp<SkTypeface> findTypeface(const std::vector<SkString>& families, SkFontStyle style) const;

private:
    sk_sp<SkFontMgr> defaultManager, assetManager;
};

class Paragraph
{
public:
    virtual ~Paragraph() = default;
    virtual void layout(float width) = 0;
    virtual void paint(SkCanvas* canvas, float x, float y) = 0;
    virtual float getHeight() = 0;
    virtual float getMaxWidth() = 0;
    virtual float getLongestLine() = 0;
    virtual size_t lineNumber() = 0;
    virtual void updateTextAlign(TextAlign align) = 0;
    // Boxes of the text between two UTF-16 positions, one per line it touches.
    virtual std::vector<TextBox> getRectsForRange(unsigned start, unsigned end, RectHeightStyle, RectWidthStyle) = 0;
    // The text position nearest to a point: downstream when the point is on a
    // character's leading half, upstream of the next position otherwise.
    virtual PositionWithAffinity getGlyphPositionAtCoordinate(float dx, float dy) = 0;
    // The word (or the run of spaces or punctuation) around a position.
    virtual SkRange<size_t> getWordBoundary(unsigned offset) = 0;
};

class ParagraphBuilder
{
public:
    virtual ~ParagraphBuilder() = default;
    static std::unique_ptr<ParagraphBuilder> make(const ParagraphStyle& style, sk_sp<FontCollection> fontCollection);

    virtual void pushStyle(const TextStyle& style) = 0;
    virtual void pop() = 0;
    // UTF-8; invalid sequences show as replacement characters.
    virtual void addText(const char* utf8) = 0;
    virtual void addText(const char* utf8, size_t bytes) = 0;
    virtual void addText(const std::string& utf8) { addText(utf8.data(), utf8.size()); }
    // The builder keeps its text: each Build lays out everything added so far.
    virtual std::unique_ptr<Paragraph> Build() = 0;
};
} // namespace skia::textlayout
