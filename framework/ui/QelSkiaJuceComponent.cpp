/*
 * Draws Skia content within a JUCE paint call by way of a software image whose memory the Skia
 * surface writes directly. A paint first checks the cached image against the current size and
 * scale and rebuilds both image and surface if they differ, then clears, calls paintSkia, and
 * draws the image back at logical size. The surface points into the image's pixels, so the two are
 * replaced together.
 */
#include "framework/ui/QelSkiaJuceComponent.h"

#include "framework/ui/QelComponent.h"

#include <cmath>

void QelSkiaJuceComponent::paint(juce::Graphics& g)
{
    paintAtScale(g, g.getInternalContext().getPhysicalPixelScaleFactor());
}

void QelSkiaJuceComponent::paintAtScale(juce::Graphics& g, float scale)
{
    // JUCE's paint callback must not see an exception: a host would not
    // survive it. Whatever fails leaves this component blank for this paint.
    try
    {
        const int width = getWidth(), height = getHeight();
        // The cached size starts at -1, so the first paint takes this branch. After a paint at an
        // unusable size the image is invalid, which brings the next paint back here.
        if (width != cachedSize.width || height != cachedSize.height || !image.isValid() || scale != cachedScale)
        {
            cachedSize = {width, height};
            // Dropped before the image is replaced, since it writes into that image's memory.
            surface.reset();
            // The negated test catches a NaN scale, and the finite test catches infinity, before
            // either reaches the conversion to int.
            if (width <= 0 || height <= 0 || !(scale > 0.0f) || !std::isfinite(scale))
            {
                cachedScale = 1.0f;
                image = {};
                return;
            }
            // Rounded up so that no partial pixel is cut off: width 101 at scale 1.5 gives 151.5,
            // hence 152 pixels.
            const int pw = int(std::ceil(float(width) * scale));
            const int ph = int(std::ceil(float(height) * scale));
            image = juce::Image(juce::Image::ARGB, pw, ph, false, juce::SoftwareImageType());
            cachedScale = scale;
            juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
            // JUCE's software ARGB image is premultiplied BGRA in memory.
            surface = SkSurface::MakeRasterDirect(
                SkImageInfo::Make(pw, ph, kBGRA_8888_SkColorType, kPremul_SkAlphaType), pixels.data,
                size_t(pixels.lineStride));
            if (surface == nullptr || surface->getCanvas() == nullptr)
                return;
            surface->getCanvas()->scale(scale, scale);
        }
        if (surface == nullptr || surface->getCanvas() == nullptr)
            return;

        SkCanvas* canvas = surface->getCanvas();
        const int saveCount = canvas->save();
        // The source blend mode overwrites instead of blending, which clears both the previous
        // picture and the uninitialised memory of a new image.
        canvas->drawColor(SK_ColorTRANSPARENT, SkBlendMode::kSrc);
        try
        {
            paintSkia(canvas);
        }
        catch (...)
        {
            // The canvas outlives this paint, so transforms and clips left by a failed paintSkia
            // must be undone before the outer handler swallows the exception.
            canvas->restoreToCount(saveCount);
            throw;
        }
        canvas->restoreToCount(saveCount);
        {
            // Marks the pixels changed for image types that cache them.
            juce::Image::BitmapData changed(image, juce::Image::BitmapData::writeOnly);
        }
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        juce::Graphics::ScopedSaveState state(g);
        // Dividing the pixel size by the scale maps image pixels one to one onto physical ones:
        // 152 / 1.5 is about 101.33 units, slightly more than the component's 101.
        g.drawImage(image, juce::Rectangle<float>(0.0f, 0.0f, float(image.getWidth()) / cachedScale,
                                                  float(image.getHeight()) / cachedScale));
    }
    catch (...)
    {
    }
}

void QelTempJuceSkiaComponent::mouseDown(const juce::MouseEvent& event)
{
    qelPassMouseDownToParent(*this, event);
}

void QelTempJuceSkiaComponent::enablementChanged()
{
    qelFollowEnablement(*this, enablementChangedSignal);
}
