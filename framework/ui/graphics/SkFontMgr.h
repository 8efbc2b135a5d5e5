#pragma once

#include "SkTypeface.h"

// The system's fonts through fontconfig.
class SkFontMgr : public SkRefCnt
{
public:
    static sk_sp<SkFontMgr> RefDefault();

    // The closest face of a family; null when fontconfig knows no face at all.
    virtual ~SkFontMgr() = default;
    virtual sk_sp<SkTypeface> matchFamilyStyle(const char familyName[], const SkFontStyle& style) const;
    // A face that has a glyph for the character, preferring the family and
    // style asked for and the languages given; null when no font has it.
    sk_sp<SkTypeface> matchFamilyStyleCharacter(const char familyName[], const SkFontStyle& style, const char* bcp47[],
                                                int bcp47Count, SkUnichar character) const;
    sk_sp<SkTypeface> legacyMakeTypeface(const char familyName[], SkFontStyle style) const;
    sk_sp<SkTypeface> makeFromFile(const char path[], int index = 0) const;
    sk_sp<SkTypeface> makeFromData(sk_sp<SkData> data, int index = 0) const;
};
