#pragma once

#include "Engine/Oscillators/Oscillators.h"
#include "Engine/Tables/TableSet.h"
#include "Engine/Tables/WavetableVoices.h"

namespace tvx3
{
    // The engine's oscillator bank: the classic waves of the four-lane bank, and the
    // wavetable type (10) read per voice from the engine's two wavetables.
    class Oscillators : public OscillatorsLanes
    {
    public:
        static constexpr int wavetableType = 10;

        explicit Oscillators (TableSet& tableSet);
        ~Oscillators() override = default;

        void setSampleRate (float hostRate) override;
        void restart() noexcept override;
        void renderPlainBlock (int row, int voice, int from, int to) noexcept override;
        void renderPlainVoices (int row, const int* voices, int count, int from, int to) noexcept override;
        void bindWavetables (int row) noexcept override { wavetables.bindWavetables (row); }

        // "Osc1WavetablePosition" / "Osc2WavetablePosition".
        void setTablePosition (int row, int position) noexcept { wavetables.setTablePosition (row, position); }

    private:
        // Starts the voice's table reader at the cycle's beginning if the voice just started.
        void startReader (int row, int voice) noexcept;

        WavetableVoices wavetables;
    };
}
