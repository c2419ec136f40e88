#include "EditorFigures.h"

#include "RenderSession.h"
#include "XPixels.h"

#include "VK_Shared_Lib/Files/DataFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <malloc.h>
#include <sys/resource.h>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
    template <typename Condition>
    bool pumpUntil (Condition condition, double timeoutMs)
    {
        const double end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return condition();
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (2);
        }
        return true;
    }

    void pumpFor (double ms) { pumpUntil ([] { return false; }, ms); }

    double cpuMs()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_utime.tv_sec * 1000.0 + (double) usage.ru_utime.tv_usec / 1000.0
             + (double) usage.ru_stime.tv_sec * 1000.0 + (double) usage.ru_stime.tv_usec / 1000.0;
    }

    // Resident memory of this process in MB, after the allocator has handed back what
    // it keeps free, so that the figure is what the process holds rather than slack.
    double residentMb()
    {
        ::malloc_trim (0);
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        for (const auto& line : juce::StringArray::fromLines (status))
            if (line.startsWith ("VmRSS:"))
                return (double) line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;
        return 0.0;
    }

    void savePicture (const std::vector<std::uint32_t>& p, const xpixels::Window& w, const juce::File& file)
    {
        if (p.size() != (size_t) (w.width * w.height))
            return;
        juce::Image image (juce::Image::RGB, w.width, w.height, false);
        for (int y = 0; y < w.height; ++y)
            for (int x = 0; x < w.width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | p[(size_t) (y * w.width + x)])));
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    // The plug-in's own window: the innermost one of the editor's size.
    xpixels::Window pluginWindow (juce::Component& editor)
    {
        xpixels::Window found;
        if (auto* peer = editor.getPeer())
            for (const auto& w : xpixels::mappedDescendants ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle()))
                if (std::abs (w.width - editor.getWidth()) <= 1 && std::abs (w.height - editor.getHeight()) <= 1)
                    found = w;
        return found;
    }
}

juce::String measureEditorFigures (tvxhost::Format format, const juce::String& location, double rate, int block,
                                   const juce::File& pictureFolder)
{
    juce::String out;
    juce::Desktop::getInstance();
    xpixels::tolerateErrors();

    // The editor's pictures come from the data archive the build made, and the
    // factory folder holds the Init patch as an installation's does: without it the
    // editor opens with a warning over the instrument, which is not what a user sees.
    const auto archive = varnek::getDataArchiveFile();
    archive.getParentDirectory().createDirectory();
    if (! juce::File (TVX_DATA_ARCHIVE_FILE).copyFileTo (archive))
        out << "editor: no data archive at " << TVX_DATA_ARCHIVE_FILE << ", the instrument shows black\n";
    const auto init = varnek::getFactoryPatchFolder().getChildFile ("Init.xml");
    init.getParentDirectory().createDirectory();
    if (! juce::File (TVX_INIT_PATCH_FILE).copyFileTo (init))
        out << "editor: no Init patch at " << TVX_INIT_PATCH_FILE << ", a warning covers the instrument\n";

    auto loaded = tvxhost::loadPlugin (format, location, rate, block);
    if (loaded.instance == nullptr)
        return "editor: cannot load the plug-in: " + loaded.error + "\n";
    auto& plugin = *loaded.instance;

    // What this measuring loop costs by itself, to set the idle figure against.
    const double baselineCpuBefore = cpuMs();
    const double baselineStart = juce::Time::getMillisecondCounterHiRes();
    pumpFor (3000.0);
    const double baselinePerSecond = (cpuMs() - baselineCpuBefore) / ((juce::Time::getMillisecondCounterHiRes() - baselineStart) / 1000.0);

    // Open: from the host's request to the window showing the instrument's picture at
    // the header, the middle, the macro corner and the footer. The first open reads
    // the data archive; a later one finds its pictures loaded.
    const auto spots = { juce::Point<float> (0.05f, 0.3f), { 0.5f, 0.45f }, { 0.9f, 0.85f }, { 0.95f, 0.15f } };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    auto open = [&] (const char* which)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        const double cpuAtStart = cpuMs();
        editor.reset (plugin.createEditorIfNeeded());
        if (editor == nullptr)
            return false;
        const double builtMs = juce::Time::getMillisecondCounterHiRes() - start;
        editor->setTopLeftPosition (10, 10);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // The window is looked at between messages, at most every few milliseconds,
        // so that looking does not hold up the painting it waits for.
        double lastLook = 0.0;
        auto painted = [&]
        {
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (now - lastLook < 4.0)
                return false;
            lastLook = now;
            const auto w = pluginWindow (*editor);
            if (w.id == 0)
                return false;
            for (auto spot : spots)
            {
                const auto p = xpixels::pixels (w.id, (int) ((float) w.width * spot.x), (int) ((float) w.height * spot.y), 1, 1);
                if (p.empty() || p.front() == 0u)
                    return false;
            }
            return true;
        };
        const bool shown = pumpUntil (painted, 20000.0);
        const double openMs = juce::Time::getMillisecondCounterHiRes() - start;
        const double openCpuMs = cpuMs() - cpuAtStart;
        const auto window = pluginWindow (*editor);
        if (! shown)
            for (auto spot : spots)
            {
                const auto p = xpixels::pixels (window.id, (int) ((float) window.width * spot.x), (int) ((float) window.height * spot.y), 1, 1);
                out << "editor: at " << spot.toString() << " of window " << (int) window.id << ": "
                    << (p.empty() ? juce::String ("nothing") : juce::String::toHexString ((int) p.front())) << "\n";
            }
        out << "editor, " << which << ": " << (shown ? juce::String (juce::roundToInt (openMs)) + " ms" : juce::String ("no full picture within 20 s"))
            << " from the request to the whole instrument shown at " << window.width << "x" << window.height
            << " (" << juce::String (juce::roundToInt (builtMs)) << " ms of it building the editor; " << juce::String (juce::roundToInt (openCpuMs))
            << " ms of CPU, which a busy machine inflates less)\n";
        return true;
    };
    auto close = [&]
    {
        plugin.editorBeingDeleted (editor.get());
        editor->removeFromDesktop();
        editor.reset();
    };

    const double residentBefore = residentMb();
    if (! open ("first open"))
        return out + "editor: the plug-in made none\n";
    pumpFor (1000.0);
    const double residentOpen = residentMb();
    close();
    pumpFor (1000.0);
    const double residentClosed = residentMb();
    if (! open ("opened again"))
        return out + "editor: the plug-in made none the second time\n";
    const auto window = pluginWindow (*editor);

    // Idle: what the window system was asked to paint, and the CPU of the whole
    // process, over ten seconds without input or audio.
    pumpFor (2000.0);
    xpixels::PaintWatch paints (window.id);
    const double cpuBefore = cpuMs();
    const double idleStart = juce::Time::getMillisecondCounterHiRes();
    pumpFor (10000.0);
    const double idleMs = juce::Time::getMillisecondCounterHiRes() - idleStart;
    const double cpu = cpuMs() - cpuBefore;
    const auto idlePaints = paints.take();
    out << "editor idle: " << (paints.isWatching() ? juce::String (idlePaints.paints) + " paints of " + juce::String (idlePaints.area) + " pixels"
                                                   : juce::String ("paints not watched (no damage extension)"))
        << ", " << juce::String (cpu / (idleMs / 1000.0), 2) << " ms CPU per second over " << juce::String (idleMs / 1000.0, 1)
        << " s without input (the host alone: " << juce::String (baselinePerSecond, 2) << " ms per second)\n";

    // One automated parameter: where the plug-in painted, and which pixels changed.
    // The chorus depth moves its knob and shows its value in the chorus panel's tip.
    // Measured twice: the framework's X event handling (JUCE 7.0.5) can leave an
    // Expose from the window's mapping in its queue, unread until the plug-in's
    // connection next wakes, so the first input after an open may bring one whole
    // repaint that the parameter did not ask for. The second shows what a change costs.
    if (auto* depth = tvxhost::findParameter (plugin, "ChorusDepth"); depth != nullptr && window.id != 0)
    {
        const float s = 2600.0f / (float) window.width;
        auto design = [s] (juce::Rectangle<int> r) { return (r.toFloat() * s).toNearestInt().toString(); };

        auto automate = [&] (const char* which, float value, bool savePictures)
        {
            const auto before = xpixels::pixels (window.id, 0, 0, window.width, window.height);
            paints.take();
            depth->setValueNotifyingHost (value);
            pumpFor (1500.0);
            const auto painted = paints.take();
            const auto after = xpixels::pixels (window.id, 0, 0, window.width, window.height);
            juce::Rectangle<int> changed;
            if (before.size() == after.size())
                for (int y = 0; y < window.height; ++y)
                    for (int x = 0; x < window.width; ++x)
                        if (before[(size_t) (y * window.width + x)] != after[(size_t) (y * window.width + x)])
                            changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({ x, y, 1, 1 });

            out << "editor automation, " << which << ": ChorusDepth painted " << painted.paints << " rectangles within "
                << design (juce::Rectangle<int>::leftTopRightBottom (painted.left, painted.top, painted.right, painted.bottom)) << " (";
            for (size_t i = 0; i < painted.first.size(); ++i)
                out << (i > 0 ? "; " : "") << design ({ painted.first[i][0], painted.first[i][1], painted.first[i][2], painted.first[i][3] });
            out << (painted.paints > (int) painted.first.size() ? "; ..." : "") << ")"
                << ", changed pixels within " << design (changed)
                << " (design pixels; the knob's box is 2114 149 90 103, the panel 2103 104 110 445)\n";

            if (savePictures)
            {
                savePicture (before, window, pictureFolder.getChildFile ("editor-before-automation.png"));
                savePicture (after, window, pictureFolder.getChildFile ("editor-after-automation.png"));
            }
        };

        const float first = depth->getValue() < 0.5f ? 0.9f : 0.1f;
        automate ("first change", first, true);
        // After the tip has gone again, so that the second change shows it afresh.
        pumpFor (4000.0);
        automate ("second change", first > 0.5f ? 0.3f : 0.7f, false);
    }

    close();
    pumpFor (1000.0);
    const double residentClosedAgain = residentMb();
    out << "editor memory (resident): " << juce::String (residentBefore, 1) << " MB before the first open, "
        << juce::String (residentOpen, 1) << " MB with it open, " << juce::String (residentClosed, 1)
        << " MB after it closed (" << juce::String (residentClosed - residentBefore, 1)
        << " MB more than before: the artwork is freed with the last editor), "
        << juce::String (residentClosedAgain, 1) << " MB after the second editor closed\n";
    pumpFor (1500.0);

    // The wavetable editor's opens, and what the artwork shared by the editors costs
    // and saves, each in a process of its own so that its first open is a first one.
    const juce::StringArray tools[] = { { TVX_TABLE_EDITOR_BENCH }, { TVX_ARTWORK_BENCH, "16", "freed" },
                                        { TVX_ARTWORK_BENCH, "16", "kept" } };
    for (const auto& tool : tools)
    {
        juce::ChildProcess child;
        if (juce::File (tool[0]).existsAsFile() && child.start (tool, juce::ChildProcess::wantStdOut))
            out << child.readAllProcessOutput();
        else
            out << "editor: cannot run " << tool.joinIntoString (" ") << "\n";
    }
    return out;
}
