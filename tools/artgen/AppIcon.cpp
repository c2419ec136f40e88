#include "ArtGen.h"

#include <cmath>

namespace art
{
using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Rectangle;

// A dark tile with a stack of wave frames receding to the upper right, the way the
// table editor shows a wavetable, the front frame in our orange; the maker's dot in
// the lower right corner. Square, light on dark, so it reads on light and dark
// desktops alike.
juce::Image drawAppIcon (int size)
{
    return renderImage (size, size, [size] (Graphics& g)
    {
        const auto s = (float) size;
        const auto tile = Rectangle<float> (0.0f, 0.0f, s, s).reduced (s * 0.06f);
        const auto corner = s * 0.18f;

        drawSoftShadow (g, tile, corner, s * 0.03f, 0.45f, { s * 0.008f, s * 0.016f });
        g.setGradientFill (juce::ColourGradient (palette::rim, tile.getX(), tile.getY(),
                                                 palette::panel, tile.getRight(), tile.getBottom(), false));
        g.fillRoundedRectangle (tile, corner);
        g.setColour (Colour (0xff4a4b48));
        g.drawRoundedRectangle (tile.reduced (s * 0.004f), corner, juce::jmax (1.0f, s * 0.008f));

        // Frames from the back (dim, up and right) to the front (orange): each a cycle
        // whose harmonics grow from frame to frame, as a table morphs.
        constexpr int frames = 6;
        const auto area = tile.reduced (s * 0.14f, s * 0.2f);
        const auto shift = juce::Point<float> (s * 0.035f, -s * 0.04f);
        const auto waveWidth = area.getWidth() - shift.x * (float) (frames - 1);
        const auto amplitude = area.getHeight() * 0.22f;

        for (int f = frames - 1; f >= 0; --f)
        {
            const auto origin = juce::Point<float> (area.getX(), area.getBottom() - amplitude * 1.3f) + shift * (float) f;
            const auto morph = 1.0f - (float) f / (float) (frames - 1);
            Path wave;
            constexpr int steps = 96;
            for (int i = 0; i <= steps; ++i)
            {
                const auto phase = juce::MathConstants<float>::twoPi * (float) i / (float) steps;
                const auto y = std::sin (phase) + morph * 0.45f * std::sin (3.0f * phase) + morph * 0.2f * std::sin (5.0f * phase);
                const juce::Point<float> p (origin.x + waveWidth * (float) i / (float) steps, origin.y - y * amplitude / 1.3f);
                if (i == 0)
                    wave.startNewSubPath (p);
                else
                    wave.lineTo (p);
            }

            const auto front = f == 0;
            g.setColour (front ? palette::accent : palette::caption.withAlpha (0.25f + 0.1f * (float) (frames - 1 - f)));
            g.strokePath (wave, juce::PathStrokeType (juce::jmax (1.0f, s * (front ? 0.03f : 0.012f)),
                                                      juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        const auto dot = s * 0.09f;
        g.setColour (palette::accent);
        g.fillEllipse (tile.getRight() - s * 0.1f - dot, tile.getBottom() - s * 0.1f - dot, dot, dot);
    });
}
}
