#include "GuiTestSupport.h"

#include "Editor/Tvx_PluginGUIContainer.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/Identifiers/Identifiers.h"

// Sizes a host gives the editor's window from outside (JUCE's LV2 wrapper hands the
// host's area to the editor's constrainer, the VST3 wrapper sets it): the editor
// takes the area, and shows the instrument at the largest size at the design's aspect
// ratio inside it, centred, never one that the area cuts off.
namespace
{
using Editor = Tarnovex3AudioProcessorEditor;

struct HostSize
{
    int areaW, areaH, w, h;
    const char* what;
};

// Within the limits of a 1920 x 1050 usable area (maximum 1862 x 1018).
const HostSize hostSizes[] = {
    { 1750, 975, 1750, 883, "jalv's window dragged to 1750 x 1000: wider than the ratio, the width decides" },
    { 1750, 700, 1388, 700, "lower than the ratio: the widest size whose height fits" },
    { 1560, 787, 1560, 787, "the start-up size itself" },
    { 1300, 656, 1300, 656, "a size at the ratio" },
    { 1300, 1000, 1300, 656, "a tall area: a band stays below" },
    { 2500, 1300, 1862, 940, "larger than the display allows: the display's limit, inside the area" },
    { 400, 200, 520, 262, "smaller than the minimum: the minimum" },
};
}

TEST (EditorHostSize, AnAreaOfAnotherShapeShowsTheLargestSizeThatFits)
{
    const juce::Rectangle<int> display (0, 0, 1920, 1050);
    const auto limits = Editor::computeLimits (&display);

    Editor::Constrainer constrainer;
    constrainer.setFixedAspectRatio (Editor::hostAspectRatio);
    constrainer.setSizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);

    for (const auto& c : hostSizes)
    {
        EXPECT_EQ (Editor::sizeToFit (c.areaW, c.areaH, limits), juce::Point<int> (c.w, c.h)) << c.what;

        // As JUCE's LV2 wrapper gives it: both edges moved from the size before. The
        // editor takes the host's area as it is.
        juce::Rectangle<int> bounds (0, 0, c.areaW, c.areaH);
        constrainer.checkBounds (bounds, { 0, 0, 1560, 787 }, {}, false, false, true, true);
        EXPECT_EQ (bounds, juce::Rectangle<int> (0, 0, c.areaW, c.areaH)) << c.what;
    }
}

using EditorInHostArea = tvxtest::gui::DataRootTest;

// The editor itself, sized by a host as JUCE's LV2 wrapper (constrained) or its VST3
// wrapper (set) sizes it, fills the area, keeps its content whole and centred, and
// stores the size the instrument shows for the next window.
TEST_F (EditorInHostArea, TheSizeShownIsTheSizeStored)
{
    Tarnovex3AudioProcessor processor;
    std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    auto settings = processor.getUserSettings();

    for (const bool constrained : { true, false })
    {
        editor->setSize (1560, 787);
        const juce::Rectangle<int> area (0, 0, 1750, 975);
        if (constrained)
            editor->setBoundsConstrained (area);
        else
            editor->setBounds (area);

        EXPECT_EQ (editor->getBounds(), area);
        EXPECT_EQ (editor->getContentBounds(), juce::Rectangle<int> (0, 46, 1750, 883));
        EXPECT_FLOAT_EQ (editor->getScale(), 1750.0f / 2600.0f);
        EXPECT_EQ (editor->getContainer().getTransform(),
                   juce::AffineTransform::scale (1750.0f / 2600.0f).translated (0.0f, 46.0f));

        EXPECT_EQ ((int) settings->getProperty (varnek::IDs::pluginWidth), 1750);
        EXPECT_EQ ((int) settings->getProperty (varnek::IDs::pluginHeight), 883);
    }

    // An area past the editor's limits: the instrument keeps its largest size,
    // centred both ways.
    editor->setBounds (0, 0, 4000, 2500);
    const auto content = editor->getContentBounds();
    EXPECT_EQ (content.getWidth(), editor->getConstrainer()->getMaximumWidth());
    EXPECT_LE (std::abs (content.getCentreX() - 2000), 1);
    EXPECT_LE (std::abs (content.getCentreY() - 1250), 1);
}
