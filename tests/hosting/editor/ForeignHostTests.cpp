#include "ForeignHostWindow.h"
#include "HostedPluginWindow.h"
#include "Lv2Driver.h"
#include "XDisplayAccess.h"
#include "XKeyboard.h"

#include <gtest/gtest.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <thread>

// The LV2 editor as a Linux host shows it: the instance driven through lilv, its UI
// loaded from the bundle and embedded into a window the host made itself (not one of
// JUCE's), the host's loop calling the UI's idle function. The host window keeps the
// keyboard focus as a toolkit window does, so what the editor receives it must take
// itself, as it must inside jalv and Ardour.
namespace
{
using tvxlv2::Lv2Instance;

constexpr const char* filterFreq = TVX_LV2_URI ":FilterFreq";

class Lv2ForeignEditor
{
public:
    Lv2ForeignEditor (Lv2Instance& dspIn, foreignhost::HostWindow& hostIn)
        : dsp (dspIn), host (hostIn)
    {
        auto* uis = lilv_plugin_get_uis (dsp.getPlugin());
        if (uis == nullptr || lilv_uis_size (uis) == 0)
            return;

        const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
        auto* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
        auto* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
        const std::string uiUri = lilv_node_as_uri (lilv_ui_get_uri (ui));
        library = dlopen (binary, RTLD_NOW | RTLD_LOCAL);
        lilv_free (binary);

        auto* entry = library != nullptr ? (LV2UI_DescriptorFunction) dlsym (library, "lv2ui_descriptor") : nullptr;
        for (uint32_t i = 0; entry != nullptr && (descriptor = entry (i)) != nullptr; ++i)
            if (uiUri == descriptor->URI)
                break;

        if (descriptor != nullptr)
        {
            resizeFeatureData = { this, [] (LV2UI_Feature_Handle self, int w, int h)
            {
                auto& editor = *static_cast<Lv2ForeignEditor*> (self);
                editor.requested = { w, h };
                return 0;
            } };

            const LV2_Feature map { LV2_URID__map, &dsp.getUrids().feature };
            const LV2_Feature parent { LV2_UI__parent, (void*) host.embeddingArea() };
            const LV2_Feature access { LV2_INSTANCE_ACCESS_URI, dsp.handle() };
            const LV2_Feature resize { LV2_UI__resize, &resizeFeatureData };
            const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
            const LV2_Feature* features[] = { &map, &parent, &access, &resize, &idleFeature, nullptr };

            handle = descriptor->instantiate (descriptor, TVX_LV2_URI, bundle, [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                                              this, &widget, features);
            if (handle != nullptr && descriptor->extension_data != nullptr)
                idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        }
        lilv_free (bundle);
        lilv_uis_free (uis);
    }

    ~Lv2ForeignEditor()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
        if (library != nullptr)
            dlclose (library);
    }

    bool isValid() const { return handle != nullptr && idleInterface != nullptr && widget != nullptr; }

    // The plug-in's own window inside the host's area.
    unsigned long window() const { return (unsigned long) widget; }

    // The host's loop for a while: its own events, the UI's idle call, and the
    // instance's blocks, whose patch:Set messages are kept; until the condition
    // holds or the time is up.
    template <typename Condition>
    bool runUntil (Condition condition, int timeoutMs = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (! condition())
        {
            if (std::chrono::steady_clock::now() >= end)
                return condition();
            host.pump();
            idleInterface->idle (handle);
            for (const auto& [uri, value] : dsp.run (false))
                reported[uri] = value;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return true;
    }

    void runFor (int ms) { runUntil ([] { return false; }, ms); }

    xaccess::WindowBox box() const
    {
        for (const auto& w : xaccess::mappedDescendants (host.embeddingArea()))
            if (w.id == window())
                return w;
        return {};
    }

    // Design pixels of the whole editor (header included) in the plug-in's window.
    juce::Point<int> scaled (juce::Point<float> design) const
    {
        const float s = (float) box().width / hostedui::designWidth;
        return { juce::roundToInt (design.x * s), juce::roundToInt (design.y * s) };
    }

    bool painted()
    {
        const auto w = box();
        if (w.width < 100)
            return false;
        const auto row = xaccess::pixels (w.id, 0, w.height / 2, w.width, 1);
        return std::count_if (row.begin(), row.end(), [&] (auto p) { return p != row.front(); }) > 50;
    }

    void click (juce::Point<float> design)
    {
        const auto p = scaled (design);
        xaccess::click (window(), p.x, p.y);
        runFor (450);
    }

    void save (const juce::String& name) const
    {
        const auto w = box();
        hostedui::savePixelsAsPng (xaccess::pixels (w.id, 0, 0, w.width, w.height), w.width, w.height, name);
    }

    std::map<std::string, float> reported;
    juce::Point<int> requested;

private:
    Lv2Instance& dsp;
    foreignhost::HostWindow& host;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    LV2UI_Resize resizeFeatureData {};
    const LV2UI_Idle_Interface* idleInterface = nullptr;
};

class ForeignHostLv2 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        xaccess::installTolerantErrorHandler();
        hostedui::installDataArchive (juce::File (TVX_DATA_ARCHIVE_FILE));
        hostedui::installFactoryInitPatch (juce::File (TVX_INIT_PATCH_FILE));
        dsp = std::make_unique<Lv2Instance>();
        ASSERT_TRUE (dsp->isValid());
        host = std::make_unique<foreignhost::HostWindow> (1560, 787);
        ASSERT_TRUE (host->isValid());
        editor = std::make_unique<Lv2ForeignEditor> (*dsp, *host);
        ASSERT_TRUE (editor->isValid());
        ASSERT_TRUE (editor->runUntil ([&] { return editor->painted(); })) << "the editor shows in the host's window";
    }

    void TearDown() override
    {
        editor.reset();
        host.reset();
        dsp.reset();
    }

    std::unique_ptr<Lv2Instance> dsp;
    std::unique_ptr<foreignhost::HostWindow> host;
    std::unique_ptr<Lv2ForeignEditor> editor;
};
}

// A click on the cutoff knob shows its value tip; a click on the tip opens its edit
// field; what is typed there, with Return, sets the cutoff, which the host hears.
TEST_F (ForeignHostLv2, TextTypedIntoAValueTipSetsTheValue)
{
    host->takeFocus();
    editor->runFor (200);

    // The knob's press shows the tip. The host then takes the keyboard back, as
    // jalv's toolkit does after a click in the plug-in's window.
    const juce::Point<float> knob (1329.0f, 73.0f + 391.0f), tip (1362.0f + 64.0f, 73.0f + 447.0f + 25.0f);
    editor->click (knob);
    host->takeFocus();
    editor->runFor (100);
    editor->click (tip);
    editor->save ("foreign-lv2-tip-open");
    EXPECT_TRUE (editor->runUntil ([&] { return host->pluginHasFocus(); }, 5000)) << "the clicked field takes the keyboard";

    xkeyboard::tap ("a", true);
    xkeyboard::type ("440");
    xkeyboard::tap ("Return");
    EXPECT_TRUE (editor->runUntil ([&]
    {
        const auto found = editor->reported.find (filterFreq);
        return found != editor->reported.end() && std::abs (found->second - 440.0f) < 5.0f;
    })) << "the host hears the value typed";
    editor->save ("foreign-lv2-tip-typed");
}
