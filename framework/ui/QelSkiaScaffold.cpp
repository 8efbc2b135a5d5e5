// The component's own functions live here with its scaffold's: each of
// them is a change to the scaffold.

#include "framework/ui/QelSkiaScaffold.h"

QelSkiaComponent::QelSkiaComponent() : scaffold(std::make_shared<Scaffold>())
{
    setOpaque(true);
}

QelSkiaComponent::~QelSkiaComponent() = default;

void QelSkiaComponent::setPainter(std::shared_ptr<PainterBase> painter)
{
    // The painter is swapped before the dirty mark is set; the other way round, the render thread
    // could take the mark and repaint with the old painter.
    auto previous = std::atomic_exchange(&scaffold->painter, std::move(painter));
    scaffold->dirty.exchange(true);
}

void QelSkiaComponent::visibilityChanged()
{
    scaffold->dirty.exchange(true);
}

void QelSkiaComponent::alphaChanged()
{
    scaffold->dirty.exchange(true);
}

uint32_t QelSkiaComponent::Scaffold::getColour(int id) const
{
    uint32_t argb = 0;
    // The local shared pointer keeps this palette alive during the lookup even if setColour
    // replaces it meanwhile.
    if (const auto own = std::atomic_load(&overridePalette); own && own->lookup(id, argb))
        return argb;
    return lookAndFeel->lookAndFeel.palette.get(id);
}

void QelSkiaComponent::Scaffold::setColour(int id, uint32_t argb)
{
    // Without the lock, two writers adding new ids could both copy the same palette, and the later
    // store would lose the other's colour.
    std::lock_guard<std::mutex> lock(paletteWriters);
    const auto own = std::atomic_load(&overridePalette);
    if (own && own->set(id, argb))
        return;
    auto entries = own ? own->entries() : std::vector<QelColorPalette::Entry>{};
    entries.emplace_back(id, argb);
    std::atomic_store(&overridePalette, std::make_shared<QelColorPalette>(entries));
}
