// The window's component tree: the panels, the panel drawing behind them, the
// product display, the parameter controls, the toolbars, the preset browser
// and the modal viewer.

#include "framework/editor/QelAudioProcessorEditor.h"

#include "framework/editor/QelControlBuilder.h"
#include "framework/editor/QelFocusRingParent.h"
#include "framework/editor/QelMainToolbar.h"
#include "framework/editor/QelModalViewer.h"
#include "framework/editor/QelPresetView.h"
#include "framework/editor/QelTaskButtons.h"
#include "framework/editor/QelToolbar.h"
#include "framework/processor/QelAudioProcessor.h"
#include "framework/ui/QelLayoutComponent.h"
#include "framework/ui/QelMetaComponent.h"
#include "framework/ui/sketch/QelSketchPublic.h"
#include "framework/widgets/controls/QelControl.h"
#include "framework/widgets/controls/QelHUDControl.h"
#include "product/TWLPanelLayout.h"
#include "product/TWLParamDescriptors.h"

namespace
{
juce::Rectangle<int> toInt(const ProductRect& r)
{
    return juce::Rectangle<float>(r.x, r.y, r.width, r.height).toNearestInt();
}
} // namespace

void QelAudioProcessorEditor::buildUI()
{
    buildPanels();
    buildParameterControls();
    buildHud();
    buildPresetBrowser();
    buildToolbars();

    // Above the controls: the focus ring.
    contentComponent->addAndMakeVisible(*focusRingParent);
    contentComponent->children.push_back(focusRingParent);

    // Topmost and hidden until a dialog shows; the timer steps it on its
    // own, as it is not in the content's child list.
    contentComponent->addChildComponent(*modalViewer);
    modalViewer->closeRequested.connect(&QelAudioProcessorEditor::popModalState, this);
}

void QelAudioProcessorEditor::buildPanels()
{
    const std::array<std::pair<QelMetaComponent*, ProductRect>, 4> panels{{
        {mainPanel.get(), mainPanelBounds},
        {stripPanel.get(), sidebarBounds},
        {advancedPanel.get(), advancedPaneBounds},
        {bottomPanel.get(), bottomBarBounds},
    }};

    addAndMakeVisible(*contentComponent);
    contentComponent->setBounds(0, 0, widthOpen, designHeight);
    for (auto* layout : {advancedLayoutComponent.get(), layoutComponent.get()})
    {
        layout->setBounds(0, 0, widthOpen, designHeight);
        layout->setInterceptsMouseClicks(false, false);
    }
    productSketch.setBounds(0, 0, widthOpen, designHeight);
    contentComponent->addAndMakeVisible(productSketch);
    for (const auto& [panel, bounds] : panels)
    {
        panel->setBounds(toInt(bounds));
        contentComponent->addAndMakeVisible(*panel);
        contentComponent->children.push_back(std::static_pointer_cast<QelComponent>(
            panel == mainPanel.get() ? mainPanel
            : panel == stripPanel.get() ? stripPanel
            : panel == advancedPanel.get() ? advancedPanel
                                           : bottomPanel));
    }
}

void QelAudioProcessorEditor::buildParameterControls()
{
    QelBuiltControls built = buildControls(paramDescriptors, processor, productSketch,
                                           {*mainPanel, *stripPanel, *advancedPanel, *bottomPanel, extraPanels},
                                           [this](QelControl& control) {
                                               control.menuOpenChanged.connect(&QelPopupMenuHandler::setMenuOpen, this);
                                               control.abAction.connect(&QelAudioProcessorEditor::abActionRequested<QelControl::ABAction>,
                                                                        this);
                                           });
    controls = std::move(built.controls);
    sketchControls = std::move(built.sketchControls);
    const int scheme = colourScheme();
    const bool hoverMarkers = prefs.hoverMarkers.value != QelUserPrefs::Toggle::off;
    for (auto& control : controls)
    {
        control->doubleClickEntry = int(prefs.doubleClickKeyEntry.value);
        applyFocusOnClick(*control);
        applyScrolling(*control);
        control->tooltipsEnabled = prefs.tooltips.value != QelUserPrefs::Toggle::off;
        control->granularityPref = int(prefs.granularity.value);
        control->updateStyle({int(resolveLanguage()), scheme}, hoverMarkers);
        // A later control of an index replaces an earlier one.
        controlsByIndex[control->index] = control.get();
        productSketch.controlsByIndex[control->index] = control.get();
    }
}

void QelAudioProcessorEditor::buildHud()
{
    // The HUD's switches, in the strip beside the display.
    hudControl = std::make_shared<QelHUDControl>(hudSpec);
    hudControl->setBounds(toInt(hudSpec.bounds).translated(-stripPanel->getX(), -stripPanel->getY()));
    hudControl->updateLabels(int(resolveLanguage()));
    stripPanel->addAndMakeVisible(*hudControl);
    stripPanel->children.push_back(hudControl);
    hudControl->valueChanged.connect(&QelAudioProcessorEditor::setParameterFromHud, this);
}

void QelAudioProcessorEditor::buildPresetBrowser()
{
    // The preset browser over the main panel, shown in modal state 1. It
    // leaves the keyboard focus to its list.
    if (presetController)
    {
        presetView = std::make_shared<QelPresetView>(presetController);
        presetView->setBounds(toInt(mainPanelBounds));
        presetView->setWantsKeyboardFocus(false);
        presetView->dialogRequested.connect(&QelAudioProcessorEditor::pushModalState, this, QelModalState(2),
                                            std::placeholders::_1);
        presetView->closeRequested.connect(&QelAudioProcessorEditor::popModalState, this);
        presetView->menuOpenChanged.connect(&QelPopupMenuHandler::setMenuOpen, this);
        contentComponent->children.push_back(presetView);
        contentComponent->addChildComponent(*presetView);
    }
}

void QelAudioProcessorEditor::buildToolbars()
{
    // The task-button column over the strip; its rows are in window
    // coordinates, so it sits in the content itself.
    taskButtons = std::make_shared<QelTaskButtons>();
    taskButtons->setBounds(toInt(sidebarBounds));
    contentComponent->addAndMakeVisible(*taskButtons);
    contentComponent->children.push_back(taskButtons);
    connectButtonSignals(taskButtons->buttons, this, &QelAudioProcessorEditor::taskButtonClicked, nullptr, nullptr,
                         prefs.tooltips.value != QelUserPrefs::Toggle::off);

    // The main toolbar over the bottom bar. Their rows are in window
    // coordinates, so they sit in the content itself.
    const bool tooltips = prefs.tooltips.value != QelUserPrefs::Toggle::off;
    mainToolbar = std::make_shared<QelMainToolbar>(processor.parameterManager->abSlot);
    bannerToolbar = std::make_shared<QelBannerToolbar>();
    const std::array<std::pair<std::shared_ptr<QelToolbar>, ProductRect>, 2> toolbars{{
        {mainToolbar, mainToolbarBounds},
        {bannerToolbar, bottomBarBounds},
    }};
    for (const auto& [toolbar, bounds] : toolbars)
    {
        toolbar->setBounds(toInt(bounds));
        contentComponent->addAndMakeVisible(*toolbar);
        contentComponent->children.push_back(toolbar);
        connectButtonSignals(toolbar->buttons, this, &QelAudioProcessorEditor::toolbarButtonClicked,
                             &QelAudioProcessorEditor::toolbarButtonCommandClicked,
                             &QelAudioProcessorEditor::toolbarButtonAltClicked, tooltips);
    }
    if (presetController && processor.undoManager)
        mainToolbar->follow(*presetController, *processor.undoManager);
}
