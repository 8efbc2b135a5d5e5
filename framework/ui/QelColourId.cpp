/*
 * Supplies default colours as (id, ARGB) pairs in two parts: one list shared by both schemes,
 * returned when no scheme is given, and one list that depends on the scheme. The parts have no id
 * in common, so a full palette takes both calls.
 */
#include "framework/ui/QelColourId.h"

namespace
{
// JUCE's colour ids of the widgets that JUCE paints itself; their numbers are
// JUCE's, written out so that the palette needs no JUCE.
enum : int
{
    // JUCE finds a colour by its number, so a value that differed from JUCE's would leave the
    // widget without its entry.
    textEditorText = 0x01000201,
    textEditorHighlight = 0x01000202,
    textEditorOutline = 0x01000205,
    textEditorFocusedOutline = 0x01000206,
    scrollBarThumb = 0x01000400,
    scrollBarTrack = 0x01000401,
    popupMenuText = 0x01000600,
    popupMenuBackground = 0x01000700,
    popupMenuHighlightedText = 0x01000800,
    popupMenuHighlightedBackground = 0x01000900,
    tooltipBackground = 0x01001B00,
    tooltipText = 0x01001C00,
    toggleButtonTick = 0x01006502,
};
} // namespace

std::vector<std::pair<int, uint32_t>> qelDefaultColours(std::optional<int> scheme)
{
    // This return must come before the scheme is dereferenced below, since reading an empty
    // optional is undefined.
    if (!scheme)
        return {
            {QelColourId::dragHandle, 0xFF20B2AA},
            {QelColourId::modalBackdrop, 0xFF188580},
            {QelColourId::whiteStrong, 0xF2FFFFFF},
            {QelColourId::whiteSoft, 0xBFFFFFFF},
            {toggleButtonTick, 0xFFFFFFFF},
            {textEditorOutline, 0xFF4CC1BB},
            {textEditorFocusedOutline, 0xFFFFFFFF},
            {textEditorText, 0xFFFFFFFF},
            {textEditorHighlight, 0x6642A1C7},
        };

    const bool dark = *scheme == 1;
    // The top byte is alpha: 0xD9 is 217 of 255, about 85% opaque, in white on dark and black on
    // light. The popup menu and tooltip texts reuse this value and so stay equal to the general
    // text.
    const uint32_t text = dark ? 0xD9FFFFFF : 0xD9000000;
    return {
        {QelColourId::text, text},
        {QelColourId::background, dark ? 0xFF0D0D0D : 0xFFF2F2F2},
        {QelColourId::window, dark ? 0xFF1A1A1A : 0xFFF7F7F7},
        {QelColourId::highlight, dark ? 0x8C33FFF4 : 0x8C99FFF9},
        {QelColourId::panel, dark ? 0xFF393939 : 0xFFF2F2F2},
        {QelColourId::toolbar, dark ? 0xFF2A2A2A : 0xFFF2F2F2},
        {popupMenuText, text},
        {popupMenuHighlightedText, text},
        {popupMenuHighlightedBackground, dark ? 0xA6408FFF : 0x4C3388FF},
        {popupMenuBackground, dark ? 0xFF2A2A2A : 0xFFF2F2F2},
        {tooltipBackground, dark ? 0xFF383838 : 0xFFF2F2F2},
        {tooltipText, text},
        {scrollBarTrack, dark ? 0x26FFFFFF : 0x26000000},
        {scrollBarThumb, dark ? 0xFFA6A6A6 : 0xFF737373},
    };
}
