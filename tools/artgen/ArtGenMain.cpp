// artgen: draws every bitmap of the data archive, or our logos.
//
//   artgen images <output folder> <Roboto folder> <Lato folder>
//       empties the folder, then writes each image of the manifest at its archive path
//   artgen logos <output folder> <Roboto folder> <Lato folder>
//       writes "VK-logo-white-orange-dot.png" (400 x 152) and "VK-grey.png" (360 x 82)
//   artgen icons <output folder> <Roboto folder> <Lato folder>
//       writes the desktop icon as <size>x<size>/apps/tarnovex3.png for the icon theme
//
// Everything is drawn single-threaded, without clocks or random numbers, so two runs
// write the same bytes. Exit status 0 on success, 1 on a usage error, 2 on failure.

#include "ArtGen.h"
#include "Manifest.h"

#include "Parameters/Tvx_ValueTreeState.h"

#include "StandInProcessor.h"

#include <cmath>
#include <iostream>

namespace
{
    // Holds the product's parameter layout so the displays can print its value texts.
    class LayoutHolder : public tvxtest::StandInProcessor
    {
    public:
        LayoutHolder() : state (*this, nullptr, "parameter_data", Tvx_ValueTreeState::createParameterLayout (nullptr)) {}

        juce::StringArray valueTexts (const juce::String& id)
        {
            juce::StringArray texts;
            if (auto* p = state.getParameter (id))
            {
                // The texts the display's menu lists, when the parameter names every
                // value; otherwise the text of each whole value.
                const auto range = p->getNormalisableRange();
                const auto count = (int) std::lround (range.end - range.start) + 1;
                texts = p->getAllValueStrings();
                if (texts.size() != count)
                {
                    texts.clear();
                    for (int i = 0; i < count; ++i)
                        texts.add (p->getText (range.convertTo0to1 (range.start + (float) i), 100));
                }
            }
            return texts;
        }

    private:
        juce::AudioProcessorValueTreeState state;
    };

    bool writeImage (const juce::Image& image, const juce::File& file)
    {
        juce::MemoryOutputStream out;
        bool ok = false;
        if (file.hasFileExtension ("jpg"))
        {
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (0.93f);
            ok = jpeg.writeImageToStream (image.convertedToFormat (juce::Image::RGB), out);
        }
        else
        {
            ok = juce::PNGImageFormat().writeImageToStream (image, out);
        }

        return ok && file.getParentDirectory().createDirectory().wasOk()
               && file.replaceWithData (out.getData(), out.getDataSize());
    }
}

int main (int argc, char** argv)
{
    const juce::String mode (argv[argc > 1 ? 1 : 0]);
    if (argc != 5 || (mode != "images" && mode != "logos" && mode != "icons"))
    {
        std::cerr << "usage: artgen images|logos|icons <output folder> <Roboto folder> <Lato folder>\n";
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto output = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));

    juce::String error;
    if (! art::Fonts::load (cwd.getChildFile (argv[3]), cwd.getChildFile (argv[4]), error))
    {
        std::cerr << "artgen: " << error << " (install fonts-roboto-unhinted and fonts-lato)\n";
        art::Fonts::release();
        return 2;
    }

    art::ImageSet images;
    try
    {
        if (mode == "logos")
        {
            images["VK-logo-white-orange-dot.png"] = art::drawLargeLogo();
            images["VK-grey.png"] = art::drawHeaderLogo();
        }
        else if (mode == "icons")
        {
            for (const int size : { 48, 128, 256 })
                images[juce::String (size) + "x" + juce::String (size) + "/apps/tarnovex3.png"] = art::drawAppIcon (size);
        }
        else
        {
            LayoutHolder layout;
            art::drawInstrumentArt (images, [&] (const juce::String& id) { return layout.valueTexts (id); });
            art::drawTableEditorArt (images);
            images["Logos/VK-logo-white-orange-dot.png"] = art::drawLargeLogo();

            for (const auto& e : ArtManifest::entries)
                if (images.count (e.path) == 0)
                    throw std::runtime_error (std::string ("not drawn: ") + e.path);

            output.deleteRecursively();
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "artgen: " << e.what() << "\n";
        art::Fonts::release();
        return 2;
    }

    int status = 0;
    for (const auto& [path, image] : images)
    {
        if (! writeImage (image, output.getChildFile (path)))
        {
            std::cerr << "artgen: cannot write " << output.getChildFile (path).getFullPathName() << "\n";
            status = 2;
            break;
        }
    }

    images.clear();
    art::Fonts::release();
    return status;
}
