/*
 * Loads a plug-in, puts its editor on the desktop, finds the plug-in's own X window beneath the
 * host's and turns design coordinates into pixels of that window. The order is load, openEditor,
 * then any reading; closeEditor or the destructor undoes it. No geometry is stored: the window is
 * looked up afresh for each question, so a resize between two calls is followed. Waits pump
 * messages rather than sleep, as the editor can only open and paint while the message loop runs.
 * The free functions install files, spot new windows and compare or save pixels.
 */
#include "HostedPluginWindow.h"

#include "MessagePump.h"

#include "VK_Shared_Lib/Files/DataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hostedui
{
void installDataArchive (const juce::File& built)
{
    const auto installed = varnek::getDataArchiveFile();
    installed.getParentDirectory().createDirectory();
    EXPECT_TRUE (built.copyFileTo (installed)) << built.getFullPathName();
}

void installFactoryInitPatch (const juce::File& source)
{
    const auto init = varnek::getFactoryPatchFolder().getChildFile ("Init.xml");
    init.getParentDirectory().createDirectory();
    EXPECT_TRUE (source.copyFileTo (init)) << source.getFullPathName();
}

// Compares by window id and keeps the largest area, so a dialogue wins over smaller windows opened
// with it; of equal sizes the first found stays.
xaccess::WindowBox newTopLevelWindow (const std::vector<xaccess::WindowBox>& before)
{
    xaccess::WindowBox found;
    for (const auto& w : xaccess::mappedDescendants (xaccess::rootWindow()))
    {
        const bool isNew = std::none_of (before.begin(), before.end(), [&] (const auto& b) { return b.id == w.id; });
        if (isNew && w.width * w.height > found.width * found.height)
            found = w;
    }
    return found;
}

xaccess::WindowBox awaitFocusedDialogue (const std::vector<xaccess::WindowBox>& before, int timeoutMs)
{
    xaccess::WindowBox dialogue;
    // The condition stores the box as it tests it, so dialogue holds the window that ended the
    // wait.
    if (! tvxtest::pumpMessagesUntil ([&] { dialogue = newTopLevelWindow (before); return dialogue.width > 200; }, timeoutMs))
        return {};

    tvxtest::pumpMessagesFor (500);
    xaccess::focus (dialogue.id);
    tvxtest::pumpMessagesFor (100);
    return dialogue;
}

// Reads of different sizes count as wholly different: 100 pixels against 64 give 100.
int differingPixels (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    if (a.size() != b.size())
        return (int) std::max (a.size(), b.size());
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

void savePixelsAsPng (const std::vector<std::uint32_t>& pixels, int width, int height, const juce::String& name)
{
    // A failed read comes as too few pixels and leaves no picture, without failing the test.
    if (width <= 0 || height <= 0 || pixels.size() != (size_t) (width * height))
        return;
    juce::Image image (juce::Image::RGB, width, height, false);
    // The pixels carry no alpha, so it is set to opaque here: 0x2b2929 becomes 0xff2b2929.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | pixels[(size_t) (y * width + x)])));
    const juce::File folder (TVX_SNAPSHOT_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

//==============================================================================
HostedPluginWindow::HostedPluginWindow()
{
    juce::Desktop::getInstance();
    // Under a bare virtual display the plug-in asks for atoms that do not exist;
    // Xlib's default handler would end the process.
    xaccess::installTolerantErrorHandler();
}

HostedPluginWindow::~HostedPluginWindow()
{
    closeEditor();
    // As a host's user would: the plug-in's image cache checks every two seconds
    // whether it is empty and only then stops its timer, which must not be running
    // when the plug-in's framework shuts down.
    tvxtest::pumpMessagesFor (2500);
    instance.reset();
}

bool HostedPluginWindow::load (tvxhost::Format format, const juce::String& location, double rate, int block)
{
    auto loaded = tvxhost::loadPlugin (format, location, rate, block);
    EXPECT_NE (loaded.instance, nullptr) << loaded.error;
    instance = std::move (loaded.instance);
    return instance != nullptr;
}

bool HostedPluginWindow::openEditor()
{
    if (instance == nullptr)
        return false;
    // Call closeEditor before opening again, as createEditorIfNeeded hands back an editor that is
    // still active.
    editor.reset (instance->createEditorIfNeeded());
    if (editor == nullptr)
        return false;

    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (0);
    editor->setVisible (true);
    // The host's window can show before the plug-in's window in it is mapped, so both are waited
    // for.
    return tvxtest::pumpMessagesUntil ([this] { return editor->isShowing() && pluginWindow().id != 0; });
}

void HostedPluginWindow::closeEditor()
{
    if (editor == nullptr)
        return;
    // The processor has to forget its active editor before that is deleted, so the instance must
    // still exist here.
    instance->editorBeingDeleted (editor.get());
    editor->removeFromDesktop();
    editor.reset();
}

xaccess::WindowBox HostedPluginWindow::pluginWindow() const
{
    xaccess::WindowBox found;
    if (editor == nullptr || editor->getPeer() == nullptr)
        return found;

    // A later match replaces an earlier one, which gives the innermost window as long as parents
    // are listed before their children. An editor 1300 wide accepts 1299 to 1301.
    for (const auto& w : xaccess::mappedDescendants ((unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle()))
        if (std::abs (w.width - editor->getWidth()) <= 1 && std::abs (w.height - editor->getHeight()) <= 1)
            found = w;
    return found;
}

juce::Rectangle<int> HostedPluginWindow::content() const
{
    const auto window = pluginWindow();
    return fittedContent (window.width, window.height);
}

// Fits the width first, then the height, then applies the display's limits. A 1300 x 700 window on
// a 1920 x 1080 user area gives 1300 x 656 at (0, 22). A window of size 0 there gives 520 x 262 at
// the origin, not an empty rectangle.
juce::Rectangle<int> fittedContent (int windowWidth, int windowHeight)
{
    struct { int width, height; } window { windowWidth, windowHeight };
    const auto heightFor = [] (int w) { return (int) ((juce::int64) w * 1313 / 2600); };

    int w = window.width;
    if (heightFor (w) > window.height)
    {
        w = (int) ((juce::int64) window.height * 2600 / 1313);
        // Truncated heights let a slightly wider content fit: for a 1300 x 400 window the division
        // gives 792, but 794 still has a height of 400, while 795 has 401.
        while (heightFor (w + 1) <= window.height)
            ++w;
    }

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const int maxW = display != nullptr ? (int) ((float) display->userArea.getWidth() * 0.97f) : 2600;
    const int maxH = display != nullptr ? (int) ((float) display->userArea.getHeight() * 0.97f) : 1313;
    // The inner jmax keeps the upper limit from falling below 520 on a small display. The height
    // limit comes afterwards and may still go under 520.
    w = juce::jlimit (520, juce::jmax (520, maxW), w);
    if (heightFor (w) > maxH)
        w = (int) ((juce::int64) maxH * 2600 / 1313);
    const int h = heightFor (w);

    // Content larger than the window starts at 0 instead of a negative offset: 520 in a 400 wide
    // window gives 0, not -60.
    return { juce::jmax (0, (window.width - w) / 2), juce::jmax (0, (window.height - h) / 2), w, h };
}

juce::Rectangle<int> HostedPluginWindow::scaled (juce::Rectangle<float> design) const
{
    const auto c = content();
    const float s = (float) c.getWidth() / designWidth;
    return (design * s).toNearestInt() + c.getPosition();
}

// The width alone sets the scale for both axes. With content 1300 wide at (0, 22) the scale is
// 0.5, and design point (200, 100) lands on (100, 72).
juce::Point<int> HostedPluginWindow::scaled (juce::Point<float> design) const
{
    const auto c = content();
    const float s = (float) c.getWidth() / designWidth;
    return { c.getX() + juce::roundToInt (design.x * s), c.getY() + juce::roundToInt (design.y * s) };
}

std::vector<std::uint32_t> HostedPluginWindow::pixels (juce::Rectangle<int> area) const
{
    return xaccess::pixels (pluginWindow().id, area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

void HostedPluginWindow::saveWindow (const juce::String& name) const
{
    // Looked up once, so the size read and the size written agree.
    const auto w = pluginWindow();
    savePixelsAsPng (xaccess::pixels (w.id, 0, 0, w.width, w.height), w.width, w.height, name);
}
}
