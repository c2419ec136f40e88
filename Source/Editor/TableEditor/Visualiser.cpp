/*
 * Loads a table state into one of two private preview tables, copies the rebuilt frames out and
 * draws them once into a cached image. paint() copies that image and adds the white highlights on
 * top, so a moving position needs no full redraw. A load has to run loadTable(), render() and
 * repaint() in that order. A resize makes a new image and renders again from the copied frames,
 * without touching the tables.
 */
#include "Visualiser.h"

#include "TableStorage/TableFiles.h"
#include "TableStorage/TableState.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

Visualiser::Visualiser() : frames ((size_t) numFrames)
{
    clearFrames();
}

void Visualiser::clearFrames()
{
    for (auto& f : frames)
        f.fill (0.0f);
    keyPositions.clear();
}

void Visualiser::loadTable (TableBase& table, const juce::ValueTree& state)
{
    // Clearing comes first, so a state that is invalid or refused leaves zeroed frames and no key
    // positions instead of the previous table.
    clearFrames();
    lfoMode = table.getType() == TableBase::lfoTableType;
    if (! state.isValid() || ! TableState::setState (table, state))
        return;

    table.rebuild();
    for (int f = 0; f < numFrames; ++f)
    {
        const auto& source = table.getFrame (f);
        std::copy_n (source.getSamples(), frameSize, frames[(size_t) f].begin());
    }
    for (auto* key : table.getKeySources())
        if (key != nullptr)
            keyPositions.push_back (key->getPosition());
}

void Visualiser::showTable (bool lfo, const juce::ValueTree& state)
{
    if (lfo)
        loadTable (previewLfoTable, state);
    else
        loadTable (previewWavetable, state);
    render();
    repaint();
}

void Visualiser::showFile (const juce::String& path)
{
    const juce::File file (path);
    const bool lfo = ! path.endsWithIgnoreCase (previewWavetable.getFileExtension());
    const auto tree = file.existsAsFile() ? varnek::loadGzippedValueTree (file, TableFiles::getReadLimits()) : juce::ValueTree();
    showTable (lfo, tree);
}

void Visualiser::setBackgroundColour (juce::Colour c) { backgroundColour = c; }

void Visualiser::resized()
{
    const int W = getWidth(), H = getHeight();
    image = W > 0 && H > 0 ? juce::Image (juce::Image::ARGB, W, H, true) : juce::Image();

    // At 1040 by 540, c is 500 and e is 1000: a frame is 550 by 125, the first lies at (20, 395),
    // and each next one moves 5 right and 4 up. The last, index 85, lies at (445, 55).
    const auto c = (float) juce::jmax (H - 40, 0), e = (float) juce::jmax (W - 40, 0);
    frameHeight = (float) (int) (0.25f * c);
    frameWidth = (float) (int) (0.55f * e);
    startX = 20.0f;
    startY = c + 20.0f - frameHeight;
    shiftX = (float) (int) (0.0055f * e);
    shiftY = (float) (int) (0.008f * c);
    render();
}

juce::Rectangle<float> Visualiser::frameArea (int drawnIndex) const
{
    return { startX + (float) drawnIndex * shiftX, startY - (float) drawnIndex * shiftY, frameWidth, frameHeight };
}

void Visualiser::drawFrame (juce::Graphics& g, int frame, juce::Rectangle<float> area) const
{
    const auto& s = frames[(size_t) frame];
    auto yOf = [&] (float v)
    {
        // An LFO's 0 lies at the top and its 1 at the bottom. An oscillator's +1 lies at the top
        // and -1 at the bottom: 0.5 gives 0.25, a quarter of the way down.
        const auto p = lfoMode ? juce::jlimit (0.0f, 1.0f, v) : juce::jlimit (0.0f, 1.0f, 1.0f - (v + 1.0f) / 2.0f);
        return area.getY() + area.getHeight() * p;
    };

    // The bound keeps e + 2 inside the frame: the last segment joins samples 252 and 254.
    for (int e = 0; e < frameSize - 2; e += sampleStep)
        g.drawLine (area.getX() + (float) e / 256.0f * area.getWidth(), yOf (s[(size_t) e]),
                    area.getX() + (float) (e + 2) / 256.0f * area.getWidth(), yOf (s[(size_t) e + 2]), 1.5f);
}

void Visualiser::render()
{
    if (! image.isValid())
        return;

    ++renderCount;
    image.clear (image.getBounds());
    juce::Graphics g (image);
    const auto W = (float) getWidth(), H = (float) getHeight();
    g.setColour (backgroundColour);
    g.fillRect (0.0f, 0.0f, W, H);
    g.fillRect (10.0f, 10.0f, juce::jmax (0.0f, W - 20.0f), juce::jmax (0.0f, H - 20.0f));

    // Over the 86 drawn frames the alpha climbs from 26 to 246 of 255.
    float m = 0.1f;
    auto colour = juce::Colour (0xff83babe).withAlpha ((juce::uint8) 0x1a);
    for (int f = 0, i = 0; f < numFrames; f += frameStep, ++i)
    {
        g.setColour (colour);
        drawFrame (g, f, frameArea (i));
        m += 0.010195312f;
        colour = colour.withAlpha ((juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, m) * 255.0f));
    }
}

void Visualiser::attachTablePositionParameter (juce::RangedAudioParameter* parameter)
{
    positionListener = std::make_unique<varnek::AsyncAudioParameterListener>();
    positionListener->attach (parameter, [this] (float value)
    {
        currentPosition = (int) value;
        repaint();
    }, parameter != nullptr);
}

std::vector<int> Visualiser::getHighlightedFrames() const
{
    std::vector<int> drawn;
    if (positionListener != nullptr)
    {
        // Position 100 falls in the group 99..101, so frame 99 is drawn; the initial -1 matches no
        // group.
        for (int f = 0; f < numFrames; f += frameStep)
            if (currentPosition >= f && currentPosition < f + frameStep)
                drawn.push_back (f);
        return drawn;
    }

    for (int f = 0; f < numFrames; f += frameStep)
        for (auto k : keyPositions)
            if (k >= f && k < f + frameStep)
            {
                // Two keys in one group, say 3 and 5, give frame 3 just once.
                drawn.push_back (f);
                break;
            }
    return drawn;
}

void Visualiser::paint (juce::Graphics& g)
{
    if (image.isValid())
        g.drawImageAt (image, 0, 0);

    g.setColour (juce::Colours::white);
    for (auto f : getHighlightedFrames())
        drawFrame (g, f, frameArea (f / frameStep));
}
