#include "HostedFormats.h"
#include "HostedPluginWindow.h"
#include "MessagePump.h"
#include "PluginHost.h"
#include "RenderSession.h"
#include "XDisplayAccess.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    using hostedui::designWidth;

    // The footer's learn button ("CC") and the "Clear" button that shows beside it
    // while learning, in design pixels of the 2600 x 1313 editor.
    const juce::Rectangle<float> ccButton (2400.0f, 1273.0f, 80.0f, 40.0f);
    const juce::Rectangle<float> clearButton (2325.0f, 1278.0f, 70.0f, 30.0f);
    // A stretch of the footer with nothing on it, between the tempo field and "Clear":
    // each of its rows is one colour (the bar's shading runs top to bottom).
    const juce::Rectangle<float> emptyFooter (400.0f, 1280.0f, 1800.0f, 26.0f);

    // The host's audio thread: blocks of 512 samples, about as often as they play.
    // Some formats (LV2) carry parameter changes between the plug-in's editor and the
    // host only with the audio.
    struct HostAudio
    {
        explicit HostAudio (juce::AudioPluginInstance& p) : plugin (p)
        {
            plugin.prepareToPlay (48000.0, 512);
            thread = std::thread ([this]
            {
                juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 512);
                juce::MidiBuffer midi;
                while (running.load())
                {
                    buffer.clear();
                    midi.clear();
                    plugin.processBlock (buffer, midi);
                    ++blocks;
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
                }
            });
        }

        ~HostAudio()
        {
            running = false;
            thread.join();
            plugin.releaseResources();
        }

        juce::AudioPluginInstance& plugin;
        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };

    // A built plug-in (the VST3 unless told) in a host window on the virtual display.
    struct HostedEditor : hostedui::HostedPluginWindow
    {
        explicit HostedEditor (bool withArchive, tvxhost::Format format = tvxhost::Format::vst3,
                               const char* location = TVX_DEFAULT_VST3, bool playing = false)
        {
            if (withArchive)
                hostedui::installDataArchive (juce::File (TVX_DATA_ARCHIVE_FILE));
            hostedui::installFactoryInitPatch (juce::File (TVX_INIT_PATCH_FILE));

            if (! load (format, location))
                return;

            // A playing host has played a few blocks when its user opens the editor.
            if (playing)
            {
                audio = std::make_unique<HostAudio> (*instance);
                pumpMessagesUntil ([this] { return audio->blocks.load() >= 10; });
            }

            if (! openEditor())
                return;
            // The bars are drawn with or without the archive's pictures.
            painted = pumpMessagesUntil ([this] { return footerShows(); });
        }

        ~HostedEditor() override
        {
            closeEditor();
            audio.reset();
        }

        // How many pixels of the area differ from the first of their row: none in an
        // empty stretch of the footer (its shading runs top to bottom), many where a
        // button shows.
        int variedPixels (juce::Rectangle<int> area) const
        {
            const auto p = pixels (area);
            if (p.empty())
                return -1;
            int n = 0;
            for (size_t i = 0; i < p.size(); ++i)
                n += p[i] != p[i - i % (size_t) area.getWidth()] ? 1 : 0;
            return n;
        }

        std::uint32_t pixelAt (juce::Point<float> design) const
        {
            const auto at = scaled ({ design.x, design.y, 1.0f, 1.0f });
            const auto p = pixels ({ at.getX(), at.getY(), 1, 1 });
            return p.empty() ? 0xdeadbeefu : p.front();
        }

        // The footer as painted at the window's present size: the learn button where
        // it belongs at this scale, and plain bar beside it. Until the plug-in has
        // painted after a change of size, the window still shows the picture of the
        // old size, where those places hold other parts of the editor.
        bool footerShows() const
        {
            return variedPixels (scaled (ccButton.reduced (5.0f))) > 20 && variedPixels (scaled (emptyFooter)) == 0;
        }

        void clickCC()
        {
            const auto at = scaled (ccButton).getCentre();
            xaccess::click (pluginWindow().id, at.x, at.y);
        }

        // Learning shows the "Clear" button beside "CC".
        bool learning() const { return variedPixels (scaled (clearButton)) > 20; }

        std::unique_ptr<HostAudio> audio;
        bool painted = false;
    };

    void expectCCTogglesLearning (HostedEditor& host)
    {
        ASSERT_TRUE (pumpMessagesUntil ([&] { return host.footerShows(); })) << "the footer painted at this size";
        ASSERT_FALSE (host.learning());
        host.clickCC();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return host.learning(); })) << "CC turns learning on";
        host.saveWindow ("hosted-editor-learning-" + juce::String (host.pluginWindow().width));
        host.clickCC();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! host.learning(); })) << "and off again";
    }
}

TEST (HostedEditor, OpensScaledAndFollowsTheHostsSize)
{
    HostedEditor host (true);
    ASSERT_NE (host.editor, nullptr);

    EXPECT_EQ (host.editor->getWidth(), 1560);
    EXPECT_EQ (host.editor->getHeight(), 787);
    const auto window = host.pluginWindow();
    ASSERT_NE (window.id, 0u);
    EXPECT_EQ (window.width, 1560);
    EXPECT_EQ (window.height, 787);

    host.saveWindow ("hosted-editor-1560x787");
    EXPECT_NE (host.pixelAt ({ 1300.0f, 600.0f }), 0u) << "the instrument's background shows";
    expectCCTogglesLearning (host);

    // The host makes the window smaller; the plug-in keeps its aspect ratio and
    // scales everything to the new width.
    host.editor->setSize (1300, 656);
    EXPECT_TRUE (pumpMessagesUntil ([&] { const auto w = host.pluginWindow(); return std::abs (w.width - 1300) <= 1 && std::abs (w.height - 656) <= 1; }))
        << host.pluginWindow().width << " x " << host.pluginWindow().height;
    expectCCTogglesLearning (host);
}

// A host that asks the VST3 view first (JUCE's host calls checkSizeConstraint) gets
// a window at the editor's shape within its limits, and the whole instrument in it.
// Hosts that hand their area over unasked, as Ardour does, are driven by the foreign
// host tests (ForeignHostArea).
TEST (HostedEditor, AHostThatAsksGetsTheEditorsShapeWithinItsLimits)
{
    HostedEditor host (true);
    ASSERT_NE (host.editor, nullptr);

    struct Area { int w, h; };
    for (const auto& area : { Area { 2000, 966 }, Area { 1862, 1066 }, Area { 1320, 666 }, Area { 700, 700 },
                              Area { 2780, 1450 } })
    {
        SCOPED_TRACE (juce::String (area.w) + " x " + juce::String (area.h));
        host.editor->setSize (area.w, area.h);
        EXPECT_TRUE (pumpMessagesUntil ([&]
        {
            const auto w = host.pluginWindow();
            return w.id != 0 && w.width <= area.w && w.height <= area.h && host.footerShows();
        })) << "the window is " << host.pluginWindow().width << " x " << host.pluginWindow().height;

        // The host derives one side from the other, rounding: within a pixel.
        const auto w = host.pluginWindow();
        const auto content = host.content();
        EXPECT_LE (std::abs (content.getWidth() - w.width) + std::abs (content.getHeight() - w.height), 1)
            << "the window has the editor's shape: " << w.width << " x " << w.height;
        host.saveWindow ("hosted-editor-asked-" + juce::String (area.w) + "x" + juce::String (area.h));
    }

    // The framework's embedding of the host posts calls on its own window events:
    // they run while that window still exists.
    pumpMessagesFor (500);
}

TEST (HostedEditor, WithoutTheArchiveTheAreaIsBlackAndTheBarsWork)
{
    HostedEditor host (false);
    ASSERT_NE (host.editor, nullptr);
    EXPECT_EQ (host.editor->getWidth(), 1560);

    host.saveWindow ("hosted-editor-no-archive");
    EXPECT_EQ (host.pixelAt ({ 1300.0f, 600.0f }), 0u) << "black where the picture would be";
    EXPECT_EQ (host.pixelAt ({ 30.0f, 1000.0f }), 0u);
    expectCCTogglesLearning (host);
}

//==============================================================================
namespace
{
    using hostedui::headerHeight;

    // A point of the instrument area (its design pixels) in the plug-in's window.
    juce::Point<int> instrumentPoint (const HostedEditor& host, float x, float y)
    {
        return host.scaled ({ x, headerHeight + y, 1.0f, 1.0f }).getPosition();
    }

    juce::String hostText (HostedEditor& host, const char* id)
    {
        auto* p = tvxhost::findParameter (*host.instance, id);
        return p != nullptr ? p->getCurrentValueAsText() : juce::String ("<none>");
    }

    // A right click on the point opens the value menu; the item of that index is then
    // clicked in the menu's window, a new top-level window found on the display. The
    // largest new window is the menu (its shadows are thin strips).
    bool chooseFromMenu (HostedEditor& host, juce::Point<int> at, int itemIndex, int numItems)
    {
        const auto window = host.pluginWindow();
        auto topLevel = [] { return xaccess::mappedDescendants (xaccess::rootWindow()); };
        const auto before = topLevel();

        xaccess::focus (window.id);
        pumpMessagesFor (50);
        xaccess::moveTo (window.id, at.x, at.y);
        xaccess::button (3, true);
        xaccess::button (3, false);

        xaccess::WindowBox menu;
        pumpMessagesUntil ([&]
        {
            menu = {};
            for (const auto& w : topLevel())
            {
                const bool isNew = std::none_of (before.begin(), before.end(), [&] (const auto& b) { return b.id == w.id; });
                if (isNew && w.width > 40 && w.height >= numItems * 10 && w.width * w.height > menu.width * menu.height)
                    menu = w;
            }
            return menu.id != 0;
        }, 5000);
        if (menu.id == 0)
            return false;

        // Let the menu settle (it ignores a press that comes as it opens), then click
        // the middle of the item's row.
        pumpMessagesFor (400);
        const int y = (int) ((float) menu.height * ((float) itemIndex + 0.5f) / (float) numItems);
        xaccess::moveTo (menu.id, menu.width / 2, y);
        pumpMessagesFor (100);
        xaccess::click (menu.id, menu.width / 2, y);
        return pumpMessagesUntil ([&]
        {
            for (const auto& w : topLevel())
                if (w.id == menu.id)
                    return false;
            return true;
        }, 5000);
    }
}

TEST (HostedEditor, DisplaysStepAndChooseAndAnAmountKnobMovesTheChosenDestination)
{
    HostedEditor host (true);
    ASSERT_NE (host.editor, nullptr);
    ASSERT_NE (host.pluginWindow().id, 0u);

    // The filter-type display: a click steps, a menu choice sets.
    ASSERT_EQ (hostText (host, "FilterType"), "Low Pass");
    const auto filterType = instrumentPoint (host, 1329.0f, 109.0f);
    xaccess::click (host.pluginWindow().id, filterType.x, filterType.y);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return hostText (host, "FilterType") == "Bnd Pass"; }, 5000))
        << "a click steps to the next type; the host sees " << hostText (host, "FilterType");
    xaccess::click (host.pluginWindow().id, filterType.x, filterType.y);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return hostText (host, "FilterType") == "Hi Pass"; }, 5000));

    ASSERT_TRUE (chooseFromMenu (host, filterType, 4, 9)) << "the menu opens and closes with a choice";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return hostText (host, "FilterType") == "BP 2 Pole"; }, 5000))
        << "item 5 is the fifth type; the host sees " << hostText (host, "FilterType");

    // "LFO 2 Rate" as the mod wheel's destination: the amount knob now moves that
    // destination's amount and nothing else.
    ASSERT_TRUE (chooseFromMenu (host, instrumentPoint (host, 441.0f, 109.0f), 9, 13));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return hostText (host, "ModWheelDest") == "LFO 2 Rate"; }, 5000))
        << "the host sees " << hostText (host, "ModWheelDest");
    pumpMessagesFor (300);

    std::vector<std::pair<juce::AudioProcessorParameter*, float>> before;
    for (auto* p : host.instance->getParameters())
        before.emplace_back (p, p->getValue());

    const auto knob = instrumentPoint (host, 441.0f, 250.0f);
    const auto window = host.pluginWindow().id;
    xaccess::moveTo (window, knob.x, knob.y);
    xaccess::button (1, true);
    for (int i = 1; i <= 10; ++i)
    {
        pumpMessagesFor (20);
        xaccess::moveTo (window, knob.x, knob.y - 6 * i);
    }
    pumpMessagesFor (20);
    xaccess::button (1, false);

    auto* amount = tvxhost::findParameter (*host.instance, "ModWheelLFO2Rate");
    ASSERT_NE (amount, nullptr);
    const float amountBefore = std::find_if (before.begin(), before.end(), [&] (const auto& e) { return e.first == amount; })->second;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return amount->getValue() > amountBefore + 0.05f; }, 5000))
        << "dragging up raises the LFO 2 rate amount: " << amountBefore << " -> " << amount->getValue();
    pumpMessagesFor (300);

    for (const auto& [p, value] : before)
        if (p != amount)
            EXPECT_EQ (p->getValue(), value) << p->getName (64) << " changed too";

    host.saveWindow ("hosted-editor-mod-wheel-lfo2-rate");
}

//==============================================================================
// The instrument's controls in a host, for each built format: a dial turned with the
// real pointer is one gesture on one parameter, host automation moves a knob's
// picture, and editors opened and closed while the host automates leave nothing
// behind.
namespace
{
    // What the host hears from the plug-in's parameters.
    struct HostRecorder : juce::AudioProcessorParameter::Listener
    {
        explicit HostRecorder (juce::AudioPluginInstance& p) : plugin (p)
        {
            for (auto* parameter : plugin.getParameters())
                parameter->addListener (this);
        }

        ~HostRecorder() override
        {
            for (auto* parameter : plugin.getParameters())
                parameter->removeListener (this);
        }

        void parameterValueChanged (int index, float) override
        {
            const juce::ScopedLock sl (lock);
            changed.insert (index);
            if (openGestures.count (index) == 0)
                ++changesOutsideGestures;
        }

        void parameterGestureChanged (int index, bool starting) override
        {
            const juce::ScopedLock sl (lock);
            if (starting)
            {
                ++gestureStarts[index];
                openGestures.insert (index);
            }
            else
            {
                ++gestureEnds[index];
                openGestures.erase (index);
            }
        }

        juce::AudioPluginInstance& plugin;
        juce::CriticalSection lock;
        std::set<int> changed, openGestures;
        std::map<int, int> gestureStarts, gestureEnds;
        int changesOutsideGestures = 0;
    };

    // The plug-in of the format open in a host window.
    // The plug-in of the test's format open in a host window.
    class HostedEditorPlaying : public ::testing::TestWithParam<tvxtest::FormatCase>
    {
    protected:
        // Opens the editor in a host that plays; fails the test when the editor is
        // missing, or its picture where the test looks at it.
        void open (bool needsPicture)
        {
            host = std::make_unique<HostedEditor> (true, GetParam().format, GetParam().location, true);
            ASSERT_NE (host->editor, nullptr);
            ASSERT_NE (host->pluginWindow().id, 0u);
            if (needsPicture)
                ASSERT_TRUE (host->painted) << "the plug-in painted its window";
        }

        void TearDown() override { host.reset(); }

        // The host's parameter of that identifier; a test without it fails here.
        juce::AudioProcessorParameter& parameter (const char* id) const
        {
            auto* p = tvxhost::findParameter (*host->instance, id);
            if (p == nullptr)
                throw std::runtime_error (std::string ("the host has no parameter ") + id);
            return *p;
        }

        std::unique_ptr<HostedEditor> host;
    };

    // Whether the format's plug-in reports the start and end of a gesture to the host.
    // The framework's LV2 wrapper sends a new value as an LV2 patch message but leaves a
    // gesture's start and end unsent (LV2 has no message for them yet), and that host's
    // only gesture path is the UI's touch feature for control ports, which the wrapper's
    // parameters are not.
    bool carriesGestures (const tvxtest::FormatCase& format)
    {
        return format.format == tvxhost::Format::vst3;
    }
}

// Under LV2 the drag is checked to change that parameter alone: no gesture reaches the
// host there (see carriesGestures).
TEST_P (HostedEditorPlaying, AChorusDepthDragIsOneGestureOnThatParameterAlone)
{
    ASSERT_NO_FATAL_FAILURE (open (true));
    auto& depth = parameter ("ChorusDepth");
    const int index = depth.getParameterIndex();
    const float before = depth.getValue();

    HostRecorder recorder (*host->instance);
    const auto w = host->pluginWindow();
    const float s = (float) w.width / designWidth;
    const int x = juce::roundToInt (2159.0f * s), y = juce::roundToInt ((73.0f + 109.0f) * s);
    xaccess::press (w.id, x, y);
    pumpMessagesFor (100);
    for (int step = 1; step <= 10; ++step)
    {
        xaccess::moveTo (w.id, x, y - step * 6);
        pumpMessagesFor (30);
    }
    xaccess::release (w.id, x, y - 60);
    if (carriesGestures (GetParam()))
        EXPECT_TRUE (pumpMessagesUntil ([&] { const juce::ScopedLock sl (recorder.lock); return recorder.gestureEnds[index] > 0; }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return depth.getValue() != before; })) << "the drag turned the dial";
    // Anything else the drag might change has time to arrive.
    const int blocks = host->audio->blocks.load();
    pumpMessagesUntil ([&] { return host->audio->blocks.load() >= blocks + 20; });
    pumpMessagesFor (100);

    const juce::ScopedLock sl (recorder.lock);
    EXPECT_EQ (recorder.changed, std::set<int> { index }) << "no other parameter changed";
    if (! carriesGestures (GetParam()))
        return;
    EXPECT_EQ (recorder.gestureStarts[index], 1);
    EXPECT_EQ (recorder.gestureEnds[index], 1);
    EXPECT_EQ (recorder.gestureStarts.size(), 1u);
    EXPECT_TRUE (recorder.openGestures.empty());
    EXPECT_EQ (recorder.changesOutsideGestures, 0) << "every change inside the gesture";
}

TEST_P (HostedEditorPlaying, HostAutomationOfTheCutoffMovesItsKnob)
{
    ASSERT_NO_FATAL_FAILURE (open (true));
    auto& cutoff = parameter ("FilterFreq");

    // The dial of the cutoff knob, and for comparison the resonance knob's.
    auto dial = [&] (int cx, int cy)
    {
        const auto area = host->scaled ({ (float) cx - 30.0f, 73.0f + (float) cy - 30.0f, 60.0f, 60.0f });
        return xaccess::pixels (host->pluginWindow().id, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    };
    cutoff.setValueNotifyingHost (0.1f);
    const int blocks = host->audio->blocks.load();
    pumpMessagesUntil ([&] { return host->audio->blocks.load() >= blocks + 20; });
    pumpMessagesFor (300);
    host->saveWindow (juce::String ("hosted-editor-before-automation-") + GetParam().name);
    const auto cutoffBefore = dial (1329, 391);
    const auto resonanceBefore = dial (1329, 250);
    // The value tip the change shows below the knob, which its own timer updates.
    auto tip = [&]
    {
        const auto area = host->scaled ({ 1362.0f, 73.0f + 447.0f, 128.0f, 50.0f });
        return xaccess::pixels (host->pluginWindow().id, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    };
    const auto tipBefore = tip();

    cutoff.setValueNotifyingHost (0.9f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return dial (1329, 391) != cutoffBefore; })) << "the knob's frame follows";
    EXPECT_EQ (dial (1329, 250), resonanceBefore) << "another knob stays as it was";
    // The picture is kept once the tip caught up with the knob.
    pumpMessagesUntil ([&] { return tip() != tipBefore; }, 3000);
    host->saveWindow (juce::String ("hosted-editor-cutoff-automated-") + GetParam().name);
}

TEST_P (HostedEditorPlaying, EditorsOpenAndCloseWhileTheHostAutomates)
{
    ASSERT_NO_FATAL_FAILURE (open (false));
    host->instance->editorBeingDeleted (host->editor.get());
    host->editor->removeFromDesktop();
    host->editor.reset();

    auto& cutoff = parameter ("FilterFreq");
    std::atomic<bool> running { true };
    std::thread automation ([&]
    {
        for (int i = 0; running.load(); ++i)
        {
            cutoff.setValue ((float) (i % 100) / 100.0f);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    for (int cycle = 0; cycle < 20; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (host->instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "cycle " << cycle;
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return editor->isShowing(); }, 3000));
        pumpMessagesFor (50);
        host->instance->editorBeingDeleted (editor.get());
        editor->removeFromDesktop();
        // The framework's X11 embedding (JUCE 7.0.5's XEmbedComponent, which its LV2
        // host puts the plug-in's window in) answers a ConfigureNotify of the
        // embedded window by posting a callback that holds a raw pointer to itself
        // (juce_linux_XEmbedComponent.cpp, handleX11Event). Deleted with that callback
        // still queued, the host crashes when it runs. A host cannot cancel it, so the
        // editor is deleted only once everything queued so far has been handled.
        if (GetParam().format == tvxhost::Format::lv2)
            pumpMessagesUntil ([] { return ! juce::dispatchNextMessageOnSystemQueue (true); });
        editor.reset();
        pumpMessagesFor (20);
    }

    running = false;
    automation.join();
    pumpMessagesFor (200);
    // An assertion or a leak shows in the output, which the test command watches.
}

TVX_FOR_EVERY_HOSTED_FORMAT (HostedEditorPlaying);
