#pragma once

// A small holder of machine facts. Constructed on the stack by the effects chain and
// the voice engine; no fact is needed yet, so it holds none (a field nothing read
// was only a compiler warning).
class SystemInfo
{
public:
    SystemInfo() noexcept = default;
    virtual ~SystemInfo() = default;
};
