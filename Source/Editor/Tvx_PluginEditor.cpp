#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "Tvx_LookAndFeel.h"
#include "Tvx_PluginGUIContainer.h"

#include "VK_Shared_Lib/Identifiers/Identifiers.h"

Tarnovex3AudioProcessorEditor::Limits Tarnovex3AudioProcessorEditor::computeLimits (const juce::Rectangle<int>* area)
{
    Limits limits { (int) (designWidth * minimumScale), (int) (designHeight * minimumScale), designWidth, designHeight };

    if (area != nullptr && ! area->isEmpty())
    {
        limits.maxWidth = juce::jmax (limits.minWidth, (int) ((float) area->getWidth() * maximumDisplayShare));
        limits.maxHeight = juce::jmax (limits.minHeight, (int) ((float) area->getHeight() * maximumDisplayShare));
    }

    return limits;
}

namespace
{
    // The other side of a size at the design's aspect ratio, truncated.
    int heightFor (int width) { return (int) ((juce::int64) width * Tarnovex3AudioProcessorEditor::designHeight / Tarnovex3AudioProcessorEditor::designWidth); }
    int widthFor (int height) { return (int) ((juce::int64) height * Tarnovex3AudioProcessorEditor::designWidth / Tarnovex3AudioProcessorEditor::designHeight); }
}

juce::Point<int> Tarnovex3AudioProcessorEditor::sizeForStored (int width, int height, const Limits& limits)
{
    if (width <= 0 || height <= 0)
        width = (int) (designWidth * defaultScale);

    width = juce::jlimit (limits.minWidth, limits.maxWidth, width);
    height = heightFor (width);

    if (height > limits.maxHeight)
    {
        height = limits.maxHeight;
        width = widthFor (height);
    }

    return { width, height };
}

juce::Point<int> Tarnovex3AudioProcessorEditor::sizeToFit (int areaWidth, int areaHeight, const Limits& limits)
{
    // The width decides unless the height it gives passes the area; then the widest
    // size whose truncated height still fits (1560 x 787 fits its own area).
    int width = juce::jmax (1, areaWidth);
    if (heightFor (width) > areaHeight)
    {
        width = widthFor (areaHeight);
        while (heightFor (width + 1) <= areaHeight)
            ++width;
    }
    return sizeForStored (juce::jmax (1, width), juce::jmax (1, areaHeight), limits);
}

void Tarnovex3AudioProcessorEditor::Constrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                             const juce::Rectangle<int>& previous,
                                                             const juce::Rectangle<int>& limits, bool top, bool left,
                                                             bool bottom, bool right)
{
    // A host's area is the editor's, whatever its shape: fitting the editor to it
    // instead left the rest of the area to the wrapper, which paints it black, and
    // a host that then kept its area (JUCE's VST3 wrapper never asks the editor) cut
    // or banded the instrument. resized() fits the instrument inside.
    if (! isDraggedByTheCorner())
        return;

    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);

    // The framework rounds the height it derives from the width; the editor's sizes
    // truncate it (1560 x 787), so a size the corner gives equals one stored earlier.
    const int height = heightFor (bounds.getWidth());
    if (height >= getMinimumHeight() && std::abs (height - bounds.getHeight()) <= 1)
        bounds.setHeight (height);
}

Tarnovex3AudioProcessorEditor::Tarnovex3AudioProcessorEditor (Tarnovex3AudioProcessor& p)
    : juce::AudioProcessorEditor (p), tarnovexProcessor (p)
{
    // Resizable by the host and by the corner, at the design's aspect ratio, between
    // 0.2 of the design size and 97 per cent of the main display's usable area.
    const auto* mainDisplay = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto limits = computeLimits (mainDisplay != nullptr ? &mainDisplay->userArea : nullptr);

    // The size the editor opens at: the user's last one.
    const auto storedSettings = tarnovexProcessor.getUserSettings();
    const int storedWidth = storedSettings != nullptr ? (int) storedSettings->getProperty (varnek::IDs::pluginWidth, -1) : -1;
    const int storedHeight = storedSettings != nullptr ? (int) storedSettings->getProperty (varnek::IDs::pluginHeight, -1) : -1;
    const auto size = sizeForStored (storedWidth, storedHeight, limits);

    // The instrument's bitmaps decode on worker threads while the panels are built,
    // the background first, with its copy at the scale the window opens at; a panel
    // that needs a bitmap first decodes it itself. An instance's later editors find
    // them all decoded.
    Tvx_PluginGUIContainer::prepareFor ((float) size.x / (float) designWidth);
    DataArchive::getShared().prefetch ("3D/");

    container = std::make_unique<Tvx_PluginGUIContainer> (p, p.getTreeState());

    constrainer.setFixedAspectRatio (hostAspectRatio);
    constrainer.setSizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
    setConstrainer (&constrainer);
    setResizable (true, true);

    setSize (designWidth, designHeight);
    addAndMakeVisible (*container);
    container->setBounds (0, 0, designWidth, designHeight);

    userSettings = tarnovexProcessor.getUserSettings();
    if (userSettings != nullptr)
        userSettings->addListener (this);

    setSize (size.x, size.y);

    // The stored settings reach everything just built: the browser's visibility
    // first, then every user setting in the tree's order.
    auto& instanceSettings = tarnovexProcessor.getPerInstanceSettings();
    if (instanceSettings.isValid())
        instanceSettings.sendPropertyChangeMessage (varnek::IDs::isBrowserVisible);

    if (userSettings != nullptr)
        for (int i = 0; i < userSettings->getNumProperties(); ++i)
            userSettings->sendPropertyChangeMessage (userSettings->getPropertyName (i));

    if (p.wrapperType == juce::AudioProcessor::wrapperType_AAX && ! p.getPatchManager().getCurrentPatch().isValid())
        p.getPatchManager().selectStartupPatch();

    alerts.setParent (this);

    // Warnings of the patch manager show in this editor while it is open; one that
    // arose while no editor was open (the Init patch missing at start-up) waited for it.
    auto& patches = tarnovexProcessor.getPatchManager();
    patches.showAlert = [safe = SafePointer<Tarnovex3AudioProcessorEditor> (this)] (const juce::String& title,
                                                                                 const juce::String& message)
    {
        auto show = [safe, title, message]
        {
            if (safe != nullptr)
                safe->showWarning (title, message);
        };

        if (juce::MessageManager::existsAndIsCurrentThread())
            show();
        else
            juce::MessageManager::callAsync (std::move (show));
    };

    if (const auto [title, message] = patches.takePendingAlert(); title.isNotEmpty() || message.isNotEmpty())
        showWarning (title, message);

    constructed = true;
}

Tarnovex3AudioProcessorEditor::~Tarnovex3AudioProcessorEditor()
{
    // Later warnings wait for the next editor.
    tarnovexProcessor.getPatchManager().showAlert = nullptr;

    if (userSettings != nullptr)
        userSettings->removeListener (this);
    userSettings.reset();

    container.reset();

    // The bitmaps nothing shows any more (the table editor's; the instrument's stay with
    // the instance) leave the framework's image cache now rather than after its timeout, so an instance closed soon after its editor leaves no
    // cache timer running while the module shuts its framework down.
    juce::ImageCache::releaseUnusedImages();
}

void Tarnovex3AudioProcessorEditor::showWarning (const juce::String& title, const juce::String& message)
{
    alerts.showAlertWithButtons (title, message, nullptr, { "OK" });
}

void Tarnovex3AudioProcessorEditor::startUserFilesWhenOnScreen()
{
    if (getPeer() != nullptr && ! tarnovexProcessor.writesUserFiles())
        tarnovexProcessor.startWritingUserFiles();
}

void Tarnovex3AudioProcessorEditor::parentHierarchyChanged()
{
    startUserFilesWhenOnScreen();

    // A plug-in's window lives in a host's; the Standalone's window is its own.
    if (tarnovexProcessor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        hostWindowMinimum.windowChanged();
}

void Tarnovex3AudioProcessorEditor::paint (juce::Graphics& g)
{
    // The container covers the instrument's place; the rest of a window of another
    // shape is the instrument's own window background.
    g.excludeClipRegion (content);
    g.fillAll (juce::Colour (Tvx_LookAndFeel::background));

    // Painted means shown: a window a host showed again is painted whole, and the
    // timers of what it shows, parked while it was hidden, start again.
    screenTimers.resume();
}

void Tarnovex3AudioProcessorEditor::resized()
{
    // A host may shrink the window to nothing on its way out: a zero scale has no
    // inverse, and the user's size is not nothing.
    if (container == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    const Limits limits { constrainer.getMinimumWidth(), constrainer.getMinimumHeight(),
                          constrainer.getMaximumWidth(), constrainer.getMaximumHeight() };
    const auto fit = sizeToFit (getWidth(), getHeight(), limits);
    content = { juce::jmax (0, (getWidth() - fit.x) / 2), juce::jmax (0, (getHeight() - fit.y) / 2), fit.x, fit.y };

    container->setTransform (juce::AffineTransform::scale (getScale())
                                 .translated ((float) content.getX(), (float) content.getY()));
    container->onTransformChanged();

    if (constructed && userSettings != nullptr)
    {
        userSettings->setProperty (varnek::IDs::pluginWidth, content.getWidth(), nullptr);
        userSettings->setProperty (varnek::IDs::pluginHeight, content.getHeight(), nullptr);
    }
}
