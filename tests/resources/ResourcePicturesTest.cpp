// Pictures of the generated resources against their reviewed references: a
// sheet of each font's glyphs and the panel in both colour schemes.

#include "GoldenImage.h"
#include "ResourcePreviews.h"
#include "ResourceTestSupport.h"

#include <gtest/gtest.h>

TEST(ResourcePictures, GlyphSheetsMatchTheirReferences)
{
    const DrawingFonts fonts(resourcesDir());
    for (const GlyphSheet& sheet : glyphSheets())
    {
        TestImage image(sheet.width, sheet.height);
        drawGlyphSheet(image.canvas(), sheet.name, fonts);
        const GoldenResult result = compareWithReference(image, sheet.name);
        EXPECT_TRUE(result.ok) << result.message;
    }
}

TEST(ResourcePictures, PanelMatchesItsReferencesInBothSchemes)
{
    for (bool dark : {false, true})
    {
        TestImage image(panelPreviewWidth, panelPreviewHeight);
        drawPanelPreview(image.canvas(), drawingDocument(), dark, "en");
        const GoldenResult result = compareWithReference(image, dark ? "panel_dark" : "panel_light");
        EXPECT_TRUE(result.ok) << result.message;
    }
}
