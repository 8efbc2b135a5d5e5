/*
 * Equality and containment checks that the descriptor tests build on. The record comparison walks
 * the members in one chain and hands those that hold C strings to the text helpers, because == on
 * such members would compare addresses. The helpers nest: label and text lists compare their sizes
 * first, then each text through the single-text check. Nothing here keeps state or reports a
 * failure itself; the caller wraps the returned bool in an expectation.
 */
#pragma once

#include "product/TWLParamDescriptor.h"

#include <cstring>
#include <vector>

// Whether a rectangle lies wholly inside another (edges may touch).
inline bool inside(const ProductRect& inner, const ProductRect& outer)
{
    // Right and bottom edges are compared as sums, so x 60 with width 40 still fits an outer width
    // of 100 starting at 0. No tolerance is added for rounding in those sums, and sizes are not
    // checked for being negative.
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
           && inner.y + inner.height <= outer.y + outer.height;
}

// Field-by-field equality of two descriptor records. Texts compare by content
// (a copy may point at the same literal or an equal one); regular expressions
// have no equality, so only their count is compared.
inline bool sameText(const char* a, const char* b)
{
    // The pointer test comes first, so two nulls are equal and a shared literal needs no scan.
    // With just one null the result is false and strcmp, which must not be given a null, is not
    // reached.
    return a == b || (a && b && std::strcmp(a, b) == 0);
}

inline bool sameTexts(const std::vector<const char*>& a, const std::vector<const char*>& b)
{
    // Equal sizes keep b[i] in range in the loop below.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameText(a[i], b[i]))
            return false;
    return true;
}

inline bool sameLabels(const std::vector<ParamDescriptor::ValueLabel>& a,
                       const std::vector<ParamDescriptor::ValueLabel>& b)
{
    if (a.size() != b.size())
        return false;
    // Order counts, and the values are compared exactly: a label value that is NaN would make a
    // list differ even from its own copy.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].value != b[i].value || !sameText(a[i].label, b[i].label))
            return false;
    return true;
}

inline bool sameDescriptor(const ParamDescriptor& a, const ParamDescriptor& b)
{
    // A new member of ParamDescriptor has to be added to this chain by hand; until then two
    // records that differ only in it compare equal. One that holds const char* needs a text helper
    // instead of ==. Floats are compared exactly, which suits copies and tables built from the
    // same expressions.
    return a.index == b.index && a.displayOrder == b.displayOrder && a.defaultValue == b.defaultValue
           && a.minValue == b.minValue && a.maxValue == b.maxValue && a.horizontal == b.horizontal
           && a.steps == b.steps && sameText(a.name, b.name) && sameText(a.key, b.key)
           && a.exclusiveIndices == b.exclusiveIndices && a.notifyTargets == b.notifyTargets
           && a.lightColour == b.lightColour && a.darkColour == b.darkColour && a.bounds == b.bounds
           && a.activeArea == b.activeArea && a.hoverMarkerRect == b.hoverMarkerRect
           && a.lockMarkerArea == b.lockMarkerArea && a.passThroughRects == b.passThroughRects
           && a.cornerRadius == b.cornerRadius && sameTexts(a.shortIds, b.shortIds)
           && a.keepAboveIndex == b.keepAboveIndex && a.keepBelowIndex == b.keepBelowIndex
           && a.keepRatio == b.keepRatio && a.valueKind == b.valueKind && a.controlKind == b.controlKind
           && a.controlStyle == b.controlStyle && a.valueTextAlignment == b.valueTextAlignment
           && a.valueTextStyles == b.valueTextStyles && a.momentary == b.momentary
           && a.automationKind == b.automationKind && a.formatMode == b.formatMode && a.panel == b.panel
           && a.sketchId == b.sketchId && a.tapFactor == b.tapFactor && a.fineBelowTen == b.fineBelowTen
           && a.sliderSize == b.sliderSize && a.valueRects == b.valueRects && sameTexts(a.valueNames, b.valueNames)
           && a.translatedValueNames == b.translatedValueNames && sameTexts(a.valueTooltips, b.valueTooltips)
           && sameText(a.unit, b.unit) && sameText(a.format, b.format) && sameLabels(a.valueLabels, b.valueLabels)
           && a.showByValue == b.showByValue && a.hideByValue == b.hideByValue && a.inactiveWhen == b.inactiveWhen
           && a.inactiveTargets == b.inactiveTargets && a.inactiveCascade == b.inactiveCascade
           && a.cascadeExcluded == b.cascadeExcluded && a.displayInactiveWhen == b.displayInactiveWhen
           && a.displayInactiveElements == b.displayInactiveElements && a.switchedLinks == b.switchedLinks
           && a.linkLeader == b.linkLeader && a.hasLinks == b.hasLinks && a.linkFollowers == b.linkFollowers
           && a.followSource == b.followSource && a.follows == b.follows && a.followSwitch == b.followSwitch
           && a.followInverted == b.followInverted && a.layoutOverrides == b.layoutOverrides
           && a.valueChannelConfigs == b.valueChannelConfigs && a.coarseValues == b.coarseValues
           && a.scaleMarks == b.scaleMarks && a.numSteps == b.numSteps && a.entryValues == b.entryValues
           && a.entryPatterns.size() == b.entryPatterns.size() && a.reversed == b.reversed
           && a.reservedRecords == b.reservedRecords && a.excludedIntegers == b.excludedIntegers
           && a.containerIndex == b.containerIndex && a.versionHint == b.versionHint
           && a.drawnChoiceLabels == b.drawnChoiceLabels && a.linkGroup == b.linkGroup
           && a.shiftLinkGroup == b.shiftLinkGroup && a.commandLinkGroup == b.commandLinkGroup
           && a.firstElementAlwaysShown == b.firstElementAlwaysShown && a.languageOffsets == b.languageOffsets;
}
