#pragma once

#include <cstdint>

// A small holder of machine facts. Constructed on the stack by the effects chain and
// the voice engine; nothing reads its field yet.
class SystemInfo
{
public:
    SystemInfo() noexcept = default;
    virtual ~SystemInfo() = default;

private:
    uint16_t flags = 0;
};
