#include "SkFontMgr.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace
{
// Typefaces opened from system files, kept so that a file is read once per process.
sk_sp<SkTypeface> typefaceForFile(const std::string& file, int index)
{
    static std::mutex m;
    static std::map<std::pair<std::string, int>, sk_sp<SkTypeface>> cache;
    std::lock_guard<std::mutex> lock(m);
    auto& slot = cache[{file, index}];
    if (!slot) slot = SkTypeface::MakeFromFile(file.c_str(), index);
    return slot;
}

sk_sp<SkTypeface> fromPattern(FcPattern* match)
{
    FcChar8* file = nullptr;
    int index = 0;
    if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    return typefaceForFile(reinterpret_cast<const char*>(file), index);
}

FcPattern* patternFor(const char family[], const SkFontStyle& style)
{
    FcPattern* p = FcPatternCreate();
    if (family && *family) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // Fontconfig weights: 80 regular, 200 bold; CSS weights map almost linearly in between.
    FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(style.weight()));
    FcPatternAddInteger(p, FC_SLANT, style.slant() == SkFontStyle::kUpright_Slant ? FC_SLANT_ROMAN : FC_SLANT_ITALIC);
    return p;
}

std::mutex& fontconfigMutex()
{
    static std::mutex m;
    return m;
}

// What a lookup depends on: the family ("" for none), the style, the languages
// (joined) and, for a fallback lookup, the character (-1 for a family match).
using LookupKey = std::tuple<std::string, int, int, int, std::string, SkUnichar>;

LookupKey lookupKey(const char family[], const SkFontStyle& style, const char* bcp47[], int bcp47Count, SkUnichar c)
{
    std::string languages;
    for (int i = 0; bcp47 && i < bcp47Count; ++i)
        if (bcp47[i] && *bcp47[i]) languages.append(bcp47[i]).push_back(',');
    return {family ? family : "", style.weight(), style.width(), int(style.slant()), std::move(languages), c};
}

// Fontconfig's answers, kept for the life of the process (guarded by the
// fontconfig mutex): a match sorts every installed font, and text layout asks
// the same questions for each paragraph, such as which font has the thin
// space the text font lacks. No answer is kept as null too.
std::map<LookupKey, sk_sp<SkTypeface>>& lookups()
{
    static std::map<LookupKey, sk_sp<SkTypeface>> cache;
    return cache;
}
} // namespace

sk_sp<SkFontMgr> SkFontMgr::RefDefault()
{
    static sk_sp<SkFontMgr> mgr = [] {
        FcInit();
        return sk_make_sp<SkFontMgr>();
    }();
    return mgr;
}

sk_sp<SkTypeface> SkFontMgr::matchFamilyStyle(const char familyName[], const SkFontStyle& style) const
{
    std::lock_guard<std::mutex> lock(fontconfigMutex());
    LookupKey key = lookupKey(familyName, style, nullptr, 0, -1);
    if (const auto known = lookups().find(key); known != lookups().end()) return known->second;
    FcPattern* p = patternFor(familyName, style);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* match = FcFontMatch(nullptr, p, &r);
    sk_sp<SkTypeface> tf = fromPattern(match);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(p);
    lookups().emplace(std::move(key), tf);
    return tf;
}

sk_sp<SkTypeface> SkFontMgr::matchFamilyStyleCharacter(const char familyName[], const SkFontStyle& style, const char* bcp47[],
                                                       int bcp47Count, SkUnichar character) const
{
    if (character < 0 || character > 0x10FFFF) return nullptr;
    std::lock_guard<std::mutex> lock(fontconfigMutex());
    LookupKey key = lookupKey(familyName, style, bcp47, bcp47Count, character);
    if (const auto known = lookups().find(key); known != lookups().end()) return known->second;
    FcPattern* p = patternFor(familyName, style);
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, FcChar32(character));
    FcPatternAddCharSet(p, FC_CHARSET, cs);
    for (int i = 0; bcp47 && i < bcp47Count; ++i)
        if (bcp47[i] && *bcp47[i]) FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(bcp47[i]));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    // The sorted list, so that the first face that really holds the character wins.
    FcFontSet* set = FcFontSort(nullptr, p, FcFalse, nullptr, &r);
    sk_sp<SkTypeface> tf;
    for (int i = 0; set && i < set->nfont && !tf; ++i)
    {
        FcCharSet* fontChars = nullptr;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &fontChars) == FcResultMatch &&
            FcCharSetHasChar(fontChars, FcChar32(character)))
        {
            sk_sp<SkTypeface> candidate = fromPattern(set->fonts[i]);
            if (candidate && candidate->hasGlyph(character)) tf = candidate;
        }
    }
    if (set) FcFontSetDestroy(set);
    FcCharSetDestroy(cs);
    FcPatternDestroy(p);
    lookups().emplace(std::move(key), tf);
    return tf;
}

sk_sp<SkTypeface> SkFontMgr::legacyMakeTypeface(const char familyName[], SkFontStyle style) const
{
    return matchFamilyStyle(familyName, style);
}

sk_sp<SkTypeface> SkFontMgr::makeFromFile(const char path[], int index) const { return SkTypeface::MakeFromFile(path, index); }

sk_sp<SkTypeface> SkFontMgr::makeFromData(sk_sp<SkData> data, int index) const
{
    return SkTypeface::MakeFromData(std::move(data), index);
}
