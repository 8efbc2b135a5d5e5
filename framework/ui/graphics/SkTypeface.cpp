/*
 * Loads font bytes and offers them through three libraries: FreeType checks them and backs cairo's
 * face, while HarfBuzz supplies metrics, names, glyph lookup and outlines. The factories end in
 * one constructor, which builds the HarfBuzz objects, applies the variations and then reads the
 * metrics in font units with y pointing down. The cairo face and the glyph paths are made on first
 * use and kept in Impl. One mutex guards opening and closing of FreeType faces, another the path
 * cache.
 */
#include "SkTypeface.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include <hb-ot.h>
#include <hb.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>

namespace
{
// FreeType's library object is shared; opening and closing faces must not race.
std::mutex& freetypeMutex()
{
    static std::mutex m;
    return m;
}

FT_Library freetype()
{
    // Built once, on first use. If initialisation fails the handle stays null and opening a face
    // then reports an error.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

// Atomic, so typefaces built on different threads do not draw the same id.
std::atomic<uint32_t> nextTypefaceId{1};

// Outline collector for HarfBuzz's glyph drawing callbacks.
void drawMove(hb_draw_funcs_t*, void* p, hb_draw_state_t*, float x, float y, void*)
{
    // Font outlines have y pointing up and paths here have it pointing down, so each callback
    // negates y.
    static_cast<SkPath*>(p)->moveTo(x, -y);
}
void drawLine(hb_draw_funcs_t*, void* p, hb_draw_state_t*, float x, float y, void*)
{
    static_cast<SkPath*>(p)->lineTo(x, -y);
}
void drawQuad(hb_draw_funcs_t*, void* p, hb_draw_state_t*, float cx, float cy, float x, float y, void*)
{
    static_cast<SkPath*>(p)->quadTo(cx, -cy, x, -y);
}
void drawCubic(hb_draw_funcs_t*, void* p, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x, float y, void*)
{
    static_cast<SkPath*>(p)->cubicTo(c1x, -c1y, c2x, -c2y, x, -y);
}
void drawClose(hb_draw_funcs_t*, void* p, hb_draw_state_t*, void*)
{
    static_cast<SkPath*>(p)->close();
}

hb_draw_funcs_t* drawFuncs()
{
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(f, drawMove, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, drawLine, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, drawQuad, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, drawCubic, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(f, drawClose, nullptr, nullptr);
        // Once immutable, the one table can be shared by all typefaces and threads.
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

// Cairo identifies user data by the address of its key, so the content does not matter.
const cairo_user_data_key_t faceKey{};
} // namespace

struct SkTypeface::Impl
{
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;

    // Guards the single attempt to build cairoFace; a failed attempt is not repeated and leaves it
    // null.
    mutable std::once_flag cairoOnce;
    mutable cairo_font_face_t* cairoFace = nullptr;

    mutable std::mutex pathMutex;
    // A map keeps its nodes in place, so references handed out by glyphPath survive later
    // insertions.
    mutable std::map<SkGlyphID, SkPath> paths;

    ~Impl()
    {
        // This may run the callback that locks freetypeMutex, so an Impl must not be destroyed
        // while that mutex is held.
        if (cairoFace) cairo_font_face_destroy(cairoFace);
        if (font) hb_font_destroy(font);
        if (face) hb_face_destroy(face);
        if (blob) hb_blob_destroy(blob);
    }
};

SkTypeface::SkTypeface(sk_sp<SkData> bytes, int faceIndex, std::vector<SkFontArguments::VariationPosition::Coordinate> c)
    : data(std::move(bytes)), index(faceIndex), coords(std::move(c)), id(nextTypefaceId++), impl(new Impl)
{
    // The blob borrows the bytes; the typeface keeps them alive longer than HarfBuzz's objects.
    impl->blob = hb_blob_create(reinterpret_cast<const char*>(data->bytesPtr()), unsigned(data->size()),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    impl->face = hb_face_create(impl->blob, unsigned(index));
    impl->font = hb_font_create(impl->face);
    const int upem = int(hb_face_get_upem(impl->face));
    // With the scale equal to the units per em, one HarfBuzz unit is one font unit, and positions
    // and outlines come out unscaled.
    hb_font_set_scale(impl->font, upem, upem);
    if (!coords.empty())
    {
        std::vector<hb_variation_t> vars;
        for (const auto& c2 : coords) vars.push_back({c2.axis, c2.value});
        // Set before the metrics are read, so that they describe this variation and not the font's
        // default.
        hb_font_set_variations(impl->font, vars.data(), unsigned(vars.size()));
    }
    hb_font_make_immutable(impl->font);

    auto metric = [&](hb_ot_metrics_tag_t tag, float fallback) {
        hb_position_t v = 0;
        return hb_ot_metrics_get_position(impl->font, tag, &v) ? float(v) : fallback;
    };
    // HarfBuzz measures upwards, so the signs flip. With 1000 units per em and no metrics in the
    // font, the ascender becomes -800 and the descender 200.
    metrics.ascender = -metric(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, upem * 0.8f);
    metrics.descender = -metric(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, -upem * 0.2f);
    metrics.lineGap = metric(HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP, 0);
    metrics.underlinePosition = -metric(HB_OT_METRICS_TAG_UNDERLINE_OFFSET, -upem * 0.1f);
    metrics.underlineThickness = metric(HB_OT_METRICS_TAG_UNDERLINE_SIZE, upem * 0.05f);
    // Cap and x heights: from the OS/2 table, else measured on 'H' and 'x'.
    auto glyphTop = [&](SkUnichar c) {
        hb_codepoint_t g = 0;
        hb_glyph_extents_t e{};
        // The bearing is the glyph's top above the baseline and stays positive, unlike the
        // ascender. A font without the letter gives 0.
        if (hb_font_get_nominal_glyph(impl->font, hb_codepoint_t(c), &g) && hb_font_get_glyph_extents(impl->font, g, &e))
            return float(e.y_bearing);
        return 0.0f;
    };
    metrics.capHeight = metric(HB_OT_METRICS_TAG_CAP_HEIGHT, 0);
    if (metrics.capHeight <= 0) metrics.capHeight = glyphTop('H');
    metrics.xHeight = metric(HB_OT_METRICS_TAG_X_HEIGHT, 0);
    if (metrics.xHeight <= 0) metrics.xHeight = glyphTop('x');
    // Font bounding box from the head table (big-endian shorts at offset 36).
    hb_blob_t* head = hb_face_reference_table(impl->face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned len = 0;
    const auto* h = reinterpret_cast<const uint8_t*>(hb_blob_get_data(head, &len));
    // The last value read takes up bytes 42 and 43, so 44 bytes are enough. A missing table has
    // length 0 and leaves the box as it was.
    if (h && len >= 44)
    {
        // The cast to int16_t restores the sign: bytes FF 38 make 65336, which becomes -200.
        auto s16 = [&](unsigned o) { return float(int16_t(uint16_t(h[o] << 8 | h[o + 1]))); };
        metrics.xMin = s16(36);
        // Flipping y also swaps the ends: the table's highest y, at offset 42, becomes the
        // smallest value here.
        metrics.yMin = -s16(42);
        metrics.xMax = s16(40);
        metrics.yMax = -s16(38);
    }
    // Released only now because h points into this blob.
    hb_blob_destroy(head);
}

SkTypeface::~SkTypeface() = default;

sk_sp<SkTypeface> SkTypeface::MakeFromData(sk_sp<SkData> data, int index)
{
    // FreeType takes a negative index as a mere query about the file and can succeed on it, so it
    // is refused here.
    if (!data || data->isEmpty() || index < 0) return nullptr;
    // Let FreeType judge the bytes: HarfBuzz accepts anything and shows nothing.
    {
        std::lock_guard<std::mutex> lock(freetypeMutex());
        FT_Face probe = nullptr;
        if (FT_New_Memory_Face(freetype(), data->bytesPtr(), FT_Long(data->size()), index, &probe) != 0) return nullptr;
        FT_Done_Face(probe);
    }
    return sk_sp<SkTypeface>(new SkTypeface(std::move(data), index, {}));
}

sk_sp<SkTypeface> SkTypeface::MakeFromFile(const char path[], int index)
{
    if (path == nullptr) return nullptr;
    return MakeFromData(SkData::MakeFromFileName(path), index);
}

sk_sp<SkTypeface> SkTypeface::MakeDefault()
{
    // The lookup runs once and its result is kept, even when it is null.
    static sk_sp<SkTypeface> fallback = [] {
        sk_sp<SkTypeface> result;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        // Both substitutions fill in the pattern and have to come before the match.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult r;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &r))
        {
            FcChar8* file = nullptr;
            int idx = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            {
                FcPatternGetInteger(match, FC_INDEX, 0, &idx);
                // The file name belongs to the match, so it is used before the match is destroyed.
                result = MakeFromFile(reinterpret_cast<const char*>(file), idx);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return result;
    }();
    return fallback;
}

// New coordinates are laid over the current ones: with wght 400 and wdth 100, a request for wght
// 700 gives wght 700 and wdth 100. Values that are not finite are skipped, and the last of several
// for one axis wins. The clone shares the font bytes.
sk_sp<SkTypeface> SkTypeface::makeClone(const SkFontArguments& args) const
{
    auto merged = coords;
    const auto position = args.getVariationDesignPosition();
    for (int i = 0; position.coordinates && i < position.coordinateCount; ++i)
    {
        const auto& c = position.coordinates[i];
        if (!std::isfinite(c.value)) continue;
        auto it = std::find_if(merged.begin(), merged.end(), [&](const auto& m) { return m.axis == c.axis; });
        if (it != merged.end()) it->value = c.value;
        else merged.push_back(c);
    }
    // A collection index of 0 means no choice and keeps the current face.
    return sk_sp<SkTypeface>(new SkTypeface(data, args.getCollectionIndex() ? args.getCollectionIndex() : index, std::move(merged)));
}

void SkTypeface::getFamilyName(SkString* name) const
{
    if (!name) return;
    char buffer[256] = {};
    unsigned size = sizeof(buffer);
    hb_ot_name_get_utf8(impl->face, HB_OT_NAME_ID_FONT_FAMILY, hb_language_get_default(), &size, buffer);
    if (buffer[0] == 0)
    {
        // The first call wrote the name's length into size, so the capacity has to be set again.
        // The invalid language makes HarfBuzz look for the English name.
        size = sizeof(buffer);
        hb_ot_name_get_utf8(impl->face, HB_OT_NAME_ID_FONT_FAMILY, HB_LANGUAGE_INVALID, &size, buffer);
    }
    name->set(buffer);
}

int SkTypeface::countGlyphs() const { return int(hb_face_get_glyph_count(impl->face)); }
int SkTypeface::getUnitsPerEm() const { return int(hb_face_get_upem(impl->face)); }

SkGlyphID SkTypeface::unicharToGlyph(SkUnichar c) const
{
    hb_codepoint_t g = 0;
    // Glyph 0 is the font's missing-glyph entry, so 0 also stands for a character the font lacks.
    if (c < 0 || !hb_font_get_nominal_glyph(impl->font, hb_codepoint_t(c), &g)) return 0;
    return SkGlyphID(g);
}

hb_font_t* SkTypeface::hbFont() const { return impl->font; }

cairo_font_face_t* SkTypeface::cairoFace() const
{
    std::call_once(impl->cairoOnce, [this] {
        FT_Face face = nullptr;
        {
            std::lock_guard<std::mutex> lock(freetypeMutex());
            // Returning here still completes the call_once, so later calls get null without
            // another try.
            if (FT_New_Memory_Face(freetype(), data->bytesPtr(), FT_Long(data->size()), index, &face) != 0) return;
        }
        FT_MM_Var* mm = nullptr;
        if (!coords.empty() && FT_Get_MM_Var(face, &mm) == 0)
        {
            std::vector<FT_Fixed> design(mm->num_axis);
            for (FT_UInt a = 0; a < mm->num_axis; ++a)
            {
                // FreeType wants a value for each axis in the font's own order, so axes without a
                // coordinate get their default.
                design[a] = mm->axis[a].def;
                for (const auto& c : coords)
                    if (FT_ULong(c.axis) == mm->axis[a].tag)
                        design[a] = std::clamp(FT_Fixed(std::lround(double(c.value) * 65536.0)), mm->axis[a].minimum, mm->axis[a].maximum);
            }
            FT_Set_Var_Design_Coordinates(face, mm->num_axis, design.data());
            FT_Done_MM_Var(freetype(), mm);
        }
        cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
        // Cairo owns the face from here and closes it with the font face.
        cairo_font_face_set_user_data(cf, &faceKey, face, [](void* f) {
            // The mutex is not recursive, so the last reference to the cairo face must not be
            // dropped by code that already holds it.
            std::lock_guard<std::mutex> lock(freetypeMutex());
            FT_Done_Face(static_cast<FT_Face>(f));
        });
        impl->cairoFace = cf;
    });
    return impl->cairoFace;
}

const SkPath& SkTypeface::glyphPath(SkGlyphID glyph) const
{
    std::lock_guard<std::mutex> lock(impl->pathMutex);
    auto it = impl->paths.find(glyph);
    if (it != impl->paths.end()) return it->second;
    SkPath path;
    // A glyph without an outline, such as a space, leaves the path empty, and that is cached too.
    hb_font_get_glyph_shape(impl->font, glyph, drawFuncs(), &path);
    return impl->paths.emplace(glyph, std::move(path)).first->second;
}

sk_sp<SkData> SkData::MakeWithCopy(const void* bytes, size_t size)
{
    auto d = sk_make_sp<SkData>();
    // Null or zero-sized input gives an empty object, not a null pointer.
    if (bytes && size) d->bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    return d;
}

sk_sp<SkData> SkData::MakeFromFileName(const char path[])
{
    if (!path) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    // The extra parentheses around the first iterator stop this from being parsed as a function
    // declaration. An empty file gives empty data, which MakeFromData refuses.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    auto d = sk_make_sp<SkData>();
    d->bytes = std::move(bytes);
    return d;
}
