#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace tvxtest
{
    // Points HOME (where the per-user trash lives) at another folder for one test
    // and puts the old value back afterwards. Set and restored on the test's own
    // thread while no worker of the test runs, so nothing reads it half-changed.
    class ScopedHome
    {
    public:
        explicit ScopedHome (const juce::File& home)
        {
            if (const char* old = std::getenv ("HOME"))
            {
                previous = old;
                hadHome = true;
            }
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedHome()
        {
            if (hadHome)
                ::setenv ("HOME", previous.c_str(), 1);
            else
                ::unsetenv ("HOME");
        }

    private:
        std::string previous;
        bool hadHome = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedHome)
    };
}
