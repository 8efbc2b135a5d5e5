// The focus ring's dashes and the MIDI-learn frame, painted into images.

#include "EditorWindowFixture.h"
#include "framework/editor/QelFocusRingParent.h"
#include "framework/editor/QelMidiLearnOverlay.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/graphics/SkCanvas.h"
#include "framework/ui/graphics/SkSurface.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Raster
{
    Raster(int w, int h)
        : width(w), height(h), pixels(size_t(w) * size_t(h), 0),
          surface(SkSurface::MakeRasterDirect(SkImageInfo::Make(w, h, kRGBA_8888_SkColorType, kPremul_SkAlphaType),
                                              pixels.data(), size_t(w) * 4, nullptr))
    {
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    int alpha(int x, int y) const { return int(at(x, y) >> 24); }
    int width, height;
    std::vector<uint32_t> pixels;
    sk_sp<SkSurface> surface;
};

// A horizontal ring line of the given length, 10 pixels into the ring's
// 8-pixel margin.
QelFocusRing::Data line(float length)
{
    QelFocusRing::Data d;
    d.valid = true;
    d.shape = 1;
    d.setRect(10, 10, length, 0);
    d.colour = {1, 1, 1, 1};
    d.dashLength = 4;
    d.gapLength = 3;
    d.strokeWidth = 2;
    return d;
}

// Drawn pixels along the line's row, from its start to its end.
std::vector<bool> coverage(const Raster& r, int from, int to)
{
    std::vector<bool> drawn;
    for (int x = from; x < to; ++x)
        drawn.push_back(r.alpha(x, 18) > 40 || r.alpha(x, 17) > 40);
    return drawn;
}
} // namespace

TEST(FocusRingPaint, DashesFitTheRingAndAShortRingIsSolid)
{
    QelFocusRingParent parent;
    auto& painter = *parent.painter;

    painter.data = line(70);
    Raster dashed(120, 40);
    painter.paint(dashed.surface->getCanvas());
    const auto longLine = coverage(dashed, 19, 87);
    EXPECT_NE(std::count(longLine.begin(), longLine.end(), true), 0);
    EXPECT_NE(std::count(longLine.begin(), longLine.end(), false), 0) << "no gaps in a dashed ring";
    EXPECT_NE(painter.phase, 0.0f);

    // Shorter than half a dash period: no whole dash fits, drawn solid.
    painter.data = line(3);
    Raster solid(120, 40);
    painter.paint(solid.surface->getCanvas());
    const auto shortLine = coverage(solid, 19, 21);
    EXPECT_EQ(std::count(shortLine.begin(), shortLine.end(), false), 0);

    painter.data.valid = false;
    Raster none(120, 40);
    painter.paint(none.surface->getCanvas());
    EXPECT_EQ(std::count_if(none.pixels.begin(), none.pixels.end(), [](uint32_t p) { return p != 0; }), 0);
}

TEST(MidiLearnOverlayPaint, APinkFrameGlowsOnTheEdgeAndTheInsideStaysClear)
{
    QelMidiLearnOverlay overlay;
    EXPECT_FALSE(takesClicks(overlay));
    EXPECT_FALSE(overlay.getWantsKeyboardFocus());
    overlay.scaffold->nodeData.boundsInParent = {0, 0, 200, 100};
    Raster r(200, 100);
    overlay.painter->paint(r.surface->getCanvas());
    // RGBA in memory, premultiplied: red in the lowest byte. On the edge the
    // frame's own colour (255, 20, 147), faded by the glow.
    const uint32_t edge = r.at(100, 0);
    const int red = int(edge & 0xFF), green = int((edge >> 8) & 0xFF), blue = int((edge >> 16) & 0xFF);
    const int alpha = r.alpha(100, 0);
    EXPECT_GT(alpha, 30);
    EXPECT_NEAR(red, alpha, 2);
    EXPECT_NEAR(blue, alpha * 147 / 255, 3);
    EXPECT_NEAR(green, alpha * 20 / 255, 3);
    // The glow reaches inwards and fades.
    EXPECT_GT(r.alpha(100, 6), 0);
    EXPECT_LT(r.alpha(100, 6), alpha);
    EXPECT_EQ(r.alpha(100, 50), 0);
}
