#include "VK_Shared_Lib/GUI/Tooltips.h"

#include <gtest/gtest.h>

namespace
{
    struct TypedCase
    {
        const char* typed;
        const char* ownUnit;
        const char* expected;   // nullptr: refused, the value stays
    };

    // What a control receives for what the user typed into its tip: never a number
    // of another magnitude than the one typed.
    TEST (TypedValue, KeepsTheTypedMagnitudeOrRefuses)
    {
        const TypedCase cases[] = {
            { "440", "Hz", "440" },
            { "  440 Hz ", "Hz", "440" },
            { "440hz", "Hz", "440" },
            { "2.5 kHz", "Hz", "2500" },
            { "2.5k", "Hz", "2500" },
            { "800 Hz", "kHz", "0.8" },
            { "250 ms", "s", "0.25" },
            { "1.5 s", "ms", "1500" },
            { "0.2 s", "Secs", "0.2" },
            { "20 ms", "Secs", "0.02" },
            { "0.3 secs", "s", "0.3" },
            { "1e3", "Hz", "1000" },
            { "-3.5 dB", "dB", "-3.5" },
            { "50 %", "%", "50" },
            { "-12", "", "-12" },
            { ".5", "", ".5" },
            { "Hz", "Hz", nullptr },
            { "abc", "", nullptr },
            { "1.2.3", "", nullptr },
            { "", "Hz", nullptr },
            { "2.5 kHz", "ms", nullptr },
            { "5 Hz", "", nullptr },
            { "3 dB", "%", nullptr },
            { "1e", "Hz", nullptr },
            { "1e999", "", nullptr },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.typed) + " for a control in " + c.ownUnit);
            const auto result = varnek::gui::TooltipHandler::readTypedValue (c.typed, c.ownUnit);
            if (c.expected == nullptr)
            {
                EXPECT_FALSE (result.has_value()) << result.value_or ("").toStdString();
                continue;
            }

            ASSERT_TRUE (result.has_value());
            EXPECT_NEAR (result->getDoubleValue(), juce::String (c.expected).getDoubleValue(), 1.0e-9);
        }
    }
}
