// QelControl's side of painting (message thread): the painter it installs,
// the record it stages and publishes, its colours and the value texts it
// lays out for the painter. The painter itself is QelControlPainter.cpp.

#include "framework/widgets/controls/QelControl.h"

#include "framework/processor/QelAudioParameter.h"
#include "framework/processor/QelParameterValues.h"
#include "framework/ui/QelControlColour.h"
#include "framework/ui/QelFontId.h"
#include "framework/ui/QelLookAndFeel.h"
#include "framework/ui/QelSkiaScaffold.h"
#include "framework/ui/text/QelTextHelpers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The first four bytes of an axis name, packed big-endian.
uint32_t packedTag(const std::string& name)
{
    uint32_t tag = 0;
    for (size_t i = 0; i < 4; ++i)
        tag = (tag << 8) | (i < name.size() ? uint32_t(static_cast<unsigned char>(name[i])) : 0u);
    return name.empty() ? 0u : tag;
}

QelTextStyle styleOf(const ParamDescriptor::ValueTextStyle& s, uint32_t colour, float size)
{
    std::vector<QelTextStyle::Coordinate> axes;
    for (const auto& [name, value] : s.fontVariations)
        if (const uint32_t tag = packedTag(name); tag != 0)
            axes.push_back({SkFourByteTag(tag), float(value)});
    return QelTextStyle(s.fontId, colour, 1, 0xFF111111, 0, size, axes);
}

uint32_t withAlphaScaled(uint32_t argb, float factor)
{
    const float a = std::min(255.0f, std::round(float(argb >> 24) * factor));
    return (uint32_t(a) << 24) | (argb & 0x00FFFFFFu);
}

// Typed text as the control shows it: upper case, a sharp or a flat after
// the note letter as its symbol.
std::string shownTypedText(juce::String t)
{
    if (t.length() > 1 && t[1] == '#')
        t = t.substring(0, 1) + unitSymbolText("#", 0) + t.substring(2);
    else if (t.length() > 1 && t[1] == 'b')
        t = t.substring(0, 1) + unitSymbolText("b", 0) + t.substring(2);
    return t.toUpperCase().toStdString();
}

// The value's number text and whether it is a fixed label. A value past the
// names or an index past the table gives the plain number rather than an
// exception in a timer callback.
std::pair<std::string, bool> valueNumberText(unsigned index, float value)
{
    try
    {
        return formatValueText(index, value);
    }
    catch (const std::exception&)
    {
        return {juce::String(value, 2).toStdString(), false};
    }
}

// The value's unit text; none where the table gives none.
std::string valueUnitText(unsigned index, float value)
{
    try
    {
        return getUnitText(index, value);
    }
    catch (const std::exception&)
    {
        return {};
    }
}

// One 66th of a caret period on from the old phase, kept on the 66-step grid:
// summing 0.015151517 in float falls short of 1 after 66 steps and would show
// the caret in 32 of 66 rebuilds, drifting further each period.
float nextCaretPhase(float old)
{
    const long step = std::isfinite(old) ? (std::lround(old * 66.0f) + 1) % 66 : 0;
    return float(step) / 66.0f;
}

// From the leftmost to the rightmost edge of the runs; no width without runs.
QelControl::TextExtent horizontalExtent(const std::vector<TextRun>& runs)
{
    QelControl::TextExtent extent;
    if (runs.empty())
        return extent;
    extent.left = runs.front().bounds.left();
    float right = runs.front().bounds.right();
    for (const TextRun& run : runs)
    {
        extent.left = std::min(extent.left, run.bounds.left());
        right = std::max(right, run.bounds.right());
    }
    extent.width = right - extent.left;
    return extent;
}
} // namespace

void QelControl::installPainter(std::shared_ptr<Painter> kindPainter)
{
    if (painter != nullptr && kindPainter != nullptr)
    {
        // The staged state so far goes with the new painter.
        kindPainter->mover.staged = painter->mover.staged;
        kindPainter->publish();
    }
    painter = std::move(kindPainter);
    setPainter(painter);
    painter->animations[6].setDuration(90.0f);
    markPainterDirty();
}

QelControlPainterData& QelControl::painterStaged()
{
    return painter->mover.staged;
}

const QelControlPainterData& QelControl::painterStaged() const
{
    return painter->mover.staged;
}

void QelControl::publishPainterData()
{
    painter->publish();
}

void QelControl::markPainterDirty()
{
    painter->pathsDirty = true;
    textDirty = true;
}

uint32_t QelControl::getControlColour() const
{
    if (const auto* methods = dynamic_cast<const LookAndFeelMethods*>(&getLookAndFeel()))
        return methods->getControlColour(*this);
    return QelControlLookAndFeelMethods().getControlColour(*this);
}

uint32_t QelControlLookAndFeelMethods::getControlColour(const QelControl& control) const
{
    return control.scaffold->lookAndFeel->lookAndFeel.getControlColour(int(control.index));
}

uint32_t QelControl::accentOf(const ParamDescriptor& d, int colourScheme)
{
    return qelControlColourFromChannels(colourScheme == 1 ? d.darkColour : d.lightColour);
}

uint32_t QelControl::controlTextColour(const ParamDescriptor& d, int colourScheme, bool dimmed)
{
    uint32_t colour = 0xFFFFFFFFu;
    const bool accent = (d.controlKind == 6 && (d.controlStyle == 1 || d.controlStyle == 9 || d.controlStyle == 11))
                        || (d.controlKind == 0 && (d.controlStyle == 1 || d.controlStyle == 11));
    if (accent)
        colour = accentOf(d, colourScheme);
    if (dimmed)
        colour &= 0x00FFFFFFu;
    return colour;
}

void QelControl::appendValueText(TextRunList& list, const ValueTextSpec& spec)
{
    const auto& styles = descriptor.valueTextStyles;
    static const ParamDescriptor::ValueTextStyle fallbackStyle{QelNumbers, 17.0f, {}};
    const ParamDescriptor::ValueTextStyle* style = styles.empty() ? &fallbackStyle : &styles[0];
    std::string number, unit;
    bool allowed = true;
    if (spec.typed)
        number = shownTypedText(spec.text.isValid() ? spec.text.get() : juce::String());
    else
    {
        const float value = spec.value.isValid() ? spec.value.get() : getRealValue();
        allowed = parameter == nullptr || parameter->isValueAllowed(value);
        if (spec.part != 2)
        {
            const auto [text, label] = valueNumberText(index, value);
            number = text;
            if (label && styles.size() > 1)
                style = &styles[1];
        }
        if (spec.part != 1)
            if (const std::string u = valueUnitText(index, value); !u.empty())
            {
                const int symbolMode = style->fontId == 13 ? (descriptor.controlKind == 0 ? 2 : 1) : 0;
                unit = unitSymbolText(juce::String::fromUTF8(u.c_str()), symbolMode).toStdString();
            }
    }
    uint32_t colour = controlTextColour(descriptor, painterStaged().colourScheme, painterStaged().dimmed);
    if (!allowed)
        colour = withAlphaScaled(colour, 0.5f);

    list.runs.clear();
    list.totalWidth = 0;
    list.ready = false;
    list.alignment = descriptor.valueTextAlignment;
    const float size = style->fontSize;
    if (!number.empty())
        list.append(number, styleOf(*style, colour, size));
    if (!unit.empty())
    {
        float unitSize = size;
        if (style->fontId != 13)
            list.append(" ", styleOf(*style, colour, size * 0.25f));
        else
            unitSize = size - 1.0f;
        list.append(unit, QelTextStyle(QelNumbers, withAlphaScaled(colour, 0.6f), 1, 0xFF111111, 0, unitSize));
    }
    if (spec.typed)
    {
        const float phase = nextCaretPhase(caretPhase.load());
        caretPhase = phase;
        const uint32_t caretColour = phase < 0.5f ? colour : (colour & 0x00FFFFFFu);
        list.append("|", QelTextStyle(QelNumbers, caretColour, 1, 0xFF111111, 0, size));
    }
    list.ready = true;
}

QelControl::TextExtent QelControl::buildValueText()
{
    auto text = std::make_shared<QelControlTextData>();
    if (typedText.isNotEmpty())
    {
        ValueTextSpec spec;
        spec.typed = true;
        spec.text.set(typedText);
        appendValueText(text->primary, spec);
    }
    else
    {
        const float v = getRealValue();
        ValueTextSpec spec;
        spec.value.set(v);
        if (isSketchControl)
        {
            spec.part = 1;
            appendValueText(text->primary, spec);
            spec.part = 2;
            appendValueText(text->secondary, spec);
        }
        else
            appendValueText(text->primary, spec);
    }
    const TextExtent extent = horizontalExtent(text->primary.runs);
    painterStaged().textData = std::move(text);
    publishPainterData();
    textDirty = false;
    return extent;
}
