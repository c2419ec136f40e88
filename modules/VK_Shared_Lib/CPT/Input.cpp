/*
 * Assembles big-endian integers from bytes fetched through the derived stream's read().
 */
#include "Input.h"

namespace varnek
{
namespace vkl
{
    std::uint16_t Input::readUInt16BE()
    {
        // Zeroed beforehand so that a lone last byte 0x12 yields 0x1200.
        std::uint8_t bytes[2] = {};
        read (bytes, 2);
        return (std::uint16_t) ((bytes[0] << 8) | bytes[1]);
    }

    std::uint32_t Input::readUInt32BE()
    {
        std::uint8_t bytes[4] = {};
        read (bytes, 4);
        // Widened before shifting, since 0x80 << 24 does not fit a signed 32-bit int.
        return ((std::uint32_t) bytes[0] << 24) | ((std::uint32_t) bytes[1] << 16)
             | ((std::uint32_t) bytes[2] << 8) | (std::uint32_t) bytes[3];
    }

    std::uint8_t Input::readUInt8()
    {
        std::uint8_t byte = 0;
        read (&byte, 1);
        return byte;
    }
}
}
