/*
 * Turns a chosen brush shape into a run of samples, and draws a key frame's 256 samples as a
 * filled outline. In the palette, resized() sets the cells, mouseDown() finds the one that was
 * hit, the slider value carries its index to valueChanged(), and generate() reads the result; the
 * indices follow the Shape enum throughout. The editor puts its key's samples through levels() at
 * each paint and writes nothing back. Before that it checks a flag owned by its page, so it leaves
 * keys alone while they are being replaced.
 */
#include "WaveshapePalette.h"

#include <cmath>

namespace
{
    constexpr int shapeRow = 74, pairRow = 74, smallRow = 37, gap = 19;
    const juce::Colour accent { 0xff48f0ef };
}

WaveshapePalette::WaveshapePalette()
    : Tvx_Switch_Non_CC (TableEditorLayout::getImage ("Wavetable-3D/buttons/button-waveform.png"), numShapes)
{
    setRange (0.0, numShapes - 1.0, 1.0);
    setValue (0.0, juce::dontSendNotification);
}

const float* WaveshapePalette::generate (int n)
{
    if (selected < 0 || selected >= numShapes)
        return nullptr;

    n = juce::jlimit (1, (int) buffer.size(), n);
    auto* s = buffer.data();

    // A quarter of a sine covers a range of 1, stretched here to -1..1. From 0 the sine goes from
    // 0 to 1 and the result rises from -1; from pi it goes from 0 to -1 and the result falls from
    // 1. With n = 4, quarterRiseFast gives about -1, -0.23, 0.41, 0.85: the run stops one step
    // short of its end value.
    const auto quarter = [&] (float start, bool upperHalf)
    {
        float theta = start;
        const float step = juce::MathConstants<float>::halfPi / (float) n;
        for (int i = 0; i < n; ++i, theta += step)
            s[i] = upperHalf ? 2.0f * std::sin (theta) - 1.0f : (std::sin (theta) + 1.0f) * 2.0f - 1.0f;
    };

    switch (selected)
    {
        case sine:
        {
            float theta = 0.0f;
            const float step = juce::MathConstants<float>::twoPi / (float) n;
            for (int i = 0; i < n; ++i, theta += step)
                s[i] = std::sin (theta);
            break;
        }
        case square:
            for (int i = 0; i < n; ++i)
                s[i] = i < n / 2 ? 1.0f : -1.0f;
            break;
        case triangle:
        {
            const int q = n / 4;
            // Samples past 4 * q keep this zero when n isn't a multiple of 4. Below 4 the loop
            // doesn't run, so nothing is divided by a zero q. With n = 8 the run is 0, 0.5, 1,
            // 0.5, 0, -0.5, -1, -0.5.
            std::fill (s, s + n, 0.0f);
            for (int i = 0; i < q; ++i)
            {
                const float d = (float) i / (float) q;
                s[i] = d;
                s[q + i] = 1.0f - d;
                s[2 * q + i] = -d;
                s[3 * q + i] = d - 1.0f;
            }
            break;
        }
        case noise:
            for (int i = 0; i < n; ++i)
                s[i] = 2.0f * random.nextFloat() - 1.0f;
            break;
        case rampUp:
        {
            // The step is added before the store: n = 4 gives -0.5, 0, 0.5, 1, without the
            // starting -1.
            float v = -1.0f;
            for (int i = 0; i < n; ++i)
                s[i] = (v += 2.0f / (float) n);
            s[n - 1] = 1.0f; // the running sum lands a rounding error short
            break;
        }
        case rampDown:
        {
            float v = 1.0f;
            for (int i = 0; i < n; ++i)
                s[i] = (v -= 2.0f / (float) n);
            s[n - 1] = -1.0f;
            break;
        }
        case quarterRiseFast: quarter (0.0f, true); break;
        case quarterFallSlow: quarter (juce::MathConstants<float>::halfPi, true); break;
        case quarterFallFast: quarter (juce::MathConstants<float>::pi, false); break;
        case quarterRiseSlow: quarter (1.5f * juce::MathConstants<float>::pi, false); break;
        case flat:
        default:
            std::fill (s, s + n, 0.0f);
            break;
    }

    return s;
}

void WaveshapePalette::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    for (int i = 0; i < numShapes; ++i)
    {
        if (cells[(size_t) i].contains (p))
        {
            selectShape (i);
            return;
        }
    }
}

void WaveshapePalette::resized()
{
    const int w = getWidth();
    const int half = juce::jmin (w, (int) frameWidth / 2);
    auto r = getLocalBounds();
    const auto take = [&r] (int h) { return r.removeFromTop (juce::jmin (r.getHeight(), h)); };

    for (int i = 0; i < 4; ++i)
    {
        cells[(size_t) i] = take (shapeRow);
        take (gap);
    }

    // The right half gets the enum value after the left one, so paired shapes have to stay
    // adjacent in Shape.
    const auto pair = [&] (juce::Rectangle<int> row, int left)
    {
        cells[(size_t) left] = row.withWidth (half);
        cells[(size_t) left + 1] = row.withTrimmedLeft (half);
    };

    pair (take (pairRow), rampUp);
    take (gap);

    // The flat cell is taken from the bottom before the quarter rows, which share what is left. At
    // a height of 645, 180 remain here: 19 and 74 go to the bottom gap and the flat cell, 37 to
    // the first small row, 19 to a gap and 31 to the last row.
    r.removeFromBottom (juce::jmin (r.getHeight(), gap));
    cells[flat] = r.removeFromBottom (juce::jmin (r.getHeight(), shapeRow));

    pair (take (smallRow), quarterRiseFast);
    r.removeFromBottom (juce::jmin (r.getHeight(), gap));
    pair (r, quarterFallFast);
}

//==============================================================================
WaveSourceEditor::WaveSourceEditor (std::shared_ptr<WaveSource> s, const std::atomic<bool>& isStale)
    : sharedSource (std::move (s)), source (*sharedSource), stale (isStale) {}

std::array<float, 256> WaveSourceEditor::levels (const float* samples)
{
    float lo = samples[0], hi = samples[0];
    for (int i = 1; i < 256; ++i)
    {
        lo = juce::jmin (lo, samples[i]);
        hi = juce::jmax (hi, samples[i]);
    }

    // Only a key that leaves -1..1 is squeezed back into it, and only when it has a
    // range to squeeze; a constant one outside draws at the nearest edge.
    const bool rescale = (lo < -1.0f || hi > 1.0f) && hi > lo;

    std::array<float, 256> out;
    for (int i = 0; i < 256; ++i)
    {
        // With samples from -2 to 2, a sample of 1 becomes 0.5 and its level 0.25.
        const float s = rescale ? (samples[i] - lo) * 2.0f / (hi - lo) - 1.0f : samples[i];
        out[(size_t) i] = juce::jlimit (0.0f, 1.0f, 1.0f - (s + 1.0f) / 2.0f);
    }
    return out;
}

void WaveSourceEditor::paint (juce::Graphics& g)
{
    if (stale.load())
        return;

    const auto area = getLocalBounds().toFloat();
    if (area.isEmpty())
        return;

    const auto level = levels (source.getSamples());
    juce::Path path;
    // Starting and ending on the centre line makes the fill run between the wave and that line, on
    // both sides of it.
    path.startNewSubPath (area.getX(), area.getCentreY());
    for (int i = 0; i < 256; ++i)
        path.lineTo (area.getX() + (float) i / 256.0f * area.getWidth(), area.getY() + level[(size_t) i] * area.getHeight());
    path.lineTo (area.getRight(), area.getCentreY());
    path.closeSubPath();

    const auto halfAlpha = [] (juce::Colour c) { return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (c.getAlpha() * 0.5f))); };
    const auto darker = [] (juce::Colour c, float by)
    {
        return juce::Colour::fromRGBA ((juce::uint8) (c.getRed() / by), (juce::uint8) (c.getGreen() / by), (juce::uint8) (c.getBlue() / by), c.getAlpha());
    };

    g.setColour (darker (accent, 1.4f));
    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::ColourGradient fill (halfAlpha (accent), area.getX(), area.getY(), halfAlpha (accent), area.getX(), area.getBottom(), false);
    fill.addColour (0.5, halfAlpha (darker (accent, 1.75f)));
    g.setGradientFill (fill);
    g.fillPath (path);
}
