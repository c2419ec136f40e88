#pragma once

#include <juce_core/juce_core.h>

namespace varnek
{
    // True for a relative path of plain names joined by '/': no empty, "." or ".."
    // component, no leading slash and no backslash, so it cannot name anything
    // outside the folder it is joined to.
    bool isPlainRelativePath (const juce::String& path);
}
