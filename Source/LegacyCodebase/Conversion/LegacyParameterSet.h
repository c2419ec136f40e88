#pragma once

#include "Parameters/FloatParameters.h"
#include "Parameters/IntParameters.h"
#include "Parameters/TarnovexParameter.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Version2
{
    // The previous product version's parameter set, rebuilt from our own parameter
    // classes so that its patches' value texts (choice labels, numbers, numbers with
    // a form letter) read back into normalised values exactly as the old version
    // wrote them. It is scratch material for a conversion: never attached to a
    // processor, a host or an editor.
    //
    // Legacy numbers 0..106 are the named parameters; 107..154 are the harmonic
    // levels of the two additive user waves (107 + 24 x (wave - 1) + (harmonic - 1)).
    class TarnovexState
    {
    public:
        static constexpr int numSlots = 185;
        static constexpr int numNamedParameters = 107;
        static constexpr int numHarmonics = 24;
        static constexpr int numParameters = numNamedParameters + 2 * numHarmonics; // 155

        // Legacy numbers the conversion works with directly.
        enum Number
        {
            osc1Waveform = 9,
            osc2Waveform = 10,
            tempo = 18,
            delayTempo = 46,
            lfo1Rate = 59,
            lfo1Sync = 61,
            lfo2Rate = 63,
            lfo2Sync = 65,
            auxModAmount = 72,
            auxModEnvelope = 73,
            auxModWheel = 76,
            delayLengthLeft = 87,
            delayLengthRight = 88,
            delayUnits = 91,
            firstHarmonic = 107
        };

        TarnovexState();
        virtual ~TarnovexState();

        // The parameter of a legacy number; null for the unused slots 155..184 and
        // numbers out of range.
        TarnovexParameter* getParameter (int legacyNumber) const noexcept;

        ModalFloatParameter& getAuxModAmount() const;
        FloatIntParameter& getTempo() const;
        FloatIntParameter& getLfoRate (int lfoIndex) const; // 0 or 1

        // The legacy number of harmonic `harmonic` (1..24) of user wave `wave` (1, 2).
        static int harmonicNumber (int wave, int harmonic) noexcept;

        // "W1Fund", "W1Hr02".."W1Hr24", "W2Fund", ...
        static std::string harmonicIdentifier (int wave, int harmonic);

        // The names of the named parameters, indexed by legacy number.
        static const std::array<TarnovexParameter::NameInfo, numNamedParameters> legacyParameterNames;

    private:
        void createParameters();

        template <typename Parameter, typename... Args>
        void add (int number, Args&&... args);

        std::array<TarnovexParameter*, numSlots> slots {};
        std::vector<std::unique_ptr<TarnovexParameter>> owned;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnovexState)
    };
}
