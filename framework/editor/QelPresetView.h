#pragma once

#include "dsp/signals/QelSignals.h"
#include "framework/editor/QelModalViewer.h"
#include "framework/editor/QelPresetComponent.h"
#include "framework/processor/QelPresetController.h"
#include "framework/processor/TWLChecked.h"
#include "framework/ui/QelMetaComponent.h"
#include "framework/ui/QelPainterBase.h"
#include "framework/widgets/QelTextButton.h"
#include "framework/widgets/QelViewport.h"

#include <array>
#include <memory>
#include <string>

// The browser's title bar: "Presets" over a soft shadow. Clicks fall
// through to what lies below.
class QelPresetToolbar : public QelComponent
{
public:
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        explicit Painter(Scaffold* node) : PainterBase(0, node) {}
        void paint(SkCanvas* canvas) override;
    };

    explicit QelPresetToolbar(std::shared_ptr<QelPresetController> controller);
    void resized() override {}

    const std::shared_ptr<QelPresetController> controller;
};

// The preset browser: the title bar with its new-preset, menu and close
// buttons over a scrolling list of every preset by section. It rebuilds the
// list after every reload of the presets, keeps the current preset in view
// and asks the editor for dialogs; it never changes a preset file itself.
class QelPresetView : public QelMetaComponentWithBackground, public QelSignals::Trackable, public juce::AsyncUpdater
{
public:
    class Painter : public QelSkiaComponent::PainterBase
    {
    public:
        explicit Painter(Scaffold* node) : PainterBase(0, node) {}
        void paint(SkCanvas* canvas) override;
    };

    struct CornerButton
    {
        int placement = 0; // 0 left, 1 right
        std::shared_ptr<QelTextButton> button;
        std::string glyph;
        float textSize = 15;
    };

    // Menu item ids.
    enum MenuItem : int
    {
        makeDefault = 1,
        edit = 2,
        update = 3,
        remove = 4,
    };

    explicit QelPresetView(std::shared_ptr<QelPresetController> controller);
    ~QelPresetView() override;

    QelSignals::Signal<void()> closeRequested;
    QelSignals::Signal<void(QelModalViewer::ModalSettings)> dialogRequested;
    QelSignals::Signal<void(bool)> menuOpenChanged;

    void refreshList(bool async);
    void scrollToPreset(unsigned presetIndex);
    void showPresetMenu(TWLChecked<std::string> uuid);
    // The preset menu for a row's uuid, or without one for the current
    // preset; also gives the uuid the menu acts on.
    juce::PopupMenu buildPresetMenu(const TWLChecked<std::string>& uuid, std::string& actsOn) const;
    static void presetMenuResult(int result, QelPresetView* view, std::string uuid);
    void newPreset();
    void updateCornerButtons();
    void clearButtonHover();

    void mouseDown(const juce::MouseEvent&) override {}
    void setVisible(bool shown) override;
    void lookAndFeelChanged() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    bool updateAnimation(bool force, bool showing) override;
    using QelComponent::updateAnimation;
    void handleAsyncUpdate() override;

    QelViewport viewport;
    const std::shared_ptr<QelPresetToolbar> titleBar;
    std::array<CornerButton, 3> cornerButtons;
    std::shared_ptr<QelPresetComponent> list;
    const std::shared_ptr<QelPresetController> controller;
    const std::shared_ptr<Painter> painter;

private:
    // The settings of a dialog on a user preset that still resolves; none otherwise.
    TWLChecked<QelModalViewer::ModalSettings> dialogFor(int kind, const juce::String& uuid) const;
    void layoutList();
    void requestClose();
    bool scrollConnected = false;
};

// Makes the preset with the uuid the default; nothing for an empty uuid or
// one that names no preset.
void setDefaultPresetByUuid(QelPresetController& controller, const std::string& uuid);
