#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace varnek
{
namespace vkl
{
    // A read-only byte stream over one item of a file system provider.
    class Input
    {
    public:
        virtual ~Input() = default;

        // Copies up to count bytes into destination; returns the number copied,
        // 0 at the end or for a count of 0.
        virtual int read (void* destination, int count) = 0;

        // Copies bytes up to and including a line feed, at most capacity - 1 of
        // them, then a terminating zero. With no room (capacity <= 0) nothing is written.
        virtual void readLine (char* buffer, int capacity) = 0;

        // Big-endian readers on top of read(); bytes missing at the end read as zero.
        virtual std::uint16_t readUInt16BE();
        virtual std::uint32_t readUInt32BE();
        virtual std::uint8_t readUInt8();

        // Streams are read-only: writing is refused with an exception.
        virtual int write (const void* source, int count) = 0;

        // mode 0: from the start, 1: from the current position, 2: back from the end.
        virtual void seek (int offset, int mode) = 0;
        virtual int tell() const = 0;
        virtual bool isEOF() const = 0;
        virtual void close() = 0;
        virtual int getSize() const = 0;
    };
}
}
