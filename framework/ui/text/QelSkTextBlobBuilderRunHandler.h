#pragma once

#include "framework/ui/graphics/SkShaper.h"
#include "framework/ui/graphics/SkTextBlob.h"

// Collects the shaper's runs of one line into a text blob, with the pen
// position after the last run and the tallest cap height of the line's fonts.
class QelSkTextBlobBuilderRunHandler : public SkShaper::RunHandler
{
public:
    explicit QelSkTextBlobBuilderRunHandler(const char* utf8Text) : utf8(utf8Text) {}

    void beginLine() override;
    void runInfo(const RunInfo& info) override;
    void commitRunInfo() override {}
    Buffer runBuffer(const RunInfo& info) override;
    void commitRunBuffer(const RunInfo& info) override;
    void commitLine() override {}

    sk_sp<SkTextBlob> makeBlob() { return builder.make(); }

    SkPoint position{0, 0}; // the pen, along the line
    float maxCapHeight = 0;

private:
    SkTextBlobBuilder builder;
    const char* utf8;
    uint32_t* clusters = nullptr;
    int glyphCount = 0;
    size_t utf8Start = 0;
};
