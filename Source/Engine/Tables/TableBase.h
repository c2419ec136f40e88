#pragma once

#include "WaveSource.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// A stack of 256 single-cycle frames computed from a short ordered list of key
// sources. Tables are written on the message thread (the editor edits them in
// place) or on the thread that restores a state, while the audio thread renders
// frames from them.
//
// How the audio thread stays safe: every rebuild computes the frames in the
// writer's own storage, then publishes a compact copy of what readers need under a
// sequence counter, then raises every reader's changed flag. A reader copies a
// frame out of the published copy and checks the counter; if a publication ran
// meanwhile it keeps what it had and leaves its flag raised, so it tries again on
// its next render. Readers never wait and never allocate; writers never wait for
// readers.
class TableBase : public SourceBase::Listener
{
public:
    static constexpr int numFrames = 256;
    static constexpr int frameLength = 256;
    static constexpr int numReaders = 256;
    static constexpr int renderBufferLength = 512;

    enum Type { wavetableType = 0, lfoTableType = 1 };
    enum Interpolation { sampleWise = 0, spectral = 1 };

    TableBase (int publishedFloatsPerFrame);
    ~TableBase() override;

    TableBase (const TableBase&) = delete;
    TableBase& operator= (const TableBase&) = delete;

    // SourceBase::Listener
    void sourceChanged() override;

    virtual int getType() const = 0;
    virtual SourceBase* getKeySource (int index) const = 0;
    // The key shared with a view that may outlive its place in the table: a state
    // restored on another thread replaces the keys, and the view's key stays valid
    // until the view lets go of it. Null for an index out of range.
    virtual std::shared_ptr<SourceBase> shareKeySource (int index) const = 0;
    virtual std::vector<SourceBase*> getKeySources() const = 0;
    virtual int getNumKeySources() const = 0;
    virtual SourceBase* addKeySource (int position) = 0;
    virtual void removeKeySource (int /*position*/) {}
    virtual juce::String getFileExtension() const = 0;

    // Moves one of this table's keys to another frame (clamped to 0..255): the keys
    // are put back in frame order and the table rebuilds, whether or not the table
    // listens to that key. False, changing nothing, for a key of another table.
    bool moveKeySource (SourceBase& key, int frame);

    // What the layer above keeps with a table and the engine only carries: the
    // table's own state as it was last given or saved (its name and other
    // metadata, and what a revert goes back to). Opaque here.
    struct Attachment
    {
        virtual ~Attachment() = default;
    };

    // The smallest and largest number of keys a table holds (one per frame at most).
    static constexpr int minimumKeys = 2;
    static constexpr int maximumKeys = numFrames;

    // Audio thread: renders frame `frame` for playback at `frequency` into out
    // (room for 512 floats; the cycle lands in out[0..255]). Returns false, leaving
    // out untouched, when a publication overlapped the read; the caller tries again
    // later (see markChanged).
    virtual bool renderFrame (float frequency, int frame, float* out) const noexcept = 0;

    // What makes two renders of the same frame differ: for a wavetable the number
    // of harmonics kept at that frequency, nothing for an LFO table. For one sample
    // rate it never rises as the frequency rises (every frequency up to 0 and NaN
    // aside), so two frequencies with the same key give it to every frequency
    // between them too; readers rely on that to skip working it out.
    virtual int getRenderKey (float /*frequency*/) const noexcept { return 0; }

    // renderFrame for a caller that has the frequency's render key already
    // (renderKey == getRenderKey (frequency)): the same cycle, without working the
    // key out again.
    virtual bool renderKeyedFrame (float frequency, int /*renderKey*/, int frame, float* out) const noexcept
    {
        return renderFrame (frequency, frame, out);
    }

    // Computes the frames from the keys and publishes them.
    void rebuild();

    // Reader slots. A reader that caches a rendered frame owns one index.
    bool testAndClearChanged (int readerIndex) noexcept;
    bool isChanged (int readerIndex) const noexcept;
    void markChanged (int readerIndex) noexcept;

    void setPositionParameterId (const juce::String& id);
    juce::String getPositionParameterId() const;

    void setSampleRate (float rate) noexcept { sampleRate.store (rate); }
    float getSampleRate() const noexcept { return sampleRate.load(); }

    int getInterpolationType() const noexcept { return interpolationType; }
    void setInterpolationType (int type) noexcept { interpolationType = type; }

    // The writer's frames (message thread; the editor draws from them). The first
    // call keeps them from then on (see frames); the reference stays valid as long
    // as the table.
    const WaveSource& getFrame (int index) const;

    std::shared_ptr<const Attachment> getAttachment() const
    {
        const juce::ScopedLock sl (writerLock);
        return attachment;
    }

    // Makes an attachment the table's own state without touching the keys: after a
    // save the saved table becomes the revert point, and an import keeps the one it
    // replaced.
    void setAttachment (std::shared_ptr<const Attachment> newAttachment)
    {
        const juce::ScopedLock sl (writerLock);
        attachment = std::move (newAttachment);
    }

    // Serialises the writers; held by the layer above while it reads a consistent
    // picture of the keys (a state being saved while the editor edits).
    const juce::CriticalSection& getWriterLock() const noexcept { return writerLock; }

    // The publication counter as it stands: odd while a publication runs, and
    // different after every publication. Two equal even stamps around a render mean
    // the render read one publication.
    uint32_t getPublicationStamp() const noexcept { return publishSequence.load (std::memory_order_acquire); }

    // How many times a state replaced the keys (any thread): a view polls it to learn
    // of a replacement it was not told about, such as a host's state restore.
    uint32_t getReplacementCount() const noexcept { return replacements.load(); }

    // How many publications ran (tests and diagnostics).
    uint32_t getPublicationCount() const noexcept { return publishSequence.load() >> 1; }

protected:
    // Fills the frames from the keys (writer lock held): sample-wise interpolation
    // unless a table does otherwise. What it publishes depends on the keys alone,
    // never on what the frames held before.
    virtual void computeFrames() const { interpolateSamples(); }

    // Sample-wise interpolation of the keys into every frame's sample block.
    void interpolateSamples() const;

    // For frame k: the keys a and b around it and the weight of b. Frames before
    // the first key or after the last take that key; keys at equal positions
    // weigh zero.
    struct Span { int a = 0, b = 0; float w = 0.0f; };
    void computeSpans (std::array<Span, numFrames>& spans) const;

    // Copies what readers need of every frame into the published copy.
    virtual void fillPublished (float* destination, int frame) const = 0;
    void publishAndFlag();

    // Reads one published frame (its first `count` floats, clamped to what a frame
    // holds; all of them when count is negative); false when a publication
    // overlapped.
    bool readPublished (int frame, float* destination, int count = -1) const noexcept;

    void noteReplaced() noexcept { replacements.fetch_add (1); }

    // True when positions (already clamped to 0..255) make a usable table: between
    // minimumKeys and maximumKeys of them, reaching frames 0 and 255.
    static bool isUsableKeyLayout (const std::vector<int>& positions) noexcept;

    static int clampPosition (int p) noexcept { return juce::jlimit (0, numFrames - 1, p); }

    std::atomic<float> sampleRate { 48000.0f };
    std::array<std::atomic<uint8_t>, numReaders> changedFlags;
    // The built frames, 1 MB a table. Only the publication is needed to play, so
    // a table nobody looks at makes them for each rebuild and frees them after
    // publishing; once the editor (or a key added from a built frame) reads them,
    // they are kept and rebuilt in place. Mutable: they are what the keys give,
    // worked out when asked for.
    mutable std::unique_ptr<WaveSource[]> frames;
    std::shared_ptr<const Attachment> attachment;
    int interpolationType = spectral;
    // Serialises the writers (the editor on the message thread, a state restore on
    // the host's thread); the audio thread never takes it.
    mutable juce::CriticalSection writerLock;

private:
    const int publishedFloats;
    // Two floats a word (the last word of an odd count padded with zero): a reader
    // copies a frame in half as many atomic loads.
    const int publishedWords;
    std::unique_ptr<std::atomic<uint64_t>[]> published;
    std::atomic<uint32_t> publishSequence { 0 };
    std::atomic<uint32_t> replacements { 0 };

    mutable juce::SpinLock idLock;
    juce::String positionParameterId;
};
