#include "PluginEditor.h"
#include "PluginProcessor.h"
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
    // A size given from outside (a host's area), not by the editor's dragged corner.
    bool isGivenFromOutside() { return ! juce::Desktop::getInstance().getMainMouseSource().isDragging(); }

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
    // A size given from outside (a host's area, as JUCE's LV2 wrapper hands it on)
    // may have another shape: the framework would keep the ratio by deriving one side
    // from the other and leave the editor wider or taller than the area, cut off by
    // it. The editor takes the largest size that fits. Only the corner, dragged, keeps
    // the framework's way of following the pointer.
    areaDiffersFromFit = false;
    if (isGivenFromOutside())
    {
        const auto fit = sizeToFit (bounds.getWidth(), bounds.getHeight(),
                                    { getMinimumWidth(), getMinimumHeight(), getMaximumWidth(), getMaximumHeight() });
        givenArea = { bounds.getWidth(), bounds.getHeight() };
        areaDiffersFromFit = fit != givenArea;
        bounds.setSize (fit.x, fit.y);
        return;
    }

    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);

    // The framework rounds the height it derives from the width; the editor's sizes
    // truncate it (1560 x 787), so a size the corner gives equals one stored earlier.
    const int height = (int) ((juce::int64) bounds.getWidth() * designHeight / designWidth);
    if (height >= getMinimumHeight() && std::abs (height - bounds.getHeight()) <= 1)
        bounds.setHeight (height);
}

void Tarnovex3AudioProcessorEditor::Constrainer::applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds)
{
    // The latest size given replaces one still waiting.
    cancelPendingUpdate();
    deferredComponent = nullptr;

    if (deferSizesFromOutside && areaDiffersFromFit)
    {
        // The same area given again just after its answer is the host sizing the
        // window to its area once more (suil does, after hearing the size): it is
        // answered once more, then left as the host wants it, so a host that keeps
        // giving its area back cannot start a loop.
        if (givenArea != answeredArea)
        {
            answeredArea = givenArea;
            answersLeft = 2;
        }

        if (answersLeft > 0)
        {
            --answersLeft;
            deferredComponent = &component;
            deferredBounds = bounds;
            triggerAsyncUpdate();
            return;
        }
    }

    juce::ComponentBoundsConstrainer::applyBoundsToComponent (component, bounds);
}

void Tarnovex3AudioProcessorEditor::Constrainer::handleAsyncUpdate()
{
    if (auto* component = deferredComponent.getComponent())
    {
        juce::ComponentBoundsConstrainer::applyBoundsToComponent (*component, deferredBounds);

        // The wrapper's window takes the editor's size, as it does when the wrapper
        // asks the host for a size itself; for a size that did not change it asks
        // nothing and keeps the host's whole area, painted black beside the editor.
        // Smaller, it leaves the rest of the area to the host's own background.
        if (auto* wrapper = component->getParentComponent())
            wrapper->setSize (component->getWidth(), component->getHeight());
    }
    deferredComponent = nullptr;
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
    constrainer.takeSizesFromOutsideAfterTheCall (p.wrapperType == juce::AudioProcessor::wrapperType_LV2);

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

void Tarnovex3AudioProcessorEditor::paint (juce::Graphics&)
{
    // The container covers the window.
}

void Tarnovex3AudioProcessorEditor::resized()
{
    // A host may shrink the window to nothing on its way out: a zero scale has no
    // inverse, and the user's size is not nothing.
    if (container == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    const float scale = getScale();
    container->setTransform (juce::AffineTransform::scale (scale));
    container->onTransformChanged();

    if (constructed && userSettings != nullptr)
    {
        userSettings->setProperty (varnek::IDs::pluginWidth, getWidth(), nullptr);
        userSettings->setProperty (varnek::IDs::pluginHeight, getHeight(), nullptr);
    }
}
