/*
 * Gathers the settings for drawing a shape: colour, fill or stroke geometry, blend mode and four
 * optional effects. Nothing is drawn here. The colour is kept as floats, so the 8-bit setters and
 * getters convert on the way in and out. The effects are reference counted, so copies of a paint
 * share them.
 */
#pragma once

#include "SkImageFilter.h"
#include "SkMaskFilter.h"
#include "SkPathEffect.h"
#include "SkShader.h"

class SkPaint
{
public:
    enum Style { kFill_Style, kStroke_Style, kStrokeAndFill_Style };
    enum Join { kMiter_Join, kRound_Join, kBevel_Join };
    enum Cap { kButt_Cap, kRound_Cap, kSquare_Cap };

    SkPaint() = default;
    explicit SkPaint(const SkColor4f& c) { setColor4f(c); }

    void setColor(SkColor c) { colour = SkColor4f::FromColor(c); }
    // Components are stored unclamped, and the second argument is ignored.
    void setColor4f(const SkColor4f& c, void* /*colorSpace*/ = nullptr) { colour = c; }
    void setColor(const SkColor4f& c) { colour = c; }
    void setARGB(unsigned a, unsigned r, unsigned g, unsigned b) { setColor(SkColorSetARGB(a, r, g, b)); }
    void setAlpha(unsigned a) { colour.fA = float(std::min(a, 255u)) / 255.0f; }
    void setAlphaf(float a) { colour.fA = std::clamp(a, 0.0f, 1.0f); }
    SkColor getColor() const { return colour.toSkColor(); }
    SkColor4f getColor4f() const { return colour; }
    // Clamped because setColor4f can store an alpha outside 0..1; an alpha of 0.5 gives 127.5 and
    // rounds to 128.
    uint8_t getAlpha() const { return uint8_t(std::lround(std::clamp(colour.fA, 0.0f, 1.0f) * 255.0f)); }
    float getAlphaf() const { return colour.fA; }

    void setAntiAlias(bool aa) { antiAlias = aa; }
    bool isAntiAlias() const { return antiAlias; }
    void setStyle(Style s) { style = s; }
    Style getStyle() const { return style; }
    // Chooses between two styles only, so either value also replaces kStrokeAndFill_Style.
    void setStroke(bool stroke) { style = stroke ? kStroke_Style : kFill_Style; }
    // 0 is a hairline: one device pixel wide whatever the transform.
    void setStrokeWidth(float w) { if (w >= 0 && std::isfinite(w)) strokeWidth = w; }
    float getStrokeWidth() const { return strokeWidth; }
    void setStrokeJoin(Join j) { join = j; }
    Join getStrokeJoin() const { return join; }
    void setStrokeCap(Cap c) { cap = c; }
    Cap getStrokeCap() const { return cap; }
    // A negative or non-finite limit is ignored and the previous one stays.
    void setStrokeMiter(float m) { if (m >= 0 && std::isfinite(m)) miter = m; }
    float getStrokeMiter() const { return miter; }
    void setBlendMode(SkBlendMode m) { blend = m; }
    // A paint here always has a blend mode, so the fallback argument is not used.
    SkBlendMode getBlendMode_or(SkBlendMode) const { return blend; }
    SkBlendMode getBlendMode() const { return blend; }

    void setShader(sk_sp<SkShader> s) { shader = std::move(s); }
    // Lends a plain pointer that is valid only while some reference to the shader remains;
    // refShader hands out a reference of its own.
    SkShader* getShader() const { return shader.get(); }
    sk_sp<SkShader> refShader() const { return shader; }
    void setPathEffect(sk_sp<SkPathEffect> e) { pathEffect = std::move(e); }
    SkPathEffect* getPathEffect() const { return pathEffect.get(); }
    void setMaskFilter(sk_sp<SkMaskFilter> m) { maskFilter = std::move(m); }
    SkMaskFilter* getMaskFilter() const { return maskFilter.get(); }
    void setImageFilter(sk_sp<SkImageFilter> f) { imageFilter = std::move(f); }
    SkImageFilter* getImageFilter() const { return imageFilter.get(); }

private:
    SkColor4f colour{0, 0, 0, 1};
    bool antiAlias = false;
    Style style = kFill_Style;
    float strokeWidth = 0;
    float miter = 4;
    Join join = kMiter_Join;
    Cap cap = kButt_Cap;
    SkBlendMode blend = SkBlendMode::kSrcOver;
    sk_sp<SkShader> shader;
    sk_sp<SkPathEffect> pathEffect;
    sk_sp<SkMaskFilter> maskFilter;
    sk_sp<SkImageFilter> imageFilter;
};
