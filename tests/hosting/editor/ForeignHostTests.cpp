#include "ForeignHostWindow.h"
#include "ForeignVst3Editor.h"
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
#include <map>
#include <optional>
#include <thread>

// The editor as a Linux host shows it, in both formats: embedded into a window the
// host made itself (not one of JUCE's), the host's loop serving the plug-in. The LV2
// instance is driven through lilv, its UI loaded from the bundle, the host calling the
// UI's idle function; the VST3's view is attached as an X11 embed window, the host's
// run loop serving its file descriptors. The host window keeps the keyboard focus as a
// toolkit window does, so what the editor receives it must take itself, as it must
// inside jalv and Ardour.
namespace
{
using hostedui::differingPixels;
using tvxlv2::Lv2Instance;

constexpr const char* filterFreq = TVX_LV2_URI ":FilterFreq";

// What the test does with either format's editor in the host's window.
class ForeignEditor
{
public:
    explicit ForeignEditor (foreignhost::HostWindow& hostIn) : host (hostIn) {}
    virtual ~ForeignEditor() = default;

    virtual bool isValid() const = 0;

    // Whether the cutoff the host sees is the frequency.
    virtual bool cutoffIs (float hz) const = 0;

    // The plug-in's own window inside the host's area.
    virtual unsigned long window() const = 0;

    // The host's area takes this size, the plug-in's window with it, as jalv (through
    // suil) and Ardour size them while their user drags the window.
    virtual void resizeArea (int width, int height) { host.resizeArea (width, height, window()); }

    // The host's loop for a while: its own events and the plug-in's, until the
    // condition holds or the time is up.
    template <typename Condition>
    bool runUntil (Condition condition, int timeoutMs = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (! condition())
        {
            if (std::chrono::steady_clock::now() >= end)
                return condition();
            host.pump();
            idle();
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
        const auto b = box();
        const auto c = hostedui::fittedContent (b.width, b.height);
        const float s = (float) c.getWidth() / hostedui::designWidth;
        return { c.getX() + juce::roundToInt (design.x * s), c.getY() + juce::roundToInt (design.y * s) };
    }

    std::uint32_t pixelAt (int x, int y) const
    {
        const auto p = xaccess::pixels (window(), x, y, 1, 1);
        return p.empty() ? 0xdeadbeefu : p.front();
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

    std::vector<std::uint32_t> read (juce::Rectangle<float> design)
    {
        const auto topLeft = scaled (design.getTopLeft()), bottomRight = scaled (design.getBottomRight());
        return xaccess::pixels (window(), topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
    }

    // Where most changed since `before` (read of `area`), leaving out the pixels
    // inside `leftOut`: the middle of the 20 x 20 design-pixel cells where many
    // pixels changed, a tip that opened (a repaint elsewhere may change a few pixels
    // of a neighbour too). Nothing when too little changed for a tip.
    std::optional<juce::Point<float>> whereMostChanged (juce::Rectangle<float> area, const std::vector<std::uint32_t>& before,
                                                        juce::Rectangle<float> leftOut)
    {
        const auto now = read (area);
        const auto topLeft = scaled (area.getTopLeft());
        const int width = scaled (area.getBottomRight()).x - topLeft.x;
        if (width <= 0 || now.size() != before.size())
            return std::nullopt;

        const float s = (float) hostedui::fittedContent (box().width, box().height).getWidth() / hostedui::designWidth;
        constexpr float cell = 20.0f;
        std::map<std::pair<int, int>, int> changed;
        for (size_t i = 0; i < now.size(); ++i)
        {
            if (now[i] == before[i])
                continue;
            const juce::Point<float> offset ((float) ((int) i % width) / s, (float) ((int) i / width) / s);
            if (! leftOut.contains (area.getPosition() + offset))
                ++changed[{ (int) (offset.x / cell), (int) (offset.y / cell) }];
        }

        const auto most = std::max_element (changed.begin(), changed.end(),
                                            [] (const auto& a, const auto& b) { return a.second < b.second; });
        if (most == changed.end() || most->second < 40)
            return std::nullopt;

        // The tip's cells: those where a good part of the most changed.
        juce::Rectangle<float> tip;
        for (const auto& [at, count] : changed)
            if (count * 4 >= most->second)
            {
                const juce::Rectangle<float> r ((float) at.first * cell, (float) at.second * cell, cell, cell);
                tip = tip.isEmpty() ? r : tip.getUnion (r);
            }
        return area.getPosition() + tip.getCentre();
    }

    void save (const juce::String& name) const
    {
        const auto w = box();
        hostedui::savePixelsAsPng (xaccess::pixels (w.id, 0, 0, w.width, w.height), w.width, w.height, name);
    }

protected:
    // One turn of the host's loop for the plug-in.
    virtual void idle() = 0;

    foreignhost::HostWindow& host;
};

class Lv2ForeignEditor : public ForeignEditor
{
public:
    Lv2ForeignEditor (Lv2Instance& dspIn, foreignhost::HostWindow& hostIn)
        : ForeignEditor (hostIn), dsp (dspIn)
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
                static_cast<Lv2ForeignEditor*> (self)->requests.push_back ({ w, h });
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

    bool isValid() const override { return handle != nullptr && idleInterface != nullptr && widget != nullptr; }

    bool cutoffIs (float hz) const override
    {
        const auto found = reported.find (filterFreq);
        return found != reported.end() && std::abs (found->second - hz) < 5.0f;
    }

    unsigned long window() const override { return (unsigned long) widget; }

    // The values the instance's patch:Set messages reported, and the sizes the UI
    // asked the host for (ui:resize).
    std::map<std::string, float> reported;
    std::vector<juce::Point<int>> requests;

private:
    // The UI's idle call and the instance's blocks, whose patch:Set messages are kept.
    void idle() override
    {
        idleInterface->idle (handle);
        for (const auto& [uri, value] : dsp.run (false))
            reported[uri] = value;
    }

    Lv2Instance& dsp;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    LV2UI_Resize resizeFeatureData {};
    const LV2UI_Idle_Interface* idleInterface = nullptr;
};

class Vst3ForeignEditor : public ForeignEditor
{
public:
    Vst3ForeignEditor (foreignhost::HostWindow& hostIn, int width, int height)
        : ForeignEditor (hostIn), view (TVX_DEFAULT_VST3, hostIn.embeddingArea(), width, height)
    {
    }

    bool isValid() const override { return view.isValid(); }

    bool cutoffIs (float hz) const override
    {
        // "440 Hz", or "1.2 kHz" above a thousand.
        const juce::String text (view.parameterText ("Filter Freq"));
        const auto value = text.getFloatValue() * (text.containsIgnoreCase ("kHz") ? 1000.0f : 1.0f);
        return text.isNotEmpty() && std::abs (value - hz) < 5.0f;
    }

    // The largest window below the host's area: the plug-in's own.
    unsigned long window() const override
    {
        xaccess::WindowBox largest;
        for (const auto& w : xaccess::mappedDescendants (host.embeddingArea()))
            if (w.width * w.height > largest.width * largest.height)
                largest = w;
        return largest.id;
    }

    void resizeArea (int width, int height) override
    {
        ForeignEditor::resizeArea (width, height);
        view.resize (width, height);
    }

private:
    void idle() override { view.idle(); }

    foreignvst3::Editor view;
};

enum class Format { vst3, lv2 };

// Either format's editor in a host window of the editor's 1560 x 787.
class ForeignHost
{
public:
    explicit ForeignHost (Format format)
    {
        xaccess::installTolerantErrorHandler();
        hostedui::installDataArchive (juce::File (TVX_DATA_ARCHIVE_FILE));
        hostedui::installFactoryInitPatch (juce::File (TVX_INIT_PATCH_FILE));
        host = std::make_unique<foreignhost::HostWindow> (width, height);
        if (format == Format::lv2)
        {
            dsp = std::make_unique<Lv2Instance>();
            if (dsp->isValid() && host->isValid())
                editor = std::make_unique<Lv2ForeignEditor> (*dsp, *host);
        }
        else if (host->isValid())
        {
            editor = std::make_unique<Vst3ForeignEditor> (*host, width, height);
        }
    }

    ~ForeignHost()
    {
        editor.reset();
        host.reset();
        dsp.reset();
    }

    bool isValid() const { return editor != nullptr && editor->isValid(); }

    static constexpr int width = 1560, height = 787;
    std::unique_ptr<Lv2Instance> dsp;
    std::unique_ptr<foreignhost::HostWindow> host;
    std::unique_ptr<ForeignEditor> editor;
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
        juce::Point<float> field;                // empty: the field opens on the last opening click, found where it shows
        juce::Rectangle<float> shows;            // where the typing must change the pixels
        const char* text;
        bool pressReturn;
        Outcome outcome;
    };

    // Design pixels of the whole 2600 x 1313 editor: the cutoff knob, whose press shows
    // its value tip (where the tip covers no neighbouring control, so it is looked for
    // around the knob); the browser's search box and patch list; the save form's name,
    // author and notes fields over the library.
    const TextFieldCase textFieldCases[] = {
        { "ValueTip", { { 1329.0f, 464.0f } }, {}, {}, "440", true, Outcome::cutoffSet },
        { "BrowserSearch", { { 879.0f, 36.0f } }, { 2130.0f, 398.0f }, { 1890.0f, 433.0f, 560.0f, 180.0f },
          "Bass", true, Outcome::patchListFiltered },
        { "SaveFormName", { { 1747.0f, 36.0f } }, { 2053.0f, 538.0f }, { 1896.0f, 506.0f, 315.0f, 64.0f },
          "Typed Name", false, Outcome::fieldShowsText },
        { "SaveFormAuthor", { { 1747.0f, 36.0f } }, { 2373.0f, 538.0f }, { 2216.0f, 506.0f, 315.0f, 64.0f },
          "Typed Author", false, Outcome::fieldShowsText },
        { "SaveFormNotes", { { 1747.0f, 36.0f } }, { 2210.0f, 690.0f }, { 1896.0f, 640.0f, 630.0f, 120.0f },
          "Typed notes", false, Outcome::fieldShowsText },
    };

    class ForeignHostTextField : public ::testing::TestWithParam<std::tuple<Format, TextFieldCase>> {};
}

TEST_P (ForeignHostTextField, TypedTextReachesTheField)
{
    const auto [format, c] = GetParam();
    const juce::String snapshot = juce::String ("foreign-") + (format == Format::lv2 ? "lv2-" : "vst3-") + c.name;
    ForeignHost foreign (format);
    ASSERT_TRUE (foreign.isValid());
    auto& editor = foreign.editor;
    auto& host = foreign.host;
    ASSERT_TRUE (editor->runUntil ([&] { return editor->painted(); })) << "the editor shows in the host's window";

    host->takeFocus();
    editor->runFor (200);

    // Around the last opening click, the area a field it opens (a value tip) may take;
    // the control clicked is left out, since a press may light it.
    const auto opener = c.opening.back();
    const juce::Rectangle<float> around (opener.x - 300.0f, opener.y - 200.0f, 600.0f, 400.0f);
    const auto control = juce::Rectangle<float> (80.0f, 80.0f).withCentre (opener);
    std::vector<std::uint32_t> withoutField;

    for (const auto& p : c.opening)
    {
        if (c.field.isOrigin())
            withoutField = editor->read (around);
        editor->click (p);
        host->takeFocus();
        editor->runFor (300);
    }

    auto field = c.field;
    if (field.isOrigin())
    {
        std::optional<juce::Point<float>> found;
        ASSERT_TRUE (editor->runUntil ([&] { return (found = editor->whereMostChanged (around, withoutField, control)).has_value(); }, 5000))
            << "the field opens near the control clicked";
        field = *found;
    }

    const auto before = c.shows.isEmpty() ? std::vector<std::uint32_t>() : editor->read (c.shows);
    editor->click (field);
    editor->save (snapshot + "-open");
    EXPECT_TRUE (editor->runUntil ([&] { return host->pluginHasFocus(); }, 5000)) << "the clicked field takes the keyboard";

    xkeyboard::tap ("a", true);
    xkeyboard::type (c.text);
    if (c.pressReturn)
        xkeyboard::tap ("Return");

    switch (c.outcome)
    {
        case Outcome::cutoffSet:
            EXPECT_TRUE (editor->runUntil ([&] { return editor->cutoffIs (440.0f); })) << "the host hears the value typed";
            break;

        case Outcome::patchListFiltered:
        case Outcome::fieldShowsText:
            // A caret's blink changes a few dozen pixels; a word, or a list losing rows,
            // changes hundreds.
            EXPECT_TRUE (editor->runUntil ([&] { return differingPixels (editor->read (c.shows), before) > 150; }, 15000))
                << (c.outcome == Outcome::patchListFiltered ? "the patch list follows the search" : "the typed text shows in the field");
            break;
    }
    editor->runFor (300);
    editor->save (snapshot + "-typed");
}

INSTANTIATE_TEST_SUITE_P (Fields, ForeignHostTextField,
                          ::testing::Combine (::testing::Values (Format::vst3, Format::lv2), ::testing::ValuesIn (textFieldCases)),
                          [] (const auto& info)
                          {
                              return std::string (std::get<1> (info.param).name)
                                   + (std::get<0> (info.param) == Format::lv2 ? "_LV2" : "_VST3");
                          });

// Areas of any shape a host gives the editor's window, as jalv (through suil) and
// Ardour do while their user drags the window, Ardour's VST3 view unasked: the editor
// fills the area, asks the host for nothing, and shows the whole instrument at the
// largest size at its aspect ratio inside it, centred on its own background (JUCE's
// wrapper painted the rest black, and the VST3 editor, scaled to the width alone, was
// cut off below a wide area).
namespace
{
    struct HostAreaCase
    {
        const char* name;
        int areaWidth, areaHeight;
    };

    // Within the limits of the 2800 x 1600 virtual display.
    const HostAreaCase hostAreaCases[] = {
        { "Wide2000x966", 2000, 966 },
        { "Tall1862x1066", 1862, 1066 },
        { "NearTheRatio1320x666", 1320, 666 },
        { "Square700x700", 700, 700 },
        { "AtTheRatio1300x656", 1300, 656 },
    };

    class ForeignHostArea : public ::testing::TestWithParam<std::tuple<Format, HostAreaCase>> {};

    // The footer's learn button ("CC") in design pixels: it shows many colours.
    const juce::Rectangle<float> learnButton (2405.0f, 1278.0f, 70.0f, 30.0f);
}

TEST_P (ForeignHostArea, TheEditorFillsTheAreaAndShowsTheWholeInstrumentCentred)
{
    const auto [format, c] = GetParam();
    ForeignHost foreign (format);
    ASSERT_TRUE (foreign.isValid());
    auto& editor = *foreign.editor;
    ASSERT_TRUE (editor.runUntil ([&] { return editor.painted(); })) << "the editor shows in the host's window";
    auto* lv2 = dynamic_cast<Lv2ForeignEditor*> (&editor);
    if (lv2 != nullptr)
        lv2->requests.clear();

    editor.resizeArea (c.areaWidth, c.areaHeight);
    const auto fills = [&] { const auto b = editor.box(); return b.width == c.areaWidth && b.height == c.areaHeight; };
    ASSERT_TRUE (editor.runUntil ([&] { return fills() && editor.painted(); }))
        << "the plug-in's window is " << editor.box().width << " x " << editor.box().height;

    // The footer's button where the fitted instrument puts it: nothing is cut.
    const auto footerShows = [&]
    {
        const auto p = editor.read (learnButton);
        return std::count_if (p.begin(), p.end(), [&] (auto q) { return q != p.front(); }) > 20;
    };
    EXPECT_TRUE (editor.runUntil (footerShows)) << "the footer shows at the fitted size";

    // Beside or above and below the instrument, the editor's own background.
    const auto content = hostedui::fittedContent (c.areaWidth, c.areaHeight);
    const auto bg = hostedui::editorBackground;
    if (content.getX() >= 2)
        EXPECT_TRUE (editor.runUntil ([&] { return editor.pixelAt (content.getX() / 2, c.areaHeight / 2) == bg
                                                && editor.pixelAt (c.areaWidth - 1 - content.getX() / 2, c.areaHeight / 2) == bg; }))
            << std::hex << editor.pixelAt (content.getX() / 2, c.areaHeight / 2);
    if (content.getY() >= 2)
        EXPECT_TRUE (editor.runUntil ([&] { return editor.pixelAt (c.areaWidth / 2, content.getY() / 2) == bg
                                                && editor.pixelAt (c.areaWidth / 2, c.areaHeight - 1 - content.getY() / 2) == bg; }))
            << std::hex << editor.pixelAt (c.areaWidth / 2, content.getY() / 2);

    // The area stays as the host gave it; the editor asks for no other size (a loop
    // would ask within a few turns).
    editor.runFor (1500);
    EXPECT_TRUE (fills());
    if (lv2 != nullptr)
        EXPECT_TRUE (lv2->requests.empty()) << "the LV2 editor asked for " << lv2->requests.front().x << " x " << lv2->requests.front().y;
    editor.save (juce::String ("foreign-") + (format == Format::lv2 ? "lv2" : "vst3") + "-area-" + c.name);
}

INSTANTIATE_TEST_SUITE_P (Areas, ForeignHostArea,
                          ::testing::Combine (::testing::Values (Format::vst3, Format::lv2), ::testing::ValuesIn (hostAreaCases)),
                          [] (const auto& info)
                          {
                              return std::string (std::get<1> (info.param).name)
                                   + (std::get<0> (info.param) == Format::lv2 ? "_LV2" : "_VST3");
                          });
