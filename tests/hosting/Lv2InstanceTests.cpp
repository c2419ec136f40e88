#include "PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "Lv2Driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using tvxlv2::blockSize;
using tvxlv2::sampleRate;
using tvxlv2::Lv2Instance;

// The threads of this process, by id, with the name each carries.
std::map<int, std::string> processThreads()
{
    std::map<int, std::string> threads;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        threads[task.getFileName().getIntValue()] = task.getChildFile ("comm").loadFileAsString().trim().toStdString();
    return threads;
}

struct ThreadUse
{
    double cpuSeconds = 0.0;
    long wakeUps = 0;
};

// A thread's time on a core (from the scheduler's own count, in nanoseconds) and its
// voluntary context switches: each is a sleep that ends in a wake-up. Switches forced
// on it (preemptions) count how busy the machine is, not what the thread asks for.
ThreadUse useOf (int tid)
{
    ThreadUse use;
    const auto task = juce::File ("/proc/self/task").getChildFile (juce::String (tid));
    use.cpuSeconds = task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue() * 1.0e-9;
    juce::StringArray lines;
    lines.addLines (task.getChildFile ("status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("voluntary_ctxt_switches"))
            use.wakeUps += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return use;
}

struct IdleCost
{
    std::string name;
    double coreShare;
    double wakeUpsPerSecond;
};

// Each thread that appeared since `before`, measured over `seconds` of doing nothing:
// its share of a core and its wake-ups a second. The share is the least of three
// equal windows: on a busy machine the scheduler counts more time for the same few
// wake-ups (cold caches, contended cores), and the quietest window is the one that
// shows what the thread itself asks for. The wake-ups are counted over the whole time.
std::vector<IdleCost> idleCostOfNewThreads (const std::map<int, std::string>& before, double seconds)
{
    constexpr int windows = 3;
    std::map<int, std::vector<ThreadUse>> samples;
    std::map<int, std::string> names;
    for (const auto& [tid, name] : processThreads())
        if (before.count (tid) == 0)
        {
            samples[tid].push_back (useOf (tid));
            names[tid] = name;
        }

    for (int w = 0; w < windows; ++w)
    {
        std::this_thread::sleep_for (std::chrono::duration<double> (seconds / windows));
        for (auto& [tid, taken] : samples)
            taken.push_back (useOf (tid));
    }

    std::vector<IdleCost> costs;
    for (const auto& [tid, taken] : samples)
    {
        double leastShare = 1.0e9;
        for (size_t i = 1; i < taken.size(); ++i)
            leastShare = std::min (leastShare, (taken[i].cpuSeconds - taken[i - 1].cpuSeconds) * windows / seconds);
        costs.push_back ({ names[tid], leastShare, (double) (taken.back().wakeUps - taken.front().wakeUps) / seconds });
    }
    return costs;
}

// At most a percent of a core on every thread the plug-in owns, and wake-ups of the
// few timers that look round now and then, far below the thousand a second of a
// thread that polls every millisecond.
void expectRestingThreads (const std::vector<IdleCost>& costs, const char* format)
{
    EXPECT_FALSE (costs.empty()) << format << ": the plug-in runs a message thread of its own";
    for (const auto& cost : costs)
    {
        std::cout << format << " thread \"" << cost.name << "\": " << cost.coreShare * 100.0 << " % of a core, "
                  << cost.wakeUpsPerSecond << " wake-ups a second" << std::endl;
        EXPECT_LT (cost.coreShare, 0.01) << format << " thread \"" << cost.name << "\"";
        EXPECT_LT (cost.wakeUpsPerSecond, 250.0) << format << " thread \"" << cost.name << "\"";
    }
}
}

// A host asks a new instance for its values with patch:Get (jalv does at start) and
// shows, automates and saves what comes back. The instance reports every parameter
// with the first block it runs, at the values it plays: the startup patch's, the
// same the VST3 build shows, not the defaults the bundle's data publishes.
TEST (Lv2Instance, ANewInstanceReportsTheValuesItPlays)
{
    Lv2Instance lv2;
    ASSERT_TRUE (lv2.isValid());

    const auto reported = lv2.run (true);
    EXPECT_EQ ((int) reported.size(), lv2.publishedParameters()) << "every published parameter";
    EXPECT_TRUE (lv2.run (false).empty()) << "reported once, not with every block";

    auto vst3 = tvxhost::loadPlugin (tvxhost::Format::vst3, TVX_DEFAULT_VST3, sampleRate, blockSize);
    ASSERT_NE (vst3.instance, nullptr) << vst3.error;

    std::map<std::string, juce::AudioProcessorParameter*> byName;
    for (auto* p : vst3.instance->getParameters())
        byName[p->getName (256).toStdString()] = p;

    int compared = 0;
    for (const auto& [uri, real] : reported)
    {
        const auto name = lv2.labelOf (uri);
        const auto found = byName.find (name);
        ASSERT_NE (found, byName.end()) << uri << " (\"" << name << "\") is a VST3 parameter too";
        auto* p = found->second;

        // A number the VST3 build shows is the real value, as is one of a pair it
        // shows ("100/  0"); a list entry or a switch is its position, which
        // the LV2 range counts from its first entry.
        const auto text = p->getCurrentValueAsText().trim();
        const bool plainNumber = text.containsOnly ("-0123456789.") && text.containsAnyOf ("0123456789");
        const bool listEntry = ! plainNumber && p->getNumSteps() < 1000;
        if (listEntry)
            EXPECT_NEAR (real, std::round (p->getValue() * (float) (p->getNumSteps() - 1)), 1.0e-3)
                << name << ": VST3 shows " << text;
        else
        {
            juce::StringArray shown;
            shown.addTokens (text, "/", "");
            const bool matches = std::any_of (shown.begin(), shown.end(), [&] (const juce::String& part)
            {
                const float number = part.trim().getFloatValue();
                return std::abs (real - number) <= std::max (0.01f, std::abs (number) * 0.005f);
            });
            EXPECT_TRUE (matches) << name << ": LV2 reports " << real << ", VST3 shows " << text;
        }
        ++compared;
    }
    EXPECT_EQ (compared, 182) << "the host's 182 parameters";

    // The startup patch, not the published defaults: the filter open, the drive at 60 %.
    const auto filter = std::find_if (reported.begin(), reported.end(), [&] (const auto& r) { return lv2.labelOf (r.first) == "Filter Freq"; });
    ASSERT_NE (filter, reported.end());
    EXPECT_NEAR (filter->second, 16000.0f, 1.0f);
}

// With nothing playing and no editor open, a loaded instance costs nothing on the
// threads it starts. JUCE's own plug-in message thread used to look for work every
// millisecond: about a thousand wake-ups a second, a tenth of a core per instance.
TEST (Lv2Instance, AnIdleInstanceWithoutEditorRestsOnEveryThreadItOwns)
{
    const auto before = processThreads();
    {
        auto lv2 = std::make_shared<Lv2Instance>();
        ASSERT_TRUE (lv2->isValid());
        for (int block = 0; block < 200; ++block) // a second of silence: every tail is done
            lv2->run (block == 0);
        std::this_thread::sleep_for (std::chrono::milliseconds (500)); // past start-up work
        expectRestingThreads (idleCostOfNewThreads (before, 3.0), "LV2");
    }

    const auto beforeVst3 = processThreads();
    auto vst3 = tvxhost::loadPlugin (tvxhost::Format::vst3, TVX_DEFAULT_VST3, sampleRate, blockSize);
    ASSERT_NE (vst3.instance, nullptr) << vst3.error;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 200; ++block)
        vst3.instance->processBlock (buffer, midi);
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    expectRestingThreads (idleCostOfNewThreads (beforeVst3, 3.0), "VST3");
}

// Hosts show the author's address from the bundle's data (lv2info, a host's plug-in
// list). Written without its scheme it was a path inside the bundle:
// file:///.../Tarnovex3.lv2/support@varnek.dev.
TEST (Lv2Bundle, TheAuthorsAddressIsAMailbox)
{
    auto* world = lilv_world_new();
    const auto bundle = juce::File (TVX_DEFAULT_LV2).getFullPathName() + "/";
    auto* bundleUri = lilv_new_file_uri (world, nullptr, bundle.toRawUTF8());
    lilv_world_load_bundle (world, bundleUri);
    auto* pluginUri = lilv_new_uri (world, TVX_LV2_URI);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
    ASSERT_NE (plugin, nullptr);

    auto* email = lilv_plugin_get_author_email (plugin);
    ASSERT_NE (email, nullptr);
    EXPECT_TRUE (lilv_node_is_uri (email));
    EXPECT_STREQ (lilv_node_as_uri (email), "mailto:support@varnek.dev");

    lilv_node_free (email);
    lilv_node_free (pluginUri);
    lilv_node_free (bundleUri);
    lilv_world_free (world);
}
