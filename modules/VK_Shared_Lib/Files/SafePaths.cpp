/*
 * Accepts or refuses a path by its text alone; the disk is not consulted.
 */
#include "SafePaths.h"

namespace varnek
{
bool isPlainRelativePath (const juce::String& path)
{
    if (path.isEmpty() || path.startsWithChar ('/') || path.containsChar ('\\'))
        return false;

    // Empty tokens are kept, so "a//b" and "a/" both fail.
    for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
        if (part.isEmpty() || part == "." || part == "..")
            return false;

    return true;
}
}
