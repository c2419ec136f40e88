#pragma once

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The formats the host-level tests run against: the built VST3 and LV2, each loaded
// through JUCE's hosting classes.
namespace tvxtest
{
    struct FormatCase
    {
        const char* name;
        tvxhost::Format format;
        const char* location;
    };

    inline const FormatCase hostedFormats[] = {
        { "VST3", tvxhost::Format::vst3, TVX_DEFAULT_VST3 },
        { "LV2",  tvxhost::Format::lv2,  TVX_DEFAULT_LV2 },
    };

    // Test listings and failures name the format instead of dumping its bytes.
    inline void PrintTo (const FormatCase& format, std::ostream* out) { *out << format.name; }
}

// Runs every test of a suite parameterised on tvxtest::FormatCase once per format.
#define TVX_FOR_EVERY_HOSTED_FORMAT(suite)                                                  \
    INSTANTIATE_TEST_SUITE_P (Formats, suite, ::testing::ValuesIn (tvxtest::hostedFormats), \
                              [] (const auto& testInfo) { return std::string (testInfo.param.name); })
