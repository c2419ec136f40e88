// cptwriter: packs every file below a folder into a plain data archive.
//
//   cptwriter <source folder> <archive file> [information text]
//
// Entry paths are the files' paths relative to the source folder, with '/'.
// Exit status 0 on success, 1 on a usage error, 2 when the archive couldn't be made.

#include "VK_Shared_Lib/CPT/CPTWriter.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 3 || argc > 4)
    {
        std::cerr << "usage: cptwriter <source folder> <archive file> [information text]\n";
        return 1;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto source = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto target = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));
    const auto information = argc == 4 ? juce::String::fromUTF8 (argv[3]) : juce::String();

    const auto result = varnek::vkl::writeCPTArchiveFromFolder (source, target, information);
    if (result.failed())
    {
        std::cerr << "cptwriter: " << result.getErrorMessage() << "\n";
        return 2;
    }

    return 0;
}
