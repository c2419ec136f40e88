#pragma once

#include "TableBase.h"

// The oscillator table: keys are literal cycles; frames are morphed sample by
// sample or through their spectra and are played back band-limited.
class Wavetable : public TableBase
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void tableReplaced() {}
        virtual void keySourceRemoved() {}
    };

    // Two keys: a sine at frame 0 and a rising ramp at frame 255.
    Wavetable();
    ~Wavetable() override;

    void sourceChanged() override;

    int getType() const override { return wavetableType; }
    SourceBase* getKeySource (int index) const override;
    std::shared_ptr<SourceBase> shareKeySource (int index) const override { return shareWaveKey (index); }
    std::vector<SourceBase*> getKeySources() const override;
    int getNumKeySources() const override { return (int) keySources.size(); }
    // A key at `position` from the built frame there, the table rebuilt; null, and
    // nothing changed, when a key already sits at that frame.
    SourceBase* addKeySource (int position) override;
    void removeKeySource (int position) override;
    juce::String getFileExtension() const override { return ".vkwv"; }

    // Replaces the keys, the interpolation and the table's attachment at once.
    // Positions are clamped to 0..255 and the keys put in frame order; a set of keys
    // that does not make a usable table (see isUsableKeyLayout, or a null key) is
    // refused: the table stays as it was and false is returned.
    bool replaceKeys (std::vector<std::shared_ptr<WaveSource>> newKeys, int interpolation,
                      std::shared_ptr<const Attachment> own);

    // Band-limited: keeps the harmonics below half the table's sample rate. Writes
    // out[0..255] only.
    bool renderFrame (float frequency, int frame, float* out) const noexcept override;
    bool renderKeyedFrame (float frequency, int renderKey, int frame, float* out) const noexcept override;
    int getRenderKey (float frequency) const noexcept override;

    // The first bin removed at this frequency, 129 when none is.
    int firstRemovedBin (float frequency) const noexcept;

    void clearKeySources();

    WaveSource* getWaveKey (int index) const { return index >= 0 && index < (int) keySources.size() ? keySources[(size_t) index].get() : nullptr; }
    // The key, kept alive for a view after a state or a removal replaced it.
    std::shared_ptr<WaveSource> shareWaveKey (int index) const;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

private:
    void computeFrames() const override;
    void fillPublished (float* destination, int frame) const override;
    void sortKeys();
    void morphSpectra() const;

    // Shared, so a view holding a key never reaches freed memory when the keys are
    // replaced on another thread.
    std::vector<std::shared_ptr<WaveSource>> keySources;
    juce::ListenerList<Listener> listeners;
};
