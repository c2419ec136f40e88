// What the wavetable editor costs on the message thread: the time from the edit
// button's click until the window has painted once (shown) and until it has painted
// with its largest bitmaps, which are decoded on worker threads meanwhile (complete),
// for the process's first open and for later ones; and the cost of one drag event on
// an oscillator page (a stamp into the key, the table's rebuild, the page's repaint).
// Later opens and drags are medians, in milliseconds; the editor is painted offscreen,
// so no display is needed.

#include "Editor/TableEditor/TableEditorWindow.h"
#include "Editor/Tvx_GUI.h"
#include "PluginProcessor.h"
#include "VK_Shared_Lib/CPT/DataArchive.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
    // The window goes on a later message: let it.
    void pumpMessages (double milliseconds)
    {
        const double end = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count() + milliseconds;
        while (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    double now() { return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count(); }

    double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v.empty() ? 0.0 : (v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]));
    }
}

int main (int argc, char* argv[])
{
    const int runs = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 9;
    const juce::ScopedJuceInitialiser_GUI gui;

    Tarnovex3AudioProcessor processor;
    Tvx_GUI area (processor, processor.getTreeState());
    area.setBounds (0, 0, Tvx_GUI::designWidth, Tvx_GUI::designHeight);

    double firstShown = 0, firstComplete = 0;
    std::vector<double> shown, complete, drag;
    for (int run = 0; run < runs; ++run)
    {
        const double start = now();
        area.openTableEditor (0);
        auto* window = dynamic_cast<TableEditorWindow*> (area.getTableEditorWindow());
        if (window == nullptr)
        {
            std::cerr << "the table editor did not open\n";
            return 1;
        }
        (void) window->createComponentSnapshot (window->getLocalBounds());
        const double shownMs = now() - start;
        while (DataArchive::getShared().getPendingCount() > 0)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        (void) window->createComponentSnapshot (window->getLocalBounds());
        const double completeMs = now() - start;
        if (run == 0)
        {
            firstShown = shownMs;
            firstComplete = completeMs;
        }
        else
        {
            shown.push_back (shownMs);
            complete.push_back (completeMs);
        }

        auto& page = window->editor.osc1Page;
        page.setDivisions (8, 8);
        for (int step = 0; step < 16; ++step)
        {
            page.palette.setValue (step % WaveshapePalette::numShapes, juce::sendNotificationSync);
            auto* editor = page.getShownEditor();
            if (editor == nullptr)
                break;
            const double t = now();
            page.stampShape (*editor);
            (void) page.createComponentSnapshot (page.getLocalBounds());
            drag.push_back (now() - t);
        }

        window->closeWindow();
        pumpMessages (20.0);
    }

    std::cout << "Table editor (message thread, offscreen)\n"
              << "  first open: " << juce::String (firstShown, 1) << " ms until the window painted, "
              << juce::String (firstComplete, 1) << " ms until it painted with all its bitmaps\n"
              << "  later open (median of " << (runs - 1) << "): " << juce::String (median (shown), 1) << " ms until painted, "
              << juce::String (median (complete), 1) << " ms with all its bitmaps\n"
              << "  one drag event (stamp, rebuild, repaint): " << juce::String (median (drag), 3) << " ms\n";
    return 0;
}
