// Times the patch library's filters, search and sort over a generated metadata
// library held in memory, and prints the median of several runs of each step.
//
//   tvx_filterbench [number of entries, default 10000] [runs, default 15]
//
// "restore" builds a new filter over the library and re-selects a stored
// collection and two types, which is the filter work a new library panel does
// when it restores its selections (the panel adds its list components' upkeep).

#include "VK_Shared_Lib/Library/BrowserProperties.h"
#include "VK_Shared_Lib/Library/LibraryFilter.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
    using varnek::lyx::LibraryFilter;

    const char* const words[] = { "Pad", "Lead", "Bass", "Keys", "Pluck", "Drone", "Bell", "Brass", "Choir", "Sweep",
                                  "Glass", "Dust", "Warm", "Cold", "Deep", "Soft" };

    // The generator has a fixed seed, so the same count gives the same entries run after run and
    // timings stay comparable. Author and collection come from the index instead: with 10000
    // entries each of the 25 collections holds exactly 400.
    juce::ValueTree makeLibrary (int count)
    {
        juce::Random random (42);
        juce::ValueTree library ("MD_LIB");

        for (int i = 0; i < count; ++i)
        {
            juce::ValueTree entry ("Patch");
            // Both picks use nextInt (16), which must match the number of words above. The index
            // at the end keeps each name unique.
            const auto name = juce::String (words[random.nextInt (16)]) + " " + words[random.nextInt (16)] + " " + juce::String (i);
            entry.setProperty ("name", name, nullptr);
            entry.setProperty ("author", "Author " + juce::String (i % 40), nullptr);
            entry.setProperty ("notes", "Generated entry number " + juce::String (i), nullptr);
            entry.setProperty ("collection", "Collection " + juce::String (i % 25), nullptr);
            entry.setProperty ("category", "Category " + juce::String (random.nextInt (12)), nullptr);
            // Each value has a numbered property of its own, types0 to types2. The draws are
            // independent, so an entry can carry the same type twice.
            for (int j = 0; j < 3; ++j)
                entry.setProperty ("types" + juce::String (j), "Type " + juce::String (random.nextInt (30)), nullptr);
            for (int j = 0; j < 2; ++j)
                entry.setProperty ("timbres" + juce::String (j), "Timbre " + juce::String (random.nextInt (20)), nullptr);
            entry.setProperty ("path", "/patches/" + juce::String (i) + ".xml", nullptr);
            // The value runs from 0 to 4 and may be 0: entry 0 gets 0, entry 97 gets 2, entry 194
            // gets 4. Entries between these multiples have no such property at all.
            if (i % 97 == 0)
                entry.setProperty ("alpha", i % 5, nullptr);
            if (i % 13 == 0)
                entry.setProperty ("favourite", true, nullptr);
            library.appendChild (entry, nullptr);
        }
        return library;
    }

    // Milliseconds of one call of step, after setup (untimed).
    template <typename Setup, typename Step>
    double medianMs (int runs, Setup&& setup, Step&& step)
    {
        // Needs at least one run, which main ensures with jmax. The middle element after sorting
        // is the result: index 7 of 15 runs, and for an even number the upper of the two middle
        // ones, index 2 of 4.
        std::vector<double> times;
        for (int r = 0; r < runs; ++r)
        {
            setup();
            const auto start = juce::Time::getHighResolutionTicks();
            step();
            times.push_back (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0);
        }
        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    // Turns list texts into the row numbers that selectRows takes. The numbers fit only the list
    // as it stands now, so look them up again when its contents may have changed. A text that has
    // no row adds nothing, so the result can be empty.
    juce::Array<int> rowsOf (const LibraryFilter& filter, int column, const juce::StringArray& texts)
    {
        juce::Array<int> rows;
        const auto tree = filter.getRows (column);
        for (int r = 0; r < tree.getNumChildren(); ++r)
            if (texts.contains (tree.getChild (r)["ListData"].toString()))
                rows.add (r);
        return rows;
    }
}

int main (int argc, char** argv)
{
    const int count = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 10000;
    const int runs = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 15;

    const auto library = makeLibrary (count);
    auto props = varnek::lyx::createDefaultBrowserProperties();
    auto filter = std::make_unique<LibraryFilter> (library, props, std::array<juce::ValueTree, 4> {}, juce::ValueTree());
    filter->refillLists();
    filter->selectRows (LibraryFilter::collections, { 0 });

    std::printf ("%d library entries, median of %d runs\n", count, runs);
    // The rows are counted after the last timed step, before anything is reset.
    int rowsAfterStep = 0;
    // The median is an argument, so all timed runs are over before the body reads rowsAfterStep,
    // which then holds the count of the last run.
    auto report = [&] (const char* what, double ms) { std::printf ("  %-28s %9.2f ms  (%d patch rows)\n", what, ms, rowsAfterStep); };
    auto patchRows = [&] { rowsAfterStep = filter->getPatchRows().getNumChildren(); };

    // The setup goes back to row 0 before every run, so that each timed call really changes the
    // selection.
    const auto collection = rowsOf (*filter, LibraryFilter::collections, { "Collection 3" });
    report ("collection selection",
            medianMs (runs, [&] { filter->selectRows (LibraryFilter::collections, { 0 }); },
                      [&] { filter->selectRows (LibraryFilter::collections, collection); patchRows(); }));
    // The last timed step leaves its collection selected, as setup runs only before a step.
    // Without this line the next measurements would work on one collection instead of the whole
    // library.
    filter->selectRows (LibraryFilter::collections, { 0 });

    filter->setAndMode (LibraryFilter::types, true);
    const auto twoTypes = rowsOf (*filter, LibraryFilter::types, { "Type 4", "Type 7" });
    report ("AND over two types",
            medianMs (runs, [&] { filter->selectRows (LibraryFilter::types, { 0 }); },
                      [&] { filter->selectRows (LibraryFilter::types, twoTypes); patchRows(); }));
    filter->selectRows (LibraryFilter::types, { 0 });

    // Clearing the text first makes every run go from no search to "pad".
    report ("three-letter search",
            medianMs (runs, [&] { filter->setSearchText ({}); }, [&] { filter->setSearchText ("pad"); patchRows(); }));
    filter->setSearchText ({});

    const char* sortNames[] = { "sort A - Z", "sort Z - A", "sort favourites", "sort alpha patches" };
    // Each run starts from a different sort state, mode 2 for mode 1 and mode 1 for the others, so
    // the timed call never asks for the state already set.
    for (int mode = 1; mode <= 4; ++mode)
        report (sortNames[mode - 1],
                medianMs (runs, [&] { filter->setSortState (mode == 1 ? 2 : 1); }, [&] { filter->setSortState (mode); patchRows(); }));

    // The type rows are looked up with the collection selected, the state in which the timed step
    // below selects them again.
    filter->selectRows (LibraryFilter::collections, collection);
    const auto storedTypes = rowsOf (*filter, LibraryFilter::types, { "Type 4", "Type 7" });
    // The old filter is destroyed in the untimed setup, so only building and selecting count. The
    // lambdas reach the filter through the pointer, which is null until the step has made the new
    // one.
    report ("restore (new filter)",
            medianMs (runs, [&] { filter.reset(); },
                      [&]
                      {
                          filter = std::make_unique<LibraryFilter> (library, props, std::array<juce::ValueTree, 4> {},
                                                                    juce::ValueTree());
                          filter->refillLists();
                          // Collection before types, the order in which the stored rows were
                          // looked up.
                          filter->selectRows (LibraryFilter::collections, collection);
                          filter->selectRows (LibraryFilter::types, storedTypes);
                          patchRows();
                      }));
    return 0;
}
