// A minimal host of our own for the FST build: JUCE's VST2 host must not be used with
// fst's headers (it corrupts the heap through the speaker-arrangement structure).

#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcpp"
#include <pluginterfaces/fst/fst.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace
{
    // Answers the plug-in's queries from constants alone, so it works even while the entry point
    // is still building the effect. The rate and block size match what the test sets later; any
    // other opcode gets 0.
    VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
    {
        switch (opcode)
        {
            case audioMasterVersion:       return 2400;
            case audioMasterGetSampleRate: return 48000;
            case audioMasterGetBlockSize:  return 512;
            default:                       return 0;
        }
    }

    using EntryPoint = AEffect* (*) (AEffectDispatcherProc);

    struct FstModule
    {
        FstModule()
        {
            // RTLD_NOW resolves every function symbol here, so a missing one shows as a null
            // handle instead of failing at a later call.
            handle = dlopen (TVX_FST_MODULE, RTLD_NOW | RTLD_LOCAL);
            if (handle != nullptr)
                if (auto entry = reinterpret_cast<EntryPoint> (dlsym (handle, "VSTPluginMain")))
                    effect = entry (hostCallback);
        }

        ~FstModule()
        {
            // The effect's code lives in the module, so it must be closed before dlclose unmaps
            // it.
            if (effect != nullptr)
                effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
            if (handle != nullptr)
                dlclose (handle);
        }

        // Needs a non-null effect; the test asserts that before its first dispatch.
        VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
        {
            return effect->dispatcher (effect, opcode, index, value, ptr, opt);
        }

        void* handle = nullptr;
        // Stays null when the module fails to load or lacks the entry symbol.
        AEffect* effect = nullptr;
    };
}

TEST (FstModule, OpensReportsItselfAndRendersABlock)
{
    FstModule module;
    ASSERT_NE (module.handle, nullptr) << dlerror();
    ASSERT_NE (module.effect, nullptr);
    ASSERT_EQ (module.effect->magic, kEffectMagic);
    EXPECT_EQ (module.effect->numInputs, 0);
    EXPECT_EQ (module.effect->numOutputs, 2);
    EXPECT_NE (module.effect->flags & effFlagsIsSynth, 0);
    // The four characters pack big end first: 0x54, 0x76, 0x78, 0x33 give 0x54767833.
    EXPECT_EQ (module.effect->uniqueID, (int) (('T' << 24) | ('v' << 16) | ('x' << 8) | '3'));

    module.dispatch (effOpen);

    char name[256] = {};
    module.dispatch (effGetEffectName, 0, 0, name);
    EXPECT_STREQ (name, "Tarnovex3");

    module.dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
    module.dispatch (effSetBlockSize, 0, 512);
    // Value 1 switches processing on, after the rate and block size are known; 0 at the end
    // switches it off.
    module.dispatch (effMainsChanged, 0, 1);

    // One note-on at sample 10.
    VstMidiEvent note {};
    note.type = kVstMidiType;
    note.byteSize = sizeof (VstMidiEvent);
    note.deltaFrames = 10;
    note.midiData[0] = (char) 0x90;
    note.midiData[1] = 60;
    note.midiData[2] = 100;

    // The extra pointer's room guarantees that events[0] fits behind the header; the vector zeroes
    // the remaining fields.
    std::vector<char> eventsMemory (sizeof (VstEvents) + sizeof (VstEvent*));
    auto* events = reinterpret_cast<VstEvents*> (eventsMemory.data());
    events->numEvents = 1;
    events->events[0] = reinterpret_cast<VstEvent*> (&note);
    // Only pointers are handed over, so note and eventsMemory stay alive past the render call.
    module.dispatch (effProcessEvents, 0, 0, events);

    std::vector<float> left (512, 1.0f), right (512, 1.0f);
    float* outputs[] = { left.data(), right.data() };
    // Null inputs match the zero input channels expected above.
    module.effect->processReplacing (module.effect, nullptr, outputs, 512);

    for (int i = 0; i < 512; ++i)
    {
        ASSERT_TRUE (std::isfinite (left[(size_t) i]));
        ASSERT_TRUE (std::isfinite (right[(size_t) i]));
    }

    module.dispatch (effMainsChanged, 0, 0);
}
