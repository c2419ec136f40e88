#pragma once

#include "Input.h"

#include <memory>
#include <vector>

namespace varnek
{
namespace vkl
{
    // A read-only tree of named items (folders and files) addressed by path.
    class FileSystemProvider
    {
    public:
        virtual ~FileSystemProvider() = default;

        virtual bool isDirectory (const juce::String& path) const = 0;
        virtual bool exists (const juce::String& path) const = 0;
        virtual void listChildren (const juce::String& path, std::vector<juce::String>& children) const = 0;

        // A stream over the item, or null when no item has this path.
        virtual std::unique_ptr<Input> openInput (const juce::String& path) const = 0;
    };
}
}
