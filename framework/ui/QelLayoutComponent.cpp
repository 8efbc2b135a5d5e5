/*
 * Draws a cached background and cached labels, parsing a layer again inside the paint when the
 * published data no longer matches what was last drawn. Callers change the look by filling the
 * staged data and publishing it, and the next paint picks it up. The drawn values are recorded at
 * the end of the paint, after both layers have been compared with them.
 */
#include "framework/ui/QelLayoutComponent.h"

#include "framework/processor/QelLanguage.h"

QelLayoutComponent::QelLayoutComponent(int language, int colourScheme, bool advanced_)
    : advanced(advanced_), drawnLanguage(language), drawnScheme(colourScheme),
      drawing(QeDrawingData::getShared())
{
    setInterceptsMouseClicks(false, false);
    data.staged = Data{0, 0, {}};
    data.publish();
    data.staged = Data{language, colourScheme, {}};
    data.publish();
    if (const auto document = drawing->json->document())
        flagsLayer = QeDrawingLayer::fromJSON(jsonMember(jsonMember(*document, "flags"), "arm"), "default", {});
}

void QelLayoutComponent::paintSkia(SkCanvas* canvas)
{
    const Data& d = data.read();
    const std::string variant = d.colourScheme == 1 ? "dark" : "default";

    const bool sameLook = d.colourScheme == drawnScheme && d.hidden == drawnHidden;
    // A change of language alone parses only the labels. The constructor already sets the drawn
    // language and scheme, so it is the empty layer that makes the first paint parse.
    if (!(sameLook && d.language == drawnLanguage && !labelsLayer.empty()))
    {
        if (d.language != 0) drawing->json->mergeTranslationsOnce();
        const char* code = QelLanguage::languageCode(QelLanguage::Language(d.language));
        const auto document = drawing->json->document();
        labelsLayer = QeDrawingLayer::fromJSON(
            languageMember(jsonMember(*document, advanced ? "clump-labels-adv" : "clump-labels"), code), variant,
            d.hidden);
        ++labelsBuildCount;
    }
    if (!(sameLook && !backgroundLayer.empty()))
    {
        const auto document = drawing->json->document();
        backgroundLayer = QeDrawingLayer::fromJSON(jsonMember(*document, advanced ? "bg-adv" : "bg"), variant, d.hidden);
        ++backgroundBuildCount;
    }
    backgroundLayer.draw(canvas);
    labelsLayer.draw(canvas);
    drawnLanguage = d.language;
    drawnScheme = d.colourScheme;
    drawnHidden = d.hidden;
}
