/*
 * Replays scripts of writes, silences and clears on two copies of a pair of circular lines, one
 * skipped by IdleLines and one by a plain reference, and demands identical state after each step.
 * A script is a list of signed counts that drive() decodes and applies to both copies. The first
 * test scripts chosen edge cases by hand; the second generates scripts from a fixed seed, so a
 * failing run can be repeated.
 */
#include "Effects/IdleLines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
    // Two lines sharing one write index, driven through the idle path, beside the same
    // lines skipped the simple way: zeros written at every step until a whole line of
    // them lies behind the index. Every frame of both must match at every step, so
    // whatever reads the lines later reads the same.
    struct LinePair
    {
        explicit LinePair (int length) : length (length), a ((size_t) length), b ((size_t) length)
        {
            // The vectors start out zero-filled, so the bookkeeping must start as cleared too,
            // matching referenceZeros = length.
            contents.cleared (length);
        }

        int length;
        std::vector<float> a, b;
        int index = 0;
        IdleLines::Contents contents;
        // Counts the zero frames lying directly behind the index, and stops at length, where the
        // whole line is silent.
        int referenceZeros = length;

        void write (int n, std::mt19937& random)
        {
            std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
            for (int i = 0; i < n; ++i)
            {
                a[(size_t) index] = sample (random);
                b[(size_t) index] = sample (random);
                index = (index + 1) % length;
            }
            contents.written (n, length);
            // Any write ends the run of zeros, so n must be at least 1; drive() only calls this
            // for positive steps.
            referenceZeros = 0;
        }

        void clear()
        {
            std::fill (a.begin(), a.end(), 0.0f);
            std::fill (b.begin(), b.end(), 0.0f);
            index = 0;
            contents.cleared (length);
            referenceZeros = length;
        }

        void skip (long long n)
        {
            float* const both[2] = { a.data(), b.data() };
            // Nothing here adjusts the index or the contents afterwards, so drive() compares just
            // what the skip itself left in them.
            IdleLines::skip (both, length, index, contents, n);
        }

        void skipReference (long long n)
        {
            // Once a whole line of zeros is written, the rest of n only moves the index. With
            // length 37, index 3 after a burst and n = 1000001, the loop writes 37 zeros and
            // returns to index 3, then the remaining 999964 steps land on index 5.
            for (; n > 0 && referenceZeros < length; --n, ++referenceZeros)
            {
                a[(size_t) index] = b[(size_t) index] = 0.0f;
                index = (index + 1) % length;
            }
            index = (int) ((index + n) % length);
        }
    };

    bool sameBits (const std::vector<float>& x, const std::vector<float>& y)
    {
        // Comparing bytes tells -0.0f from 0.0f, which == on floats would not.
        return x.size() == y.size() && std::memcmp (x.data(), y.data(), x.size() * sizeof (float)) == 0;
    }

    // Steps: +n writes n frames as processing would, -n skips n frames of silence, 0 clears.
    void drive (int length, const std::vector<long long>& steps, const std::string& name)
    {
        LinePair idle (length), reference (length);
        // Equal seeds give both pairs the same samples, as long as both make the same writes in
        // the same order.
        std::mt19937 idleRandom (7), referenceRandom (7);

        for (size_t s = 0; s < steps.size(); ++s)
        {
            const long long step = steps[s];
            if (step > 0)
            {
                idle.write ((int) step, idleRandom);
                reference.write ((int) step, referenceRandom);
            }
            else if (step < 0)
            {
                idle.skip (-step);
                reference.skipReference (-step);
            }
            else
            {
                idle.clear();
                reference.clear();
            }

            // A failed ASSERT returns from drive() only, so the calling test goes on with its next
            // case.
            ASSERT_EQ (idle.index, reference.index) << name << ", step " << s;
            ASSERT_TRUE (sameBits (idle.a, reference.a) && sameBits (idle.b, reference.b)) << name << ", step " << s;
            // The check works both ways: allZero must turn true on exactly the step that completes
            // a line of zeros, neither sooner nor later.
            ASSERT_EQ (idle.contents.allZero (length), reference.referenceZeros >= length) << name << ", step " << s;
        }
    }
}

TEST (IdleLines, SkipLeavesTheLinesAsWritingZerosAlwaysWould)
{
    struct Case { const char* name; int length; std::vector<long long> steps; };

    const Case cases[] = {
        { "a short burst after a clear, then a long silence", 100, { 7, -3, -40, -200, -1 } },
        { "bursts between short silences", 100, { 5, -10, 5, -10, 20, -30, -30, -30, 3, -1000 } },
        { "a burst across the wrap", 100, { -90, 0, 60, -30, 25, -50, -80 } },
        { "silence ending just before and just on the burst", 64, { 10, -53, -1, 10, -54, -1 } },
        { "written for longer than the line", 50, { 30, 30, -10, 45, 45, -20, -20, -20 } },
        { "a whole line written in one go", 50, { 50, -49, -1, 50, -50, 50, -51 } },
        { "cleared while sounding, then written again", 80, { 40, -5, 0, 10, -70, 0, 0, 79, -2 } },
        { "skips longer than the line, many times over", 37, { 3, -1000001, 36, -37, 5, -74, 1, -36, -1 } },
        { "a silence after a clear moves the index only", 40, { -25, 10, -29, -2, 10, -31, -30 } },
        { "one frame lines", 1, { 1, -1, 1, -5, 0, -3, 1 } },
    };

    for (const auto& c : cases)
        drive (c.length, c.steps, c.name);
}

TEST (IdleLines, RandomProcessAndSkipSequencesMatchTheReference)
{
    std::mt19937 random (63);

    for (int run = 0; run < 200; ++run)
    {
        const int length = std::uniform_int_distribution<int> (1, 97) (random);
        std::vector<long long> steps;

        for (int s = 0; s < 60; ++s)
        {
            // Of the 21 equally likely kinds, one clears, eight write and twelve skip.
            const int kind = std::uniform_int_distribution<int> (0, 20) (random);
            if (kind == 0)
                steps.push_back (0);
            else if (kind < 9)
                steps.push_back (std::uniform_int_distribution<int> (1, length) (random));
            else
                steps.push_back (-std::uniform_int_distribution<long long> (1, 3 * length) (random));
        }

        drive (length, steps, "random run " + std::to_string (run));
    }
}
