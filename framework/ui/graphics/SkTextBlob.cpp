/*
 * Collects glyph runs in buffers that the caller fills, then turns them into an immutable blob
 * with its bounds.
 */
#include "SkTextBlob.h"

#include <climits>

const SkTextBlobBuilder::RunBuffer& SkTextBlobBuilder::allocRunTextPos(const SkFont& font, int count, int textByteCount, const SkRect*)
{
    SkTextBlob::Run run;
    run.font = font;
    run.glyphs.assign(size_t(std::max(count, 0)), 0);
    run.positions.assign(size_t(std::max(count, 0)), SkPoint{});
    run.clusters.assign(textByteCount > 0 ? size_t(std::max(count, 0)) : 0, 0);
    run.utf8.assign(size_t(std::max(textByteCount, 0)), '\0');
    // The run is stored before its pointers are taken, since moving a short string also moves its
    // characters.
    runs.push_back(std::move(run));
    SkTextBlob::Run& r = runs.back();
    buffer.glyphs = r.glyphs.data();
    buffer.pos = reinterpret_cast<float*>(r.positions.data());
    buffer.utf8text = r.utf8.empty() ? nullptr : r.utf8.data();
    buffer.clusters = r.clusters.empty() ? nullptr : r.clusters.data();
    return buffer;
}

sk_sp<SkTextBlob> SkTextBlobBuilder::make()
{
    buffer = RunBuffer();
    std::vector<SkTextBlob::Run> done;
    // Swapping empties the builder even when null is returned below.
    done.swap(runs);
    done.erase(std::remove_if(done.begin(), done.end(), [](const auto& r) { return r.glyphs.empty(); }), done.end());
    if (done.empty()) return nullptr;
    auto blob = sk_make_sp<SkTextBlob>();
    for (const auto& r : done)
    {
        SkFontMetrics m;
        r.font.getMetrics(&m);
        std::vector<float> widths(r.glyphs.size());
        r.font.getWidths(r.glyphs.data(), int(r.glyphs.size()), widths.data());
        for (size_t i = 0; i < r.glyphs.size(); ++i)
        {
            const SkPoint p = r.positions[i];
            // A glyph at (10, 20) with font box -2, -12, 8, 4 and advance 9 gives the box 8, 8,
            // 19, 24.
            blob->box.join(SkRect::MakeLTRB(p.fX + std::min(m.fXMin, 0.0f), p.fY + m.fTop,
                                            p.fX + std::max(m.fXMax, widths[i]), p.fY + m.fBottom));
        }
    }
    // The runs move only now because the loop above still reads them.
    blob->runList = std::move(done);
    return blob;
}
