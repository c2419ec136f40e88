/*
 * Turns a list of keys into 256 interpolated frames and hands them to readers on another thread
 * without locking them. rebuild computes the frames in the writer's storage, then publishAndFlag
 * copies them out under a sequence counter and raises the changed flags. A reader clears its flag
 * with testAndClearChanged and copies through readPublished. Writers share one re-entrant lock,
 * which nested calls take again.
 */
#include "TableBase.h"

#include <algorithm>
#include <cstring>

// Words are rounded up: 256 floats take 128 words, 257 take 129. A derived table must run the
// first rebuild itself, as the pure virtuals it needs can't be called from here.
TableBase::TableBase (int publishedFloatsPerFrame)
    : publishedFloats (publishedFloatsPerFrame),
      publishedWords ((publishedFloatsPerFrame + 1) / 2),
      published (new std::atomic<uint64_t>[(size_t) (numFrames * publishedWords)])
{
    for (auto& flag : changedFlags)
        flag.store (0);

    // All bits zero: every float 0.
    for (int i = 0; i < numFrames * publishedWords; ++i)
        published[(size_t) i].store (0, std::memory_order_relaxed);
}

TableBase::~TableBase() = default;

void TableBase::sourceChanged()
{
    rebuild();
}

bool TableBase::moveKeySource (SourceBase& key, int frame)
{
    const auto keys = getKeySources();
    if (std::find (keys.begin(), keys.end(), &key) == keys.end())
        return false;

    // A key the table listens to brings the table up to date itself.
    key.setPosition (clampPosition (frame));
    if (! key.isListener (this))
        sourceChanged();
    return true;
}

bool TableBase::isUsableKeyLayout (const std::vector<int>& positions) noexcept
{
    if ((int) positions.size() < minimumKeys || (int) positions.size() > maximumKeys)
        return false;

    // The count check above guarantees there are elements to dereference. Positions 0, 100, 255
    // pass in any order; 10, 255 fail.
    const auto [lowest, highest] = std::minmax_element (positions.begin(), positions.end());
    return *lowest == 0 && *highest == numFrames - 1;
}

void TableBase::rebuild()
{
    const juce::ScopedLock sl (writerLock);
    // Frames that getFrame built are rewritten in place, which keeps the references it handed out
    // valid; otherwise the storage lives only for this call.
    const bool kept = frames != nullptr;

    if (! kept)
        frames.reset (new WaveSource[(size_t) numFrames]);

    computeFrames();
    publishAndFlag();

    if (! kept)
        frames.reset();
}

const WaveSource& TableBase::getFrame (int index) const
{
    const juce::ScopedLock sl (writerLock);

    if (frames == nullptr)
    {
        frames.reset (new WaveSource[(size_t) numFrames]);
        computeFrames();
    }

    return frames[(size_t) juce::jlimit (0, numFrames - 1, index)];
}

void TableBase::computeSpans (std::array<Span, numFrames>& spans) const
{
    const auto keys = getKeySources();
    const int n = (int) keys.size();

    if (n == 0)
    {
        spans.fill ({ -1, -1, 0.0f });
        return;
    }

    const int first = clampPosition (keys.front()->getPosition());
    const int last = clampPosition (keys.back()->getPosition());

    // Starting values that last for frames outside the keys; the loop below overwrites those
    // between the first key and the last.
    for (int k = 0; k < numFrames; ++k)
        spans[(size_t) k] = k >= last && k > first ? Span { n - 1, n - 1, 0.0f } : Span { 0, 0, 0.0f };

    for (int j = 0; j + 1 < n; ++j)
    {
        const int pa = clampPosition (keys[(size_t) j]->getPosition());
        const int pb = clampPosition (keys[(size_t) j + 1]->getPosition());

        // Both ends are included, so a middle key's frame is written twice: with keys at 0, 100
        // and 255, frame 100 first gives key 1 full weight, then makes it the left key with weight
        // 0 for its neighbour. Keys out of frame order would leave this loop empty.
        for (int k = pa; k <= pb; ++k)
        {
            // Keys at one position would divide by zero. With keys at 0 and 255, frame 51 weighs
            // the second 51 / 255 = 0.2.
            const float w = pb > pa ? (float) (k - pa) / (float) (pb - pa) : 0.0f;
            spans[(size_t) k] = { j, j + 1, w };
        }
    }
}

void TableBase::interpolateSamples() const
{
    std::array<Span, numFrames> spans;
    computeSpans (spans);
    // The spans index this list, which matches the one computeSpans fetched as long as the writer
    // lock keeps the keys unchanged.
    const auto keys = getKeySources();

    for (int k = 0; k < numFrames; ++k)
    {
        auto* out = frames[(size_t) k].getSamples();
        const auto& s = spans[(size_t) k];

        if (s.a < 0)
        {
            std::fill (out, out + frameLength, 0.0f);
            continue;
        }

        const float* a = keys[(size_t) s.a]->getSampleData (0);
        const float* b = keys[(size_t) s.b]->getSampleData (0);

        for (int i = 0; i < frameLength; ++i)
            out[i] = a[i] + (b[i] - a[i]) * s.w;
    }
}

void TableBase::publishAndFlag()
{
    {
        const juce::ScopedLock sl (writerLock);

        // Odd while the published copy is being rewritten.
        publishSequence.fetch_add (1, std::memory_order_relaxed);
        // Keeps the word stores below from being seen ahead of the odd count, so a reader that
        // picks up a new word also finds the counter changed.
        std::atomic_thread_fence (std::memory_order_release);

        // Whole words; a padding float stays zero.
        std::vector<float> scratch ((size_t) publishedWords * 2);

        for (int k = 0; k < numFrames; ++k)
        {
            fillPublished (scratch.data(), k);
            auto* dest = published.get() + k * publishedWords;

            for (int i = 0; i < publishedWords; ++i)
            {
                uint64_t word;
                std::memcpy (&word, scratch.data() + 2 * i, sizeof (word));
                dest[i].store (word, std::memory_order_relaxed);
            }
        }

        // Even again, with release order so that a reader seeing this count sees the words too.
        publishSequence.fetch_add (1, std::memory_order_release);
    }

    // Raised after the counter is even, so a flag never sends a reader to this copy while it is
    // unfinished.
    for (auto& flag : changedFlags)
        flag.store (1, std::memory_order_release);
}

bool TableBase::readPublished (int frame, float* destination, int count) const noexcept
{
    count = (count < 0 || count > publishedFloats) ? publishedFloats : count;

    const uint32_t before = publishSequence.load (std::memory_order_acquire);

    if ((before & 1u) != 0)
        return false;

    const auto* source = published.get() + juce::jlimit (0, numFrames - 1, frame) * publishedWords;
    const int whole = count / 2;
    int i = 0;

    // Four words a step: the compiler neither vectorises nor unrolls a loop of
    // atomic loads, and a frame render copies up to 129 words.
    for (; i + 4 <= whole; i += 4)
    {
        const uint64_t w0 = source[i].load (std::memory_order_relaxed);
        const uint64_t w1 = source[i + 1].load (std::memory_order_relaxed);
        const uint64_t w2 = source[i + 2].load (std::memory_order_relaxed);
        const uint64_t w3 = source[i + 3].load (std::memory_order_relaxed);
        std::memcpy (destination + 2 * i, &w0, sizeof (w0));
        std::memcpy (destination + 2 * i + 2, &w1, sizeof (w1));
        std::memcpy (destination + 2 * i + 4, &w2, sizeof (w2));
        std::memcpy (destination + 2 * i + 6, &w3, sizeof (w3));
    }

    for (; i < whole; ++i)
    {
        const uint64_t word = source[i].load (std::memory_order_relaxed);
        std::memcpy (destination + 2 * i, &word, sizeof (word));
    }

    // An odd count ends with the first float of a word.
    if ((count & 1) != 0)
    {
        // Count 5 copies words 0 and 1, then the first float of word 2 into destination[4].
        const uint64_t word = source[whole].load (std::memory_order_relaxed);
        std::memcpy (destination + count - 1, &word, sizeof (float));
    }

    // Keeps the loads above ahead of the second counter read. On a mismatch the destination may
    // mix two publications and must not be used.
    std::atomic_thread_fence (std::memory_order_acquire);
    return publishSequence.load (std::memory_order_relaxed) == before;
}

bool TableBase::testAndClearChanged (int readerIndex) noexcept
{
    if (readerIndex < 0 || readerIndex >= numReaders)
        return false;

    // Cleared before the caller renders; if that render fails, markChanged puts the flag back.
    auto& flag = changedFlags[(size_t) readerIndex];

    // Exchange, so a rebuild that raises the flag right now is never lost.
    return flag.load (std::memory_order_relaxed) != 0 && flag.exchange (0, std::memory_order_acq_rel) != 0;
}

bool TableBase::isChanged (int readerIndex) const noexcept
{
    return readerIndex >= 0 && readerIndex < numReaders
        && changedFlags[(size_t) readerIndex].load (std::memory_order_acquire) != 0;
}

void TableBase::markChanged (int readerIndex) noexcept
{
    if (readerIndex >= 0 && readerIndex < numReaders)
        changedFlags[(size_t) readerIndex].store (1, std::memory_order_release);
}

void TableBase::setPositionParameterId (const juce::String& id)
{
    // Setter and getter may run on different threads, so each holds the lock while the string is
    // copied.
    const juce::SpinLock::ScopedLockType sl (idLock);
    positionParameterId = id;
}

juce::String TableBase::getPositionParameterId() const
{
    const juce::SpinLock::ScopedLockType sl (idLock);
    return positionParameterId;
}
