#pragma once

#include <cstdint>

// A 32-bit event argument: an integer or a float, fixed by the event's code.
union ParameterValue
{
    int32_t i;
    float f;

    ParameterValue() noexcept : i (0) {}
    ParameterValue (int v) noexcept : i (v) {}
    ParameterValue (float v) noexcept : f (v) {}

    static ParameterValue fromInt (int v) noexcept { return ParameterValue (v); }
    static ParameterValue fromFloat (float v) noexcept { return ParameterValue (v); }
};

static_assert (sizeof (ParameterValue) == 4, "events carry 32-bit values");

// A time-stamped control event for the engine. The time is in the unit of the cue
// it travels in (host samples within the block, or sub-block index).
struct VoiceEvent
{
    int32_t code = -1;
    ParameterValue value {};
    int32_t time = -1;

    VoiceEvent() noexcept = default;
    VoiceEvent (int32_t c, ParameterValue v, int32_t t) noexcept : code (c), value (v), time (t) {}
    virtual ~VoiceEvent() = default;

    VoiceEvent (const VoiceEvent&) noexcept = default;
    VoiceEvent& operator= (const VoiceEvent&) noexcept = default;

    bool isEmpty() const noexcept { return time < 0 || code == -1; }
};

// Event codes that are not parameter numbers.
namespace EventCode
{
    constexpr int noteBase            = 0x10000; // + (channel << 8) + key
    constexpr int channelPressureBase = 0x20000; // + (channel << 8)
    constexpr int polyPressureBase    = 0x30000; // + (channel << 8) + key
    constexpr int modWheel            = 0x40000;
    constexpr int expressionBase      = 0x50000; // + (channel << 8)

    constexpr int pitchBend           = 183;
    constexpr int modWheelToVoices    = 215;
    constexpr int voiceBend           = 216; // the voices take it as a pitch bend
    constexpr int gateOn              = 661;
    constexpr int gateOff             = 662;
    constexpr int restart             = 663;
    constexpr int firstNote           = 664;
    constexpr int assignKey           = 665;
    constexpr int assignKeySecond     = 666;
    constexpr int expression          = 667;
    constexpr int channelPressure     = 668;
    constexpr int initialPolyPressure = 669;
    constexpr int allNotesOff         = 670;
    constexpr int keyboardMode        = 671;
    constexpr int voicesPerNote       = 672;
    constexpr int clockTickStart      = 673;
    constexpr int clockTickEnd        = 674;
    constexpr int channelZeroNote     = 675;
    constexpr int lfoCycleStart       = 676; // (LFO index << 24) + sub-blocks to the next synced cycle start
    constexpr int lfoCycleLength      = 677; // (LFO index << 24) + the synced cycle's length in sub-blocks
    constexpr int sustainPedal        = 678; // controllers 64..69: ControllerCode::of (cc)
    constexpr int portamentoPedal     = 679;
    constexpr int holdTwoPedal        = 683;
    constexpr int patchLoading        = 684;
    constexpr int reloadChords        = 685;
    constexpr int ampGateOn           = 686; // note cue: amplifiers of these NoteControls gated
    constexpr int macroBase           = 819; // + macro index 0..3
    constexpr int numCodes            = 823;
}
