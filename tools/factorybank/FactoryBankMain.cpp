// factorybank: turns the factory bank's sources (FactoryBank/*.bank) into patch
// files, each the initial patch with what the bank says differs from it.
//
//   factorybank <Init.xml> <output folder> <render list> <bank file>...
//
// The files are written as the patch manager writes them, and only from the
// sources: the same sources always give the same bytes. The render list tells the
// bank's render test how to play each patch, and the benchmark what a patch sets.
// Exit status 0 on success, 1 on a usage error, 2 on a fault in the sources (with file and line),
// 3 when a file could not be written.

#include "FactoryBank.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        std::cerr << "usage: factorybank <Init.xml> <output folder> <render list> <bank file>...\n";
        return 1;
    }

    auto path = [] (const char* text) { return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (text)); };

    factorybank::Bank bank;
    juce::String error;

    if (! bank.readInit (path (argv[1]), error))
    {
        std::cerr << "factorybank: " << error << "\n";
        return 2;
    }

    for (int i = 4; i < argc; ++i)
    {
        if (! bank.readSource (path (argv[i]), error))
        {
            std::cerr << "factorybank: " << error << "\n";
            return 2;
        }
    }

    if (! bank.check (error))
    {
        std::cerr << "factorybank: " << error << "\n";
        return 2;
    }

    if (! bank.write (path (argv[2]), path (argv[3]), error))
    {
        std::cerr << "factorybank: " << error << "\n";
        return 3;
    }

    return 0;
}
