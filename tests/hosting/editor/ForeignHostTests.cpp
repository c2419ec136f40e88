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

// Every kind of text field, each opened as a user opens it: the clicks before it (each
// followed, as in jalv, by the host's toolkit taking the keyboard back), a click on the
// field itself, the text typed over whatever it held, Return where Return commits, and
// what the typing must have done.
namespace
{
    enum class Outcome { cutoffSet, patchListFiltered, fieldShowsText };

    struct TextFieldCase
    {
        const char* name;
        std::vector<juce::Point<float>> opening; // design pixels of the whole editor
        juce::Point<float> field;
        juce::Rectangle<float> shows;            // where the typing must change the pixels
        const char* text;
        bool pressReturn;
        Outcome outcome;
    };

    // Design pixels of the whole 2600 x 1313 editor: the cutoff knob and the value tip
    // its press shows; the browser's search box and patch list; the save form's name,
    // author and notes fields over the library.
    const TextFieldCase textFieldCases[] = {
        { "ValueTip", { { 1329.0f, 464.0f } }, { 1426.0f, 545.0f }, {}, "440", true, Outcome::cutoffSet },
        { "BrowserSearch", { { 879.0f, 36.0f } }, { 2130.0f, 398.0f }, { 1890.0f, 433.0f, 560.0f, 180.0f },
          "Bass", true, Outcome::patchListFiltered },
        { "SaveFormName", { { 1747.0f, 36.0f } }, { 2053.0f, 538.0f }, { 1896.0f, 506.0f, 315.0f, 64.0f },
          "Typed Name", false, Outcome::fieldShowsText },
        { "SaveFormAuthor", { { 1747.0f, 36.0f } }, { 2373.0f, 538.0f }, { 2216.0f, 506.0f, 315.0f, 64.0f },
          "Typed Author", false, Outcome::fieldShowsText },
        { "SaveFormNotes", { { 1747.0f, 36.0f } }, { 2210.0f, 690.0f }, { 1896.0f, 640.0f, 630.0f, 120.0f },
          "Typed notes", false, Outcome::fieldShowsText },
    };

    class ForeignHostLv2TextField : public ForeignHostLv2,
                                    public ::testing::WithParamInterface<TextFieldCase>
    {
    protected:
        std::vector<std::uint32_t> read (juce::Rectangle<float> design)
        {
            const auto topLeft = editor->scaled (design.getTopLeft()), bottomRight = editor->scaled (design.getBottomRight());
            return xaccess::pixels (editor->window(), topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
        }

        static int differingPixels (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
        {
            if (a.size() != b.size())
                return (int) std::max (a.size(), b.size());
            int n = 0;
            for (size_t i = 0; i < a.size(); ++i)
                n += a[i] != b[i] ? 1 : 0;
            return n;
        }
    };
}

TEST_P (ForeignHostLv2TextField, TypedTextReachesTheField)
{
    const auto& c = GetParam();
    host->takeFocus();
    editor->runFor (200);

    for (const auto& p : c.opening)
    {
        editor->click (p);
        host->takeFocus();
        editor->runFor (300);
    }

    const auto before = c.shows.isEmpty() ? std::vector<std::uint32_t>() : read (c.shows);
    editor->click (c.field);
    editor->save (juce::String ("foreign-lv2-") + c.name + "-open");
    EXPECT_TRUE (editor->runUntil ([&] { return host->pluginHasFocus(); }, 5000)) << "the clicked field takes the keyboard";

    xkeyboard::tap ("a", true);
    xkeyboard::type (c.text);
    if (c.pressReturn)
        xkeyboard::tap ("Return");

    switch (c.outcome)
    {
        case Outcome::cutoffSet:
            EXPECT_TRUE (editor->runUntil ([&]
            {
                const auto found = editor->reported.find (filterFreq);
                return found != editor->reported.end() && std::abs (found->second - 440.0f) < 5.0f;
            })) << "the host hears the value typed";
            break;

        case Outcome::patchListFiltered:
        case Outcome::fieldShowsText:
            // A caret's blink changes a few dozen pixels; a word, or a list losing rows,
            // changes hundreds.
            EXPECT_TRUE (editor->runUntil ([&] { return differingPixels (read (c.shows), before) > 150; }, 15000))
                << (c.outcome == Outcome::patchListFiltered ? "the patch list follows the search" : "the typed text shows in the field");
            break;
    }
    editor->runFor (300);
    editor->save (juce::String ("foreign-lv2-") + c.name + "-typed");
}

INSTANTIATE_TEST_SUITE_P (Fields, ForeignHostLv2TextField, ::testing::ValuesIn (textFieldCases),
                          [] (const auto& info) { return std::string (info.param.name); });
