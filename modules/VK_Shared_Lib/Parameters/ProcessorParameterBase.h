#pragma once

#include <atomic>

namespace varnek
{
// Flags that the lock buttons and the patch manager read on any parameter of the
// product. A mix-in without virtual operations, so it costs a parameter two bytes.
struct ProcessorParameterBase
{
    // While set, the parameter ignores new values from the host, from patches and
    // from the GUI attachments. Written by the lock buttons on the message thread
    // (or the host's thread while state is restored) and read on every thread.
    std::atomic<bool> locked { false };

    // Cleared for the parameters that a patch never sets (the performance inputs).
    bool inPatches = true;

    bool isLocked() const noexcept { return locked.load(); }
    void setLocked (bool shouldBeLocked) noexcept { locked.exchange (shouldBeLocked); }

    // True when a patch value may be applied to this parameter now.
    bool acceptsPatchValues() const noexcept { return inPatches && ! isLocked(); }
};
}
