#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tvxtest
{
    // A fresh folder below this test process's own data root (made unique by the
    // test main), so tests running side by side never share files.
    inline juce::File makeScratchFolder (const juce::String& name)
    {
        const auto* root = std::getenv ("TARNOVEX_DATA_ROOT");
        const auto base = root != nullptr ? juce::File (root) : juce::File::getSpecialLocation (juce::File::tempDirectory);
        auto folder = base.getChildFile ("scratch").getNonexistentChildFile (name, {}, false);
        folder.createDirectory();
        return folder;
    }
}
