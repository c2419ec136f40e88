#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace tvxtest
{
    // Points HOME (where the per-user trash lives) at another folder for one test,
    // without an XDG_DATA_HOME that would move the trash elsewhere, and puts the old
    // values back afterwards. Set and restored on the test's own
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
            if (const char* old = std::getenv ("XDG_DATA_HOME"))
            {
                previousDataHome = old;
                hadDataHome = true;
                ::unsetenv ("XDG_DATA_HOME");
            }
        }

        ~ScopedHome()
        {
            if (hadHome)
                ::setenv ("HOME", previous.c_str(), 1);
            else
                ::unsetenv ("HOME");
            if (hadDataHome)
                ::setenv ("XDG_DATA_HOME", previousDataHome.c_str(), 1);
        }

    private:
        std::string previous, previousDataHome;
        bool hadHome = false, hadDataHome = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedHome)
    };
}
