/*
 * Paints the caption of a form row and makes the text field for the rows that hold one. Caption
 * and "Optional" marker are aligned to opposite ends of one box without being measured against
 * each other, so a caption must be short enough to leave the marker room.
 */
#include "framework/widgets/QelComponentWithLabel.h"

#include "framework/ui/QelSkiaScaffold.h"

#include "framework/ui/QelFontId.h"
#include "framework/ui/text/TextRun.h"

void QelLabelPainter::paint(SkCanvas* canvas)
{
    if (canvas == nullptr)
        return;
    const SkRect box = SkRect::MakeXYWH(float(labelBox.getX()), float(labelBox.getY()), float(labelBox.getWidth()),
                                        float(labelBox.getHeight()));
    if (optional)
        drawTextInRect(canvas, "Optional", QelTextStyle(QelTextItalic, 0x88FFFFFF, 2, 0xFF111111, 0, 10), 1, box);
    drawTextInRect(canvas, label.c_str(), QelTextStyle(QelTextRegular, 0xFFFFFFFF, 0, 0xFF111111, 0, 14), 1, box);
}

namespace
{
std::shared_ptr<QelTextEditor> makeLabelledField()
{
    auto field = std::make_shared<QelTextEditor>();
    field->style = QelTextStyle(QelTextRegular, 0xFFFFFFFF, 0, 0xFF111111, 0, 18);
    return field;
}
} // namespace

QelTextEditorWithLabel::QelTextEditorWithLabel(const std::string& caption, bool optional, int childX)
    : QelComponentWithLabel<QelTextEditor>(makeLabelledField(), caption, optional, childX), editor(child)
{
}
