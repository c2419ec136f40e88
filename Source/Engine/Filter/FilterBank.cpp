#include "FilterBank.h"

#include "DualFilterStandard.h"

#include <algorithm>

FilterBank::FilterBank()
{
    setSampleRate (48000.0);

    for (auto& filter : filters)
    {
        // Every stage starts at rest. A reset for a serial type would start the second
        // stages one offset up, and that offset rings out, with nothing at the input,
        // as a tone of up to a second on the first note of every voice.
        filter = std::make_unique<DualFilterStandard>();
        filter->resetVoice (0, FilterType::lowPass2Pole);
        filter->resetVoice (1, FilterType::lowPass2Pole);
        filter->setFrequencyTable (frequencyCoefficients.data());
    }
}

FilterBank::~FilterBank() = default;

void FilterBank::setSampleRate (double hostRate) noexcept
{
    if (hostRate > 0.0)
        FilterTables::computeFrequencyCoefficients (frequencyCoefficients.data(), hostRate);
}

void FilterBank::prepare (int maxSubBlocks)
{
    maxSubBlocks = std::max (1, maxSubBlocks);

    if (maxSubBlocks == capacity && controlWords != nullptr)
        return;

    capacity = maxSubBlocks;

    // One segment per sub-block of the largest block, plus the closing one: a type
    // change in every sub-block must not push the segment that ends the block out.
    typeSegments.assign ((size_t) capacity + 1, TypeSegment { FilterType::passThrough, 0 });
    segmentCount = 0;

    controlWordStride = capacity;
    const size_t numWords = (size_t) numVoices * (size_t) controlWordStride;
    controlWords.reset (new uint32_t[numWords]);
    std::fill (controlWords.get(), controlWords.get() + numWords, packControlWord (255, 255, 0));

    outputStride = (capacity + 1) * subBlockLength;
    const size_t numOutputs = (size_t) numVoices * (size_t) outputStride;
    outputs.reset (new float[numOutputs]);
    std::fill (outputs.get(), outputs.get() + numOutputs, 0.0f);

    for (int v = 0; v < numVoices; ++v)
        io[(size_t) v].output = outputs.get() + (size_t) v * (size_t) outputStride + headRoom;
}

void FilterBank::appendSegment (int type, int end) noexcept
{
    if (segmentCount >= (int) typeSegments.size())
        return;

    if (segmentCount > 0 && typeSegments[(size_t) segmentCount - 1].end == end)
        return;

    typeSegments[(size_t) segmentCount++] = TypeSegment { type, end };
}

void FilterBank::changeType (int newType, int subBlock) noexcept
{
    if (newType == currentType)
        return;

    appendSegment (currentType, subBlock);
    currentType = newType;
}

void FilterBank::closeTypeSegments (int subBlocks) noexcept
{
    appendSegment (currentType, subBlocks);
}

void FilterBank::process (const uint8_t* activeVoices, int carry, int span) noexcept
{
    if (controlWords == nullptr || span <= 0)
        return;

    const int X = carry;

    // New samples (limited to what the buffers hold) and samples carried over from
    // the previous block's last sub-block.
    int newLeft = X < span ? std::min (span - X, capacity * subBlockLength) : 0;
    const int carried = std::min (X, span);

    int start = 0;
    int position = -X; // where the next segment's samples begin
    bool first = true;

    for (int s = 0; s < segmentCount; ++s)
    {
        const TypeSegment segment = typeSegments[(size_t) s];
        const int end = std::min ((int) segment.end, capacity);

        if (end == start && X < span)
            continue;

        const int count = std::max (0, std::min ((end - start) * subBlockLength, newLeft));
        const int carriedHere = first ? carried : 0;

        // The active pairs run together, so that their filters can step side by side.
        DualFilterStandard::PairJob jobs[numPairs];
        int numJobs = 0;

        for (int j = 0; j < numPairs; ++j)
        {
            const int pairState = (activeVoices[j >> 2] >> ((j & 3) * 2)) & 3;

            if (pairState == 0)
                continue;

            auto& job = jobs[numJobs++];
            job = { filters[(size_t) j].get(), { nullptr, nullptr }, { nullptr, nullptr }, { nullptr, nullptr }, pairState };

            for (int v = 0; v < 2; ++v)
            {
                if ((pairState & (1 << v)) == 0)
                    continue;

                const auto& voiceIO = io[(size_t) (2 * j + v)];
                job.input[v] = voiceIO.input + position;
                job.output[v] = voiceIO.output + position;
                job.words[v] = getControlWords (2 * j + v) + start;
            }
        }

        if (numJobs > 0)
            DualFilterStandard::processPairs (jobs, numJobs, carriedHere, count, segment.type);

        for (int j = 0; j < numPairs; ++j)
            filters[(size_t) j]->inactiveVoices = ~((activeVoices[j >> 2] >> ((j & 3) * 2)) & 3);

        newLeft -= count;
        position += carriedHere + count;
        start = std::max (start, end);
        first = false;
    }
}
