#include "framework/ui/QelLookAndFeel.h"

#include "framework/ui/QelControlColour.h"

#include <thread>

namespace
{
// The shared colours followed by those of scheme 2, which reads as light.
std::vector<QelColorPalette::Entry> initialColours()
{
    auto pairs = QelLookAndFeel::defaultColours(std::nullopt);
    const auto light = QelLookAndFeel::defaultColours(2);
    pairs.insert(pairs.end(), light.begin(), light.end());
    return pairs;
}
} // namespace

QelLookAndFeel::QelLookAndFeel() : palette(initialColours())
{
    copyPaletteIntoJuce();
}

void QelLookAndFeel::setColourScheme(int scheme)
{
    colourScheme.store(scheme);
    for (const auto& [id, argb] : defaultColours(scheme))
        palette.set(id, argb);
    copyPaletteIntoJuce();
}

juce::Font QelLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return juce::Font(float(buttonHeight) * 0.7f);
}

uint32_t QelLookAndFeel::getControlColour(int parameterIndex) const
{
    return qelControlColour(parameterIndex, colourScheme.load());
}

void QelLookAndFeel::copyPaletteIntoJuce()
{
    for (const auto& [id, argb] : palette.entries())
        setColour(id, juce::Colour(argb));
}

QelLookAndFeelWrapper::QelLookAndFeelWrapper()
{
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
}

QelLookAndFeelWrapper::~QelLookAndFeelWrapper()
{
    // A newer instance may already be the default while this one waited for
    // the message thread; that one stays.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    auto& desktop = juce::Desktop::getInstance();
    if (&desktop.getDefaultLookAndFeel() == &lookAndFeel)
        desktop.setDefaultLookAndFeel(nullptr);
}

QelLookAndFeelWrapper::SharedRecord& QelLookAndFeelWrapper::processRecord()
{
    static SharedRecord record;
    return record;
}

namespace
{
struct SpinLock
{
    explicit SpinLock(std::atomic<int>& l) : lock(l)
    {
        int expected = 0;
        while (!lock.compare_exchange_weak(expected, 1, std::memory_order_acquire))
        {
            expected = 0;
            std::this_thread::yield();
        }
    }
    ~SpinLock() { lock.store(0, std::memory_order_release); }
    std::atomic<int>& lock;
};

// The render thread can hold the last render node and with it the last
// reference; the destruction is then posted to the message thread. Should
// the message queue be gone already, the instance is left alive rather than
// destroyed on the wrong thread.
void destroyOnMessageThread(QelLookAndFeelWrapper* wrapper)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        delete wrapper;
        return;
    }
    juce::MessageManager::callAsync([wrapper] { delete wrapper; });
}
} // namespace

std::shared_ptr<QelLookAndFeelWrapper> QelLookAndFeelWrapper::getShared(SharedRecord& record)
{
    SpinLock lock(record.spinLock);
    if (auto live = record.weak.lock(); live && record.raw != nullptr)
        return live;
    std::shared_ptr<QelLookAndFeelWrapper> made(new QelLookAndFeelWrapper(), destroyOnMessageThread);
    record.raw = made.get();
    record.weak = made;
    return made;
}

void QelLookAndFeelWrapper::releaseLookAndFeelHolder(SharedRecord& record)
{
    SpinLock lock(record.spinLock);
    record.weak.reset();
    record.raw = nullptr;
}
