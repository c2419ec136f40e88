// The wavetable editor of the built VST3, driven as a musician drives it: real X
// pointer clicks and key presses on a virtual display reach the plug-in's window
// through the window system, and the notes are rendered through the host.

#include "HostedPluginWindow.h"
#include "MessagePump.h"
#include "PluginHost.h"
#include "RenderSession.h"
#include "XDisplayAccess.h"
#include "XKeyboard.h"

#include "VK_Shared_Lib/Files/DataFolders.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <complex>

using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    using hostedui::headerHeight;

    // Where things are in the instrument area's design pixels, with the table editor's
    // window opened at its first size (centred, three quarters of its background).
    namespace at
    {
        const juce::Point<float> osc1EditButton { 107.0f, 185.5f };
        const juce::Point<float> xDivisionsFewest { 890.0f, 833.0f };
        const juce::Point<float> yDivisionsFewest { 789.0f, 740.0f };
        const juce::Point<float> squareShape { 1980.0f, 532.5f };
        const juce::Point<float> drawingCentre { 1333.0f, 637.0f };
        const juce::Point<float> saveButton { 1592.0f, 256.5f };
        const juce::Point<float> nameBox { 1300.0f, 476.5f };
        const juce::Point<float> formSave { 1727.0f, 827.0f };
        const juce::Point<float> tableName { 1397.0f, 258.5f };
        const juce::Point<float> initButton { 873.0f, 835.0f };
        const juce::Point<float> listTopLeft { 805.0f, 387.0f };
        constexpr float listRowHeight = 33.75f;
    }

    // The built VST3 with its editor on the virtual display, installed as a user has
    // it (the data archive, the initial tables), the start-up warning of a fresh data
    // root dismissed.
    struct HostedInstrument : hostedui::HostedPluginWindow
    {
        HostedInstrument()
        {
            hostedui::installDataArchive (juce::File (TVX_DATA_ARCHIVE_FILE));
            // The initial tables where an installation puts them.
            varnek::getTableFolder().createDirectory();
            for (const char* name : { "Init.vkwv", "Init.vkln" })
                EXPECT_TRUE (juce::File (TVX_INIT_TABLES_DIR).getChildFile (name).copyFileTo (varnek::getTableFolder().getChildFile (name)));

            if (! load (tvxhost::Format::vst3, TVX_DEFAULT_VST3, rate, block) || ! openEditor())
                return;

            // The warning of the missing Init patch takes every click until its OK is
            // pressed: it fills the middle 0.5 x 0.35 of the window, OK near its foot.
            const auto w = window();
            const int alertTop = (w.height - (int) ((float) w.height * 0.35f)) / 2;
            const int alertBottom = (w.height + (int) ((float) w.height * 0.35f)) / 2;
            auto insideAlert = [&] { const auto p = xaccess::pixels (w.id, w.width / 2, alertTop + 12, 1, 1); return p.empty() ? 0u : p.front(); };
            pumpMessagesUntil ([&] { return insideAlert() != 0u; });
            const auto alertColour = insideAlert();
            for (int attempt = 0; attempt < 3 && insideAlert() == alertColour; ++attempt)
            {
                xaccess::click (w.id, w.width / 2, alertBottom - 35);
                pumpMessagesUntil ([&] { return insideAlert() != alertColour; }, 3000);
            }
            pumpMessagesFor (300);
        }

        // The warning's OK once more: the warning can show later than the start-up
        // looked for it, and then takes every click. Without it the click lands on a
        // bare stretch of the filter panel.
        void pressTheWarningsOk()
        {
            const auto w = window();
            const int alertBottom = (w.height + (int) ((float) w.height * 0.35f)) / 2;
            xaccess::click (w.id, w.width / 2, alertBottom - 35);
            pumpMessagesFor (800);
        }

        xaccess::WindowBox window() const { return pluginWindow(); }

        juce::Point<int> toWindow (juce::Point<float> design) const
        {
            return scaled (design.translated (0.0f, headerHeight));
        }

        // A click at a design point of the instrument area, through the window system.
        // The pause keeps two clicks on one place from making a double click.
        void click (juce::Point<float> design)
        {
            const auto p = toWindow (design);
            xaccess::click (window().id, p.x, p.y);
            pumpMessagesFor (450);
        }

        std::vector<std::uint32_t> pixels (juce::Point<float> design, int size = 8) const
        {
            const auto p = toWindow (design);
            return xaccess::pixels (window().id, p.x - size / 2, p.y - size / 2, size, size);
        }

        // A click whose effect shows in the window: true once the pixels around
        // `watch` differ from what they were before it. A loaded machine may take its
        // time over the click; what follows waits for it rather than for a fixed time.
        bool clickAndSee (juce::Point<float> design, juce::Point<float> watch, int size = 24)
        {
            const auto before = pixels (watch, size);
            const auto p = toWindow (design);
            xaccess::click (window().id, p.x, p.y);
            const bool seen = pumpMessagesUntil ([&] { return pixels (watch, size) != before; }, 15000);
            pumpMessagesFor (450);
            return seen;
        }

        void set (const char* id, float normalised)
        {
            auto* p = tvxhost::findParameter (*instance, id);
            ASSERT_NE (p, nullptr) << id;
            p->setValueNotifyingHost (normalised);
        }

        // A note from a fresh start, so two renders of one table compare sample for
        // sample: its last 8192 samples, once the attack is long over.
        std::vector<float> renderNote()
        {
            instance->prepareToPlay (rate, block);
            std::vector<float> out;
            juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumOutputChannels()), block);
            for (int done = 0; done < 24 * block; done += block)
            {
                buffer.clear();
                juce::MidiBuffer midi;
                if (done == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                instance->processBlock (buffer, midi);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            }
            instance->releaseResources();
            for (float s : out)
                EXPECT_TRUE (std::isfinite (s));
            return std::vector<float> (out.end() - 8192, out.end());
        }

        // Harmonic h relative to the fundamental, in dB, over a Hann window.
        static double harmonicDb (const std::vector<float>& x, int h)
        {
            auto level = [&] (int k)
            {
                const double f0 = 440.0 * std::pow (2.0, (note - 69) / 12.0);
                const double w = juce::MathConstants<double>::twoPi * f0 * k / rate;
                std::complex<double> sum;
                const size_t n = x.size();
                for (size_t i = 0; i < n; ++i)
                {
                    const double hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) (n - 1));
                    sum += (double) x[i] * hann * std::polar (1.0, -w * (double) i);
                }
                return 20.0 * std::log10 (std::abs (sum) + 1.0e-30);
            };
            return level (h) - level (1);
        }

        static constexpr double rate = 48000.0;
        static constexpr int block = 512, note = 45;
    };
}

// The road of a drawn table in a host: a square stamped on frame 0 of oscillator 1
// with one click is heard at once; saved through the form and the file dialogue it is
// a user table; after "Init" the oscillator is a sine again, and loaded back from the
// table browser it sounds as the stamp did, sample for sample.
TEST (HostedTableEditor, AStampedSquareIsHeardSavedAndLoadedBack)
{
    HostedInstrument host;
    ASSERT_NE (host.editor, nullptr);
    ASSERT_NE (host.window().id, 0u);

    // Oscillator 1 alone on its wavetable's first frame, the filter open, no effects.
    // The edit button wakes once the editor has seen the wavetable chosen.
    const auto buttonAsleep = host.pixels (at::osc1EditButton, 20);
    for (auto [id, value] : { std::pair<const char*, float> { "FilterType", 0.0f }, { "FilterFreq", 1.0f }, { "FilterQ", 0.0f },
                              { "Osc1Waveform", 1.0f }, { "Osc1WavetablePosition", 0.0f }, { "OscMix", 0.0f },
                              { "NoiseMix", 0.0f }, { "AmpAttack", 0.0f }, { "AmpSustain", 1.0f },
                              { "ChorusState", 0.0f }, { "DelayState", 0.0f }, { "ReverbState", 0.0f } })
        host.set (id, value);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host.pixels (at::osc1EditButton, 20) != buttonAsleep; }, 15000));
    pumpMessagesFor (300);
    const auto sine = host.renderNote();
    ASSERT_LT (host.harmonicDb (sine, 3), -40.0) << "the oscillator starts on a sine";

    // The edit button under oscillator 1's waveform display opens the editor's window.
    // A click that a busy machine let arrive before the editor could take it, or that
    // a late start-up warning took, is given again.
    bool opened = false;
    for (int attempt = 0; attempt < 4 && ! opened; ++attempt)
    {
        if (attempt > 0)
            host.pressTheWarningsOk();
        opened = host.clickAndSee (at::osc1EditButton, at::drawingCentre, 40);
    }
    if (! opened)
        host.saveWindow ("hosted-table-editor-not-opened");
    ASSERT_TRUE (opened) << "the table editor's window shows";

    // The fewest divisions both ways (a grid of one cell), the square, one click.
    EXPECT_TRUE (host.clickAndSee (at::xDivisionsFewest, at::xDivisionsFewest));
    EXPECT_TRUE (host.clickAndSee (at::yDivisionsFewest, at::yDivisionsFewest));
    EXPECT_TRUE (host.clickAndSee (at::squareShape, at::squareShape));
    EXPECT_TRUE (host.clickAndSee (at::drawingCentre, at::drawingCentre, 60)) << "the stamp shows";
    host.saveWindow ("hosted-table-editor-square");
    const auto stamped = host.renderNote();
    EXPECT_NEAR (host.harmonicDb (stamped, 3), -9.5, 1.0) << "a square's third harmonic";
    EXPECT_NEAR (host.harmonicDb (stamped, 5), -14.0, 1.0) << "and its fifth";

    // Saved as "Square Test": the form's name typed, its Save, the dialogue's Return.
    ASSERT_TRUE (host.clickAndSee (at::saveButton, at::nameBox)) << "the save form opens";
    host.click (at::nameBox);
    xaccess::focus (host.window().id);
    pumpMessagesFor (100);
    // The typed name shows at the box's top left.
    const juce::Point<float> typedText { 850.0f, 428.0f };
    const auto typedBefore = host.pixels (typedText, 30);
    xkeyboard::tap ("a", true);
    xkeyboard::type ("Square Test");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host.pixels (typedText, 30) != typedBefore; }, 15000));
    pumpMessagesFor (500);
    host.saveWindow ("hosted-table-editor-save-form");

    const auto before = xaccess::mappedDescendants (xaccess::rootWindow());
    host.click (at::formSave);
    ASSERT_NE (hostedui::awaitFocusedDialogue (before, 10000).id, 0ul) << "the save dialogue opens";
    xkeyboard::tap ("Return");

    const auto file = varnek::getTableFolder().getChildFile ("User").getChildFile ("Square Test.vkwv");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return file.existsAsFile(); }, 10000)) << file.getFullPathName();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return hostedui::newTopLevelWindow (before).id == 0; }, 10000)) << "the dialogue closes";
    pumpMessagesFor (500);

    // "Init" from the table browser: a sine again.
    const auto firstRow = at::listTopLeft + juce::Point<float> (60.0f, 0.5f * at::listRowHeight);
    const auto secondRow = at::listTopLeft + juce::Point<float> (60.0f, 1.5f * at::listRowHeight);
    ASSERT_TRUE (host.clickAndSee (at::tableName, firstRow)) << "the browser opens";
    ASSERT_TRUE (host.clickAndSee (at::initButton, firstRow)) << "and closes on Init";
    const auto init = host.renderNote();
    EXPECT_LT (host.harmonicDb (init, 3), -40.0);

    // "Square Test" chosen in the browser sounds as the stamp did. The list holds
    // "Init" (selected, as the table shown) and then "Square Test".
    ASSERT_TRUE (host.clickAndSee (at::tableName, firstRow)) << "the browser opens again";
    host.saveWindow ("hosted-table-editor-browser");
    EXPECT_TRUE (host.clickAndSee (secondRow, at::tableName, 40)) << "the name shown changes";
    const auto loaded = host.renderNote();
    EXPECT_EQ (loaded, stamped);
    host.saveWindow ("hosted-table-editor-loaded");
}
