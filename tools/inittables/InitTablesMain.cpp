// inittables: writes the initial user tables, "Init.vkwv" and "Init.vkln", from the
// embedded initial patch's tables (oscillator 1 and LFO 1).
//
//   inittables <output folder>
//
// The files hold exactly what the product itself writes for these tables, so the
// same sources always give the same bytes. Exit status 0 on success, 1 on a usage
// error, 2 when a file could not be made.

#include "TableStorage/TableFiles.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: inittables <output folder>\n";
        return 1;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    for (const int type : { (int) TableBase::wavetableType, (int) TableBase::lfoTableType })
    {
        const auto state = TableFiles::createInitTableState (type);
        const auto file = folder.getChildFile ("Init" + TableFiles::getExtension (type));

        if (! state.isValid() || ! varnek::saveGzippedValueTree (state, file))
        {
            std::cerr << "inittables: could not make " << file.getFullPathName() << "\n";
            return 2;
        }
    }

    return 0;
}
