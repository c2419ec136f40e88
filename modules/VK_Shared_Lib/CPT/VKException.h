#pragma once

#include <juce_core/juce_core.h>

namespace varnek
{
namespace vkl
{
    // The error the archive reader throws. Deliberately not derived from
    // std::exception: callers catch it by name, and the holder of the data archive
    // also catches everything else so no error can leave the plug-in.
    class Exception
    {
    public:
        Exception (const juce::String& messageText, const juce::String& sourceFileName, int lineNumber, int errorCode)
            : message (messageText), sourceFile (sourceFileName), line (lineNumber), code (errorCode)
        {
        }

        Exception (const Exception&) = default;
        virtual ~Exception() = default;

        juce::String message;
        juce::String sourceFile;
        int line = 0;
        int code = 0;
    };

    namespace ErrorCodes
    {
        constexpr int couldNotOpen = -69999;
        constexpr int invalidArchive = -64444;
    }
}
}

// Throws a varnek::vkl::Exception carrying the throw site.
#define VKL_THROW(messageText, errorCode) \
    throw ::varnek::vkl::Exception (messageText, __FILE__, __LINE__, errorCode)
