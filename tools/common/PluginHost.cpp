#include "PluginHost.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <cstring>
#include <stdlib.h>
#include <unistd.h>

// The LV2 format resolves "~/.lv2" through getenv ("HOME") when it is made, on the
// thread that makes it (JUCE's file paths and lilv alike). This program's getenv lets
// that one thread see a home of this host's choosing (ScopedThreadHome below) and
// otherwise reads the environment exactly as the C library's does. Defined in the
// executable, it is the getenv of all its code, JUCE and lilv included.
namespace tvxhost
{
    namespace
    {
        // The home folder getenv reports to this thread while it is set.
        thread_local const char* threadHome = nullptr;
    }
}

extern "C" char* getenv (const char* name) noexcept
{
    if (tvxhost::threadHome != nullptr && std::strcmp (name, "HOME") == 0)
        return const_cast<char*> (tvxhost::threadHome);

    const auto length = std::strlen (name);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (std::strncmp (*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    return nullptr;
}

namespace tvxhost
{
Format guessFormat (const juce::String& location)
{
    if (location.endsWithIgnoreCase (".lv2") || location.endsWithIgnoreCase (".lv2/") || location.contains ("://"))
        return Format::lv2;
    return Format::vst3;
}

static juce::String readLv2Uri (const juce::File& bundle)
{
    // The bundle's manifest names the plug-in's URI on its first "a lv2:Plugin" subject.
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (manifest))
    {
        const auto trimmed = line.trim();
        if (trimmed.startsWithChar ('<'))
        {
            const auto uri = trimmed.fromFirstOccurrenceOf ("<", false, false).upToFirstOccurrenceOf (">", false, false);
            if (uri.contains ("://") && ! uri.contains ("#"))
                return uri;
        }
    }
    return {};
}

// JUCE's LV2 host reads every bundle in ~/.lv2, /usr/lib/lv2 and /usr/local/lib/lv2
// when its format is made, whatever LV2_PATH says, and then the folders it is asked
// to search. Loading one bundle by its path should not depend on what else the user
// keeps: the home folder's bundles are left out by making the format under a home of
// this process's own, and the bundle is searched through a folder that holds a link
// to it alone, not through its parent (which may hold any number of other bundles).
// The system folders cannot be left out; a broken bundle there is reported by lilv
// on the error stream and skipped.
namespace
{
    juce::File makePrivateFolder (const char* prefix)
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile (juce::String (prefix) + "-XXXXXX").getFullPathName().toStdString();
        std::vector<char> path (pattern.begin(), pattern.end());
        path.push_back (0);
        if (::mkdtemp (path.data()) == nullptr)
            return {};

        // Removed when the process ends normally; the format's world may read the
        // bundle's files for as long as an instance lives.
        static std::vector<std::string> made;
        static const bool registered = []
        {
            std::atexit ([] { for (const auto& folder : made) { std::error_code e; std::filesystem::remove_all (folder, e); } });
            return true;
        }();
        juce::ignoreUnused (registered);
        made.emplace_back (path.data());
        return juce::File (juce::String::fromUTF8 (path.data()));
    }

    // The empty home the LV2 format is made under (one per process).
    const juce::File& emptyHome()
    {
        static const juce::File home = makePrivateFolder ("tvx-lv2-home");
        return home;
    }

    // Makes getenv report another HOME, to the calling thread alone, for its lifetime.
    // The process environment is never written: setenv while any other thread may
    // call getenv is undefined behaviour (a live instance's message thread reads HOME
    // and the data root at any moment), and even where the C library survives it, that
    // thread would see the wrong home meanwhile.
    class ScopedThreadHome
    {
    public:
        explicit ScopedThreadHome (const juce::File& home) : previous (threadHome)
        {
            if (home == juce::File())
                return;
            path = home.getFullPathName().toStdString();
            threadHome = path.c_str();
        }

        ~ScopedThreadHome() { threadHome = previous; }

        ScopedThreadHome (const ScopedThreadHome&) = delete;
        ScopedThreadHome& operator= (const ScopedThreadHome&) = delete;

    private:
        const char* previous;
        std::string path;
    };

    // A folder holding only a link to the bundle, for the LV2 host to search (one link
    // per bundle path, kept for the process's lifetime).
    juce::File folderWithOnly (const juce::File& bundle)
    {
        static std::map<juce::String, juce::File> folders;
        const auto key = bundle.getFullPathName();
        if (const auto found = folders.find (key); found != folders.end())
            return found->second;

        const auto folder = makePrivateFolder ("tvx-lv2-bundle");
        if (folder == juce::File() || ! bundle.createSymbolicLink (folder.getChildFile (bundle.getFileName()), true))
            return {};

        folders[key] = folder;
        return folder;
    }

    std::unique_ptr<juce::AudioPluginFormat> makeFormat (Format format, bool privateHome)
    {
        if (format == Format::vst3)
        {
           #if JUCE_PLUGINHOST_VST3
            return std::make_unique<juce::VST3PluginFormat>();
           #else
            return {};
           #endif
        }

       #if JUCE_PLUGINHOST_LV2
        const ScopedThreadHome home (privateHome ? emptyHome() : juce::File());
        return std::make_unique<juce::LV2PluginFormat>();
       #else
        juce::ignoreUnused (privateHome);
        return {};
       #endif
    }
}

// One bundle's format and description, found once: what every instance of it is
// made from.
struct Session::Loader
{
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    juce::String error; // empty when instances can be made
};

static std::unique_ptr<Session::Loader> findPlugin (Format format, const juce::String& location)
{
    auto loader = std::make_unique<Session::Loader>();
    auto& result = *loader;
    auto& formats = loader->formats;

    const juce::String formatName = format == Format::vst3 ? "VST3" : "LV2";
    const bool byUri = format == Format::lv2 && location.contains ("://");

    // Only the format asked for is made: a VST3 load reads no LV2 folder at all. An
    // LV2 plug-in named by its URI is looked for in the usual folders, the user's too.
    auto ownedFormat = makeFormat (format, ! byUri);
    if (ownedFormat == nullptr)
    {
        result.error = "This host was built without " + formatName + " support";
        return loader;
    }

    auto* pluginFormat = ownedFormat.get();
    formats.addFormat (ownedFormat.release());

    juce::String identifier = location;

    if (format == Format::vst3)
    {
        const juce::File bundle (location);
        if (! bundle.exists())
        {
            result.error = "No plug-in at " + location;
            return loader;
        }
        identifier = bundle.getFullPathName();
    }
    else if (! byUri)
    {
        const juce::File bundle (location);
        if (! bundle.isDirectory() || ! bundle.getChildFile ("manifest.ttl").existsAsFile())
        {
            result.error = "No LV2 bundle at " + location;
            return loader;
        }

        identifier = readLv2Uri (bundle);
        if (identifier.isEmpty())
        {
            result.error = "The LV2 bundle at " + location + " names no plug-in";
            return loader;
        }

        // lilv keeps the first bundle it finds for a URI and ignores later ones: a copy
        // installed in a system folder would be loaded in place of this bundle.
        {
            juce::OwnedArray<juce::PluginDescription> installed;
            pluginFormat->findAllTypesForFile (installed, identifier);
            if (! installed.isEmpty())
            {
                result.error = "Another copy of " + identifier + " is installed in a system LV2 folder;"
                               " the LV2 host would load that one instead of " + location;
                return loader;
            }
        }

        const auto searched = folderWithOnly (bundle);
        if (searched == juce::File())
        {
            result.error = "Could not make a folder to load the LV2 bundle at " + location + " from";
            return loader;
        }
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (searched.getFullPathName()), false);
    }

    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, identifier);

    if (found.isEmpty())
    {
        result.error = "No " + formatName + " plug-in found at " + location;
        return loader;
    }

    loader->description = *found[0];
    return loader;
}

Session::Session() = default;
Session::~Session() = default;

LoadResult Session::load (Format format, const juce::String& location, double sampleRate, int blockSize)
{
    const auto key = juce::String (format == Format::vst3 ? "vst3:" : "lv2:") + location;
    auto& loader = loaders[key];
    if (loader == nullptr)
        loader = findPlugin (format, location);

    LoadResult result;
    if (loader->error.isNotEmpty())
    {
        result.error = loader->error;
        return result;
    }

    juce::String error;
    result.instance = loader->formats.createPluginInstance (loader->description, sampleRate, blockSize, error);
    if (result.instance == nullptr)
        result.error = error.isNotEmpty() ? error : "The plug-in could not be created";
    return result;
}

LoadResult loadPlugin (Format format, const juce::String& location, double sampleRate, int blockSize)
{
    Session session;
    return session.load (format, location, sampleRate, blockSize);
}
}
