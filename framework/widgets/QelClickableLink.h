#pragma once

#include "framework/ui/QelComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/ui/text/TextRun.h"

#include <atomic>
#include <memory>
#include <string>

// One underlined line of text that opens a web page when clicked.
//
// On Linux JUCE opens the page by running xdg-open (then other browsers)
// through /bin/sh -c with the URL inside double quotes: a link's URL is made
// only from product constants (addresses and fixed fragments), never from
// user text such as preset names, notes or the clipboard.
class QelClickableLink : public QelComponent
{
public:
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        explicit Painter(Scaffold* node) : PainterBase(0, node) {}
        void paint(SkCanvas* canvas) override;

        std::atomic<bool> textDirty{false};
        std::shared_ptr<std::string> linkText; // atomic shared-pointer access only
        TextRun run;                           // render thread only
        std::atomic<int> shapes{0};            // how often a text was shaped
    };

    QelClickableLink();

    void setLink(const std::string& text, const std::string& url);
    const juce::URL& getURL() const { return url; }

    void mouseMove(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;

    const std::shared_ptr<Painter> painter;

private:
    juce::URL url;
};
