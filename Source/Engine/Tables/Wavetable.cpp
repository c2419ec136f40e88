/*
 * Builds the 256 frames of an oscillator table from its key cycles and turns a built frame back
 * into samples, leaving out the bins too high for the sample rate. Adding, removing, moving or
 * replacing keys runs under writerLock and ends in a rebuild, for which computeFrames fills the
 * frames and fillPublished supplies their spectra. Playback reads those published spectra through
 * readPublished and does not touch the keys. The keys must be in ascending position whenever a
 * rebuild starts.
 */
#include "Wavetable.h"

#include "CycleTransform.h"

#include <cmath>
#include <complex>

Wavetable::Wavetable() : TableBase (WaveSource::numBins * 2)
{
    auto sine = std::make_unique<WaveSource>();
    auto ramp = std::make_unique<WaveSource>();

    for (int i = 0; i < frameLength; ++i)
    {
        // The factor is 2 pi / 256, so the sine closes exactly one turn over the frame. The ramp
        // climbs from -0.992 at i = 0 to 1.0 at i = 255.
        sine->getSamples()[i] = std::sin ((float) i * 0.024543693f);
        ramp->getSamples()[i] = -1.0f + (float) (i + 1) / 128.0f;
    }

    sine->setPositionQuietly (0);
    ramp->setPositionQuietly (numFrames - 1);

    for (auto* key : { sine.get(), ramp.get() })
    {
        // Only samples were written above; morphSpectra reads the keys' spectra, so these must
        // exist before rebuild.
        key->updateSpectrumFromSamples();
        key->updateSamplesFromSpectrum();
    }

    keySources.push_back (std::move (sine));
    keySources.push_back (std::move (ramp));

    // The initial keys are not listened to: the editor rebuilds after editing them.
    rebuild();
}

Wavetable::~Wavetable()
{
    // A key handed out by shareWaveKey can outlive the table, so the table has to leave its
    // listener list here.
    clearKeySources();
}

void Wavetable::sourceChanged()
{
    const juce::ScopedLock sl (writerLock);

    // The changed key may have moved past a neighbour, so the order is restored before the frames
    // are built from it.
    if (keySources.size() > 1)
        sortKeys();

    rebuild();
}

void Wavetable::sortKeys()
{
    std::stable_sort (keySources.begin(), keySources.end(),
                      [] (const auto& a, const auto& b) { return a->getPosition() < b->getPosition(); });
}

SourceBase* Wavetable::getKeySource (int index) const
{
    return getWaveKey (index);
}

std::shared_ptr<WaveSource> Wavetable::shareWaveKey (int index) const
{
    // The lock keeps the vector from changing while the pointer is copied; from then on the copy
    // keeps the key alive.
    const juce::ScopedLock sl (writerLock);
    return index >= 0 && index < (int) keySources.size() ? keySources[(size_t) index] : nullptr;
}

std::vector<SourceBase*> Wavetable::getKeySources() const
{
    std::vector<SourceBase*> result;
    result.reserve (keySources.size());
    for (const auto& k : keySources)
        result.push_back (k.get());
    return result;
}

SourceBase* Wavetable::addKeySource (int position)
{
    const juce::ScopedLock sl (writerLock);

    // One frame holds one key: a second would make the morph's spans ambiguous and
    // the editor could reach only one of them.
    for (const auto& k : keySources)
        if (k->getPosition() == position)
            return nullptr;

    auto key = std::make_unique<WaveSource>();
    key->setPositionQuietly (position);

    // The new key starts as what the table already holds at that frame, and its samples are
    // derived from the copied spectrum.
    const auto& frame = getFrame (clampPosition (position));
    std::copy (frame.getSpectrum(), frame.getSpectrum() + WaveSource::blockLength, key->getSpectrum());
    key->updateSamplesFromSpectrum();

    auto* raw = key.get();
    // Inserting before the first later key keeps the order without a sort: with keys at 0 and 255,
    // a key at 100 goes in at index 1.
    const auto where = std::upper_bound (keySources.begin(), keySources.end(), position,
                                         [] (int p, const auto& k) { return p < k->getPosition(); });
    keySources.insert (where, std::move (key));
    raw->addListener (this);
    rebuild();
    return raw;
}

void Wavetable::removeKeySource (int position)
{
    {
        // The inner block releases the lock before the listeners are called. When no key matches,
        // the return leaves the whole method, so nothing is rebuilt and nobody is told.
        const juce::ScopedLock sl (writerLock);
        const auto it = std::find_if (keySources.begin(), keySources.end(),
                                      [position] (const auto& k) { return k->getPosition() == position; });
        if (it == keySources.end())
            return;

        (*it)->removeListener (this);
        keySources.erase (it);
        rebuild();
    }

    listeners.call ([] (Listener& l) { l.keySourceRemoved(); });
}

// This does not rebuild, so the published frames stay as they were. replaceKeys calls it with
// writerLock already held, which works because the lock is re-entrant.
void Wavetable::clearKeySources()
{
    const juce::ScopedLock sl (writerLock);
    for (auto& k : keySources)
        k->removeListener (this);

    keySources.clear();
}

bool Wavetable::replaceKeys (std::vector<std::shared_ptr<WaveSource>> newKeys, int interpolation,
                             std::shared_ptr<const Attachment> own)
{
    // Check everything before touching the table, so a bad set changes nothing.
    std::vector<int> positions;
    positions.reserve (newKeys.size());

    for (const auto& key : newKeys)
    {
        if (key == nullptr)
            return false;

        positions.push_back (clampPosition (key->getPosition()));
    }

    if (! isUsableKeyLayout (positions))
        return false;

    {
        const juce::ScopedLock sl (writerLock);

        // Attachment, keys and interpolation change within one hold of the lock, so another holder
        // of it never meets a mixture of old and new.
        attachment = std::move (own);
        clearKeySources();

        for (auto& key : newKeys)
        {
            key->setPositionQuietly (clampPosition (key->getPosition()));
            key->addListener (this);
            keySources.push_back (std::move (key));
        }

        // Written files are in position order already; a hand-made one may not be,
        // and the morph reads the keys as ascending.
        sortKeys();

        interpolationType = interpolation;
        rebuild();
    }

    noteReplaced();
    listeners.call ([] (Listener& l) { l.tableReplaced(); });
    return true;
}

void Wavetable::computeFrames() const
{
    // With a key for every frame there is nothing to interpolate: key k becomes frame k by its
    // index, whatever the interpolation type. Like the other branches, this one must leave valid
    // spectra, since fillPublished copies nothing else.
    if (keySources.size() == (size_t) numFrames)
    {
        for (int k = 0; k < numFrames; ++k)
        {
            std::copy (keySources[(size_t) k]->getSamples(), keySources[(size_t) k]->getSamples() + frameLength,
                       frames[(size_t) k].getSamples());
            frames[(size_t) k].updateSpectrumFromSamples();
        }
    }
    else if (interpolationType == sampleWise)
    {
        interpolateSamples();

        for (int k = 0; k < numFrames; ++k)
            frames[(size_t) k].updateSpectrumFromSamples();
    }
    else
    {
        // Any other type (a hand-made file's) morphs spectrally: the frames are made
        // anew for a rebuild, so leaving them untouched would publish silence.
        morphSpectra();
    }
}

void Wavetable::morphSpectra() const
{
    std::array<Span, numFrames> spans;
    computeSpans (spans);

    for (int k = 0; k < numFrames; ++k)
    {
        auto& frame = frames[(size_t) k];
        auto* out = frame.getSpectrum();
        const auto& s = spans[(size_t) k];

        std::fill (out, out + WaveSource::blockLength, 0.0f);

        // A negative index means the frame has no keys to morph between; its cleared spectrum then
        // gives silence.
        if (s.a >= 0)
        {
            const float* p = keySources[(size_t) s.a]->getSpectrum();
            const float* q = keySources[(size_t) s.b]->getSpectrum();
            const float w = s.w;

            for (int n = 0; n < WaveSource::numBins; ++n)
            {
                const float pr = p[2 * n], pi = p[2 * n + 1];
                const float qr = q[2 * n], qi = q[2 * n + 1];

                const float magP = std::hypot (pr, pi);
                const float magQ = std::hypot (qr, qi);
                // Magnitudes are blended as square roots: halfway between 4 and 16 the root is 0.5
                // * 2 + 0.5 * 4 = 3, giving 9 rather than the linear 10.
                const float root = (1.0f - w) * std::sqrt (magP) + w * std::sqrt (magQ);
                const float m = root * root;

                float phase;
                // A zero bin in the first key has no phase of its own, so the second key's is
                // used. Otherwise the phase turns from the first key by w times the signed angle
                // between the two, taking the short way round: from 170 to -170 degrees, halfway
                // is 180, not 0.
                if (magP == 0.0f)
                    phase = std::atan2 (qi, qr);
                else
                    phase = std::atan2 (pi, pr) + w * std::atan2 (pr * qi - qr * pi, pr * qr + pi * qi);

                const auto bin = std::polar (m, phase);
                out[2 * n] = bin.real();
                out[2 * n + 1] = bin.imag();
            }
        }

        frame.updateSamplesFromSpectrum();
    }
}

void Wavetable::fillPublished (float* destination, int frame) const
{
    const float* spectrum = frames[(size_t) frame].getSpectrum();
    std::copy (spectrum, spectrum + WaveSource::numBins * 2, destination);
}

// At 48000 Hz and 440 Hz the limit is 54.5, so bins 0 to 54 stay and 55 is returned; at 100 Hz it
// is 240, beyond the last bin, and 129 is returned. A zero, negative or NaN frequency also keeps
// all bins. The range is tested before the cast to int, which a huge or infinite limit would
// overflow.
int Wavetable::firstRemovedBin (float frequency) const noexcept
{
    const double limit = (double) getSampleRate() * 0.5 / (double) frequency;

    if (! (frequency > 0.0f) || ! std::isfinite (limit) || limit >= (double) WaveSource::numBins)
        return WaveSource::numBins;

    return juce::jmin (WaveSource::numBins, juce::jmax (0, (int) limit) + 1);
}

// Frequencies with the same key give the same cycle, so a reader can skip rendering: at 48000 Hz,
// 440 and 441 Hz both give 55, while 445 Hz gives 54.
int Wavetable::getRenderKey (float frequency) const noexcept
{
    return firstRemovedBin (frequency);
}

bool Wavetable::renderFrame (float frequency, int frame, float* out) const noexcept
{
    return renderKeyedFrame (frequency, firstRemovedBin (frequency), frame, out);
}

bool Wavetable::renderKeyedFrame (float, int renderKey, int frame, float* out) const noexcept
{
    float bins[CycleTransform::numBins * 2];

    // Only the bins that survive the band limit are read. The key is the first bin
    // removed.
    const int cut = juce::jlimit (0, WaveSource::numBins, renderKey);

    // On failure out has not been written yet, so the caller's previous cycle is still whole.
    if (! readPublished (frame, bins, cut * 2))
        return false;

    // The local array starts uninitialised and only its first cut * 2 floats were read in, so the
    // removed bins must be zeroed before the inverse transform.
    std::fill (bins + cut * 2, bins + CycleTransform::numBins * 2, 0.0f);
    CycleTransform::inverse (bins, out);
    return true;
}
