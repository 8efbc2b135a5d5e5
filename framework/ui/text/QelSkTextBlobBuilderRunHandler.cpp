/*
 * Receives the shaper's callbacks for a line and copies each run's glyphs, positions and source
 * text into a text blob builder. The pen position carries over from one run to the next, so the
 * runs join up.
 */
#include "framework/ui/text/QelSkTextBlobBuilderRunHandler.h"

#include <algorithm>
#include <climits>
#include <cstring>

void QelSkTextBlobBuilderRunHandler::beginLine()
{
    position = {0, 0};
    maxCapHeight = 0;
}

void QelSkTextBlobBuilderRunHandler::runInfo(const RunInfo& info)
{
    SkFontMetrics metrics;
    info.fFont.getMetrics(&metrics);
    maxCapHeight = std::max(maxCapHeight, metrics.fCapHeight);
}

SkShaper::RunHandler::Buffer QelSkTextBlobBuilderRunHandler::runBuffer(const RunInfo& info)
{
    const int glyphs = int(std::min<size_t>(info.glyphCount, INT_MAX));
    const int bytes = int(std::min<size_t>(info.utf8Range.size(), INT_MAX));
    const auto& run = builder.allocRunTextPos(info.fFont, glyphs, bytes);
    if (bytes > 0) std::memcpy(run.utf8text, utf8 + info.utf8Range.begin(), size_t(bytes));
    clusters = run.clusters;
    glyphCount = glyphs;
    utf8Start = info.utf8Range.begin();
    // The shaper adds the pen position to the glyph positions it writes, which sets this run after
    // the ones before it.
    return {run.glyphs, run.points(), nullptr, run.clusters, position};
}

void QelSkTextBlobBuilderRunHandler::commitRunBuffer(const RunInfo& info)
{
    // The shaper counts clusters from the start of the whole text, but the blob keeps only this
    // run's bytes. For a run that starts at byte 6, cluster 8 becomes 2.
    for (int i = 0; i < glyphCount; ++i)
        clusters[i] -= uint32_t(utf8Start);
    position.fX += info.fAdvance.fX;
    position.fY += info.fAdvance.fY;
}
