#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

// Small previous-version chunks built in code: the XML, its zlib stream, and the
// ".fxp" file around it.
namespace LegacyFixtures
{
    using Values = std::vector<std::pair<std::string, std::string>>;

    // <tarnovex version=...><patch name=...><parameter name= value=/>...[extra]</patch></tarnovex>
    inline std::string chunkXml (const std::string& version, const std::string& patchName, const Values& values,
                                 const std::string& extraInPatch = {})
    {
        std::string xml = "<?xml version=\"1.0\" ?>\n<tarnovex";
        if (! version.empty())
            xml += " version=\"" + version + "\"";
        xml += ">\n  <patch name=\"" + patchName + "\">\n";
        for (const auto& [name, value] : values)
            xml += "    <parameter name=\"" + name + "\" value=\"" + value + "\" />\n";
        xml += extraInPatch;
        xml += "  </patch>\n</tarnovex>\n";
        return xml;
    }

    inline juce::MemoryBlock deflate (const std::string& text)
    {
        juce::MemoryOutputStream out;
        {
            juce::GZIPCompressorOutputStream zip (out, 6);
            zip.write (text.data(), text.size());
        }
        return out.getMemoryBlock();
    }

    inline void putBigEndian (juce::MemoryOutputStream& out, juce::uint32 v)
    {
        out.writeIntBigEndian ((int) v);
    }

    // A ".fxp" chunk program of the previous version around a compressed chunk.
    inline juce::MemoryBlock fxpFile (const juce::MemoryBlock& chunk)
    {
        juce::MemoryOutputStream out;
        out.write ("CcnK", 4);
        putBigEndian (out, (juce::uint32) (52 + chunk.getSize()));
        out.write ("FPCh", 4);
        putBigEndian (out, 1);
        out.write ("Tvx2", 4);
        putBigEndian (out, 1);
        putBigEndian (out, 1);
        char name[28] {};
        out.write (name, sizeof (name));
        putBigEndian (out, (juce::uint32) chunk.getSize());
        out.write (chunk.getData(), chunk.getSize());
        return out.getMemoryBlock();
    }
}
