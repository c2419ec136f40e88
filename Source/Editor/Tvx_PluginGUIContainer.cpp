#include "Tvx_PluginGUIContainer.h"

#include "PluginProcessor.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

Tvx_PluginGUIContainer::Tvx_PluginGUIContainer (Tarnovex3AudioProcessor& processor,
                                                juce::AudioProcessorValueTreeState& state)
    : gui (processor, state),
      frame (state),
      patchBrowser (processor.getPatchManager()),
      perInstanceSettings (&processor.getPerInstanceSettings()),
      userSettings (processor.getUserSettings())
{
    browserOverlay.alpha = 0.4f;
    browserOverlay.cornerSize = 33.0f;

    perInstanceSettings->addListener (this);

    auto& header = frame.header;
    header.setInstanceSettingsTree (perInstanceSettings);
    header.setUserSettingsTree (userSettings.get());
    header.setPatchBrowser (&patchBrowser);
    header.setPatchManager (&processor.getPatchManager());

    // A press on any control of the panels reaches the header's parameter display.
    gui.addMouseListener (&header, true);

    // No alert manager: the footer's "Clear" empties the map without asking.
    frame.footer.setMidiCCManager (&processor.getMidiCCManager(), nullptr);

    // The browser's Close hides it, and the overlay with it.
    patchBrowser.getCloseButton().onClick = [this]
    {
        perInstanceSettings->setProperty (varnek::IDs::isBrowserVisible, false, nullptr);
    };

    addAndMakeVisible (frame);
    addAndMakeVisible (gui);
    addChildComponent (browserOverlay);
    addChildComponent (patchBrowser);

    const bool browserVisible = (bool) perInstanceSettings->getProperty (varnek::IDs::isBrowserVisible, false);
    browserOverlay.setVisible (browserVisible);
    patchBrowser.setVisible (browserVisible);
}

Tvx_PluginGUIContainer::~Tvx_PluginGUIContainer()
{
    // The next editor opens without the browser. Written once nothing of this editor
    // hears it: hiding the browser now would hand the keyboard, when one of its text
    // fields has it, to a component being taken down, which need not be on the screen
    // any more (a host may have taken the editor off the desktop first).
    perInstanceSettings->removeListener (this);
    frame.header.setInstanceSettingsTree (nullptr);
    perInstanceSettings->setProperty (varnek::IDs::isBrowserVisible, false, nullptr);
    gui.removeMouseListener (&frame.header);
}

void Tvx_PluginGUIContainer::resized()
{
    frame.setBounds (getLocalBounds());

    const int h = juce::jmin (getHeight(), frame.getHeaderHeight());
    const int f = juce::jmin (getHeight() - h, frame.getFooterHeight());
    const juce::Rectangle<int> instrumentArea (0, h, getWidth(), getHeight() - h - f);
    gui.setBounds (instrumentArea);
    browserOverlay.setBounds (instrumentArea);
    patchBrowser.setBounds (browserX, frame.getHeaderHeight() + browserTopGap, browserWidth, browserHeight);
}

void Tvx_PluginGUIContainer::prepareFor (float scale)
{
    // The instrument area lies below the header; the container is scaled about its
    // top left corner, which is the window's.
    using Frame = decltype (frame);
    Tvx_GUI::prepareBackground (juce::AffineTransform::translation (0.0f, (float) Frame::defaultHeaderHeight)
                                    .followedBy (juce::AffineTransform::scale (scale)));
}

void Tvx_PluginGUIContainer::onTransformChanged()
{
    // Item heights and font sizes follow the scale alone; where the editor centres
    // the container in its window does not change them.
    const auto t = getTransform().withAbsoluteTranslation (0.0f, 0.0f);
    patchBrowser.setParentTransform (t);
    forEachChildOfType<Tvx_GUI_Base> (this, [t] (Tvx_GUI_Base* panel) { panel->transformChanged (t); });
}

void Tvx_PluginGUIContainer::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != varnek::IDs::isBrowserVisible)
        return;

    const bool visible = (bool) tree.getProperty (property);
    patchBrowser.setVisible (visible);
    browserOverlay.setVisible (visible);
}
