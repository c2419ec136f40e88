// The staged installation's plug-ins in a host, with the staged data laid out where
// the plug-in looks under this process's data root: the editor opens on the
// installed artwork and the installed Init patch, with no warning in the way.

#include "HostedPluginWindow.h"
#include "MessagePump.h"
#include "PluginHost.h"

#include "VK_Shared_Lib/Files/DataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    struct StagedFormat
    {
        const char* name;
        tvxhost::Format format;
        const char* location;
    };

    // The footer's learn button ("CC") and the "Clear" button that shows beside it
    // while learning, in design pixels of the 2600 x 1313 editor; a stretch of the
    // instrument area below the header, where the archive's panels are drawn.
    const juce::Rectangle<float> ccButton (2400.0f, 1273.0f, 80.0f, 40.0f);
    const juce::Rectangle<float> clearButton (2325.0f, 1278.0f, 70.0f, 30.0f);
    const juce::Rectangle<float> instrumentArea (100.0f, 200.0f, 2400.0f, 900.0f);

    // Pixels of the area that differ from the first of their row: none on the footer's
    // surface (its shading runs top to bottom), many where a button is drawn.
    int drawnPixels (const hostedui::HostedPluginWindow& host, juce::Rectangle<float> design)
    {
        const auto area = host.scaled (design);
        const auto p = host.pixels (area);
        int n = 0;
        for (size_t i = 0; i < p.size(); ++i)
            n += p[i] != p[i - i % (size_t) area.getWidth()] ? 1 : 0;
        return p.empty() ? -1 : n;
    }

    int blackShare (const hostedui::HostedPluginWindow& host, juce::Rectangle<float> design)
    {
        const auto p = host.pixels (host.scaled (design));
        return p.empty() ? 100 : (int) (100 * std::count (p.begin(), p.end(), 0u) / (std::ptrdiff_t) p.size());
    }

    // The plug-in's own state ("STATE") in what its host saves: JUCE's hosts wrap it in
    // the framework's base64 form ("<size>.<data>"), in an XML element for VST3 and in
    // a string of the LV2 state's Turtle text.
    std::unique_ptr<juce::XmlElement> pluginState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        const auto wrapper = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        const auto text = wrapper != nullptr ? wrapper->toString() : saved.toString();

        juce::StringArray words;
        words.addTokens (text, "\"<> \t\r\n", {});
        for (const auto& word : words)
        {
            juce::MemoryBlock inner;
            if (word.length() > 16 && word.containsChar ('.') && inner.fromBase64Encoding (word))
                if (auto state = juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
                    state != nullptr && state->hasTagName ("STATE"))
                    return state;
        }
        return {};
    }

    class StagedInstall : public ::testing::TestWithParam<StagedFormat> {};
}

TEST_P (StagedInstall, OpensOnTheInstalledArtworkAndInitPatchWithoutAWarning)
{
    // What the installation put into /opt/Varnek/Tarnovex3, under this test's root.
    const juce::File staged (TVX_STAGED_DATA);
    const auto shared = varnek::getDataArchiveFile().getParentDirectory();
    ASSERT_TRUE (staged.getChildFile ("data.cpt5").existsAsFile()) << staged.getFullPathName();
    ASSERT_TRUE (shared.getParentDirectory().createDirectory());
    ASSERT_TRUE (staged.copyDirectoryTo (shared));

    hostedui::HostedPluginWindow host;
    ASSERT_TRUE (host.load (GetParam().format, GetParam().location));
    ASSERT_TRUE (host.openEditor());

    // Painted once the footer's learn button shows.
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return drawnPixels (host, ccButton.reduced (5.0f)) > 20; }));
    tvxtest::pumpMessagesFor (300);
    host.saveWindow ("staged-install-" + juce::String (GetParam().name));

    EXPECT_LT (blackShare (host, instrumentArea), 10) << "the instrument area is drawn from the archive";

    // No warning covers the editor: the learn button takes a click, and a second.
    for (const bool learning : { true, false })
    {
        const auto at = host.scaled (ccButton).getCentre();
        xaccess::click (host.pluginWindow().id, at.x, at.y);
        EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return (drawnPixels (host, clearButton) > 20) == learning; }, 3000))
            << (learning ? "CC turns learning on" : "and off again");
        // The next click is a click of its own, not the second of a double click.
        tvxtest::pumpMessagesFor (600);
    }

    // The patch in force is the installed Init patch, loaded from its file.
    const auto state = pluginState (*host.instance);
    ASSERT_NE (state, nullptr);
    const auto* metadata = state->getChildByName ("metadata");
    ASSERT_NE (metadata, nullptr);
    EXPECT_EQ (metadata->getStringAttribute ("name"), "Init");
    EXPECT_EQ (juce::File (metadata->getStringAttribute ("path")), shared.getChildFile ("Patches/Init.xml"));

    host.closeEditor();
}

INSTANTIATE_TEST_SUITE_P (Formats, StagedInstall,
                          ::testing::Values (StagedFormat { "VST3", tvxhost::Format::vst3, TVX_STAGED_VST3 },
                                             StagedFormat { "LV2", tvxhost::Format::lv2, TVX_STAGED_LV2 }),
                          [] (const auto& info) { return std::string (info.param.name); });
