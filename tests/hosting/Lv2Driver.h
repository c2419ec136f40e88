/*
 * Loads the built bundle into a lilv world, instantiates the plug-in with URID map and
 * block-length options, and connects every port to memory the instance object owns. Each run()
 * forges an input sequence, resets the output buffer, processes one block and decodes the
 * parameter messages that come back. URIs become numbers through one shared map, which the
 * plug-in, the forge and the decoding all use. The constructor reports failure only through
 * isValid(), so check that before calling run().
 */
#pragma once

#include <juce_core/juce_core.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The built LV2 bundle driven through lilv, as Linux LV2 hosts (jalv, Ardour, Carla)
// drive it: the plug-in sees only LV2 features, ports and atom messages.
namespace tvxlv2
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The URID map a host gives its plug-ins.
struct UridMap
{
    LV2_URID map (const char* uri)
    {
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        // Appending before taking the size makes numbers start at 1, as LV2 reserves 0 for "no
        // URID". The first URI gets 1 and sits at uris[0], the second gets 2 and sits at uris[1];
        // run() relies on that offset to turn a number back into its URI.
        uris.push_back (uri);
        return ids[uri] = (LV2_URID) uris.size();
    }

    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri)
    {
        // The C interface carries no object, so the handle brings back the pointer stored in
        // `feature`.
        return static_cast<UridMap*> (handle)->map (uri);
    }

    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    // Holds this object's own address, so the map must stay where it is for as long as a plug-in
    // may call it.
    LV2_URID_Map feature { this, mapCallback };
};

// One instance of the built plug-in with its ports connected: audio out, the atom
// ports, and the wrapper's control ports.
class Lv2Instance
{
public:
    Lv2Instance()
    {
        world = lilv_world_new();
        // lilv expects a bundle URI to end in a slash, and getFullPathName() gives none.
        const auto bundle = juce::File (TVX_DEFAULT_LV2).getFullPathName() + "/";
        auto* bundleUri = lilv_new_file_uri (world, nullptr, bundle.toRawUTF8());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);

        auto* pluginUri = lilv_new_uri (world, TVX_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
        lilv_node_free (pluginUri);
        // Leaves `instance` null and both atom ports at -1, so isValid() is false; the destructor
        // still frees the world.
        if (plugin == nullptr)
            return;

        maxBlock = blockSize;
        const LV2_URID intType = urids.map (LV2_ATOM__Int);
        // The option carries a pointer to the value, not the value itself, which is why maxBlock
        // and minBlock are members and not locals.
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock };
        // An entry with zero key and null value ends the options array, as the null pointer ends
        // the feature list below.
        options[2] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

        mapFeature = { LV2_URID__map, &urids.feature };
        optionsFeature = { LV2_OPTIONS__options, options };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            return;

        auto* audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);

        const auto ports = lilv_plugin_get_num_ports (plugin);
        // Both vectors get their full size before any address is taken. Resizing them later would
        // leave the plug-in with dangling port pointers.
        controls.resize (ports, 0.0f);
        audio.resize (ports);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                audio[i].resize ((size_t) blockSize);
                lilv_instance_connect_port (instance, i, audio[i].data());
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                const bool input = lilv_port_is_a (plugin, port, inputClass);
                // One buffer serves each direction, so this layout fits a plug-in with one atom
                // input and one atom output.
                lilv_instance_connect_port (instance, i, input ? (void*) inputBuffer.data() : (void*) outputBuffer.data());
                (input ? inputPort : outputPort) = (int) i;
            }
            else
            {
                // The wrapper's "enabled" port must read on, the others off.
                auto* name = lilv_port_get_symbol (plugin, port);
                controls[i] = std::string (lilv_node_as_string (name)) == "enabled" ? 1.0f : 0.0f;
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }

        lilv_node_free (audioClass);
        lilv_node_free (atomClass);
        lilv_node_free (inputClass);
        // Activation comes after every port is connected and before the first run().
        lilv_instance_activate (instance);
    }

    // The plug-in holds pointers into this object's buffers, options and URID map, so a copy would
    // share an instance tied to the original's memory.
    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    ~Lv2Instance()
    {
        if (instance != nullptr)
        {
            // Deactivation must precede freeing, and the world goes last because the plug-in
            // description belongs to it. The port buffers are members, so they outlive this body.
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    bool isValid() const { return instance != nullptr && inputPort >= 0 && outputPort >= 0; }

    // One block, with a patch:Get in the input when asked; the patch:Set messages the
    // plug-in sends in it, by parameter URI, in real units.
    std::map<std::string, float> run (bool withPatchGet)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.feature);
        // Rewinds the forge to the start of the input buffer, so each block's sequence replaces
        // the last one.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inputBuffer.data()), inputBuffer.size() * sizeof (std::uint64_t));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        if (withPatchGet)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            // The patch:Get names no property, which asks for all of them.
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Get));
            lv2_atom_forge_pop (&forge, &object);
        }
        // Frames close from the inside out: the object first, then the sequence. Without the Get,
        // the result is a valid empty sequence.
        lv2_atom_forge_pop (&forge, &sequence);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outputBuffer.data());
        out->atom.type = urids.map (LV2_ATOM__Chunk);
        // Before a run, the size field tells the plug-in how much room it has: 16384 * 8 bytes
        // less the 8-byte atom header, 131064. The plug-in overwrites this header with its own
        // sequence, so it has to be set again for every block.
        out->atom.size = (uint32_t) (outputBuffer.size() * sizeof (std::uint64_t) - sizeof (LV2_Atom));

        lilv_instance_run (instance, blockSize);

        // Keyed by URI, so when one block sets a parameter twice the later value stays.
        std::map<std::string, float> sets;
        const LV2_URID setType = urids.map (LV2_PATCH__Set), property = urids.map (LV2_PATCH__property),
                       value = urids.map (LV2_PATCH__value), floatType = urids.map (LV2_ATOM__Float);
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != setType)
                continue;
            const LV2_Atom* key = nullptr;
            const LV2_Atom* number = nullptr;
            // Looks up both properties in one pass; the closing 0 ends the list, and a pointer
            // stays null if its property is absent. Messages lacking either one, or whose value is
            // not a float, are skipped.
            lv2_atom_object_get (object, property, &key, value, &number, 0);
            if (key != nullptr && number != nullptr && number->type == floatType)
                sets[urids.uris[((const LV2_Atom_URID*) key)->body - 1]] = ((const LV2_Atom_Float*) number)->body;
        }
        return sets;
    }

    // The label the bundle's data gives a parameter URI.
    std::string labelOf (const std::string& uri) const
    {
        auto* subject = lilv_new_uri (world, uri.c_str());
        auto* label = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
        auto* found = lilv_world_get (world, subject, label, nullptr);
        // The text is copied before its node is freed; a URI without a label gives an empty
        // string.
        std::string text = found != nullptr ? lilv_node_as_string (found) : "";
        lilv_node_free (found);
        lilv_node_free (label);
        lilv_node_free (subject);
        return text;
    }

    // The number of parameters the bundle publishes (patch:writable).
    int publishedParameters() const
    {
        auto* writable = lilv_new_uri (world, LV2_PATCH__writable);
        auto* values = lilv_plugin_get_value (plugin, writable);
        // Each parameter is one patch:writable value of the plug-in, so the size of the collection
        // is the count.
        const int count = values != nullptr ? (int) lilv_nodes_size (values) : 0;
        lilv_nodes_free (values);
        lilv_node_free (writable);
        return count;
    }

    // Needs a live instance, so call it only when isValid() holds.
    LV2_Handle handle() const { return lilv_instance_get_handle (instance); }
    const LilvPlugin* getPlugin() const { return plugin; }
    LilvWorld* getWorld() const { return world; }
    UridMap& getUrids() { return urids; }

private:
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    UridMap urids;
    int32_t maxBlock = blockSize, minBlock = 1;
    LV2_Options_Option options[3] {};
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<float> controls;
    // Indexed by port number like `controls`; entries for ports that carry no audio stay empty.
    std::vector<std::vector<float>> audio;
    // Elements of 64 bits give the 8-byte alignment atoms require; 1024 of them make 8192 bytes.
    std::vector<std::uint64_t> inputBuffer = std::vector<std::uint64_t> (1024);
    std::vector<std::uint64_t> outputBuffer = std::vector<std::uint64_t> (16384);
    // -1 marks a port not found, since 0 is a valid port index.
    int inputPort = -1, outputPort = -1;
};

}
