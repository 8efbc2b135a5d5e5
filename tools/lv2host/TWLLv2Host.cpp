/*
 * Loads a plug-in from an LV2 bundle through lilv and runs it offline, one block at a time. The
 * constructor maps the urids and fills the options, reads the ports and parameters from the
 * bundle's description, then instantiates, connects and activates. Parameter changes wait in a
 * queue until process forges them into the atom inputs as patch:Set events; values the plug-in
 * sends back are collected after the run. Saving and restoring state go through C callbacks that
 * translate urids to URI strings and back, so a saved State does not depend on one host's
 * numbering.
 */
#include "tools/lv2host/TWLLv2Host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace
{

// Owns a node that lilv hands over (those its "get" calls return).
struct NodeDeleter
{
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

// Owns a whole collection. The nodes read from it with lilv_nodes_get belong to the collection, so
// they must not be put in a Node.
struct NodesDeleter
{
    void operator()(LilvNodes* nodes) const { lilv_nodes_free(nodes); }
};
using Nodes = std::unique_ptr<LilvNodes, NodesDeleter>;

// The host's urid table. Ids start at 1 (0 means "no id") and stay valid for
// the life of the host, as the urid feature requires; the strings live in a
// deque so that unmap can hand out stable pointers.
class UridTable
{
public:
    // The id is the table's size after the append, so the first URI sits at uris[0] and gets 1. A
    // URI that was mapped before gets its old id again and adds nothing.
    LV2_URID map(const char* uri)
    {
        auto found = ids.find(uri);
        if (found != ids.end())
            return found->second;
        uris.emplace_back(uri);
        const auto id = static_cast<LV2_URID>(uris.size());
        ids.emplace(uris.back(), id);
        return id;
    }

    // Reverses map by looking at id - 1. An id of 0 or one not handed out yet gives null, which
    // the state callbacks test for.
    const char* unmap(LV2_URID id) const
    {
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

private:
    std::deque<std::string> uris;
    std::unordered_map<std::string, LV2_URID> ids;
};

// Integers are accepted too, because a description may write a bound as 1 instead of 1.0 and lilv
// gives the two different node types. A null node, or one of another type such as a string, yields
// the fallback.
float nodeAsFloat(const LilvNode* node, float fallback)
{
    return node != nullptr && lilv_node_is_float(node) ? lilv_node_as_float(node)
           : node != nullptr && lilv_node_is_int(node) ? static_cast<float>(lilv_node_as_int(node))
                                                       : fallback;
}

// JUCE's wrapper, among others, asks for more than the smallest sequence; a
// patch:Set of one float takes well under 100 bytes.
constexpr uint32_t minimumAtomBufferBytes = 8192;

} // namespace

// The features point at sibling members and at this object, and the plug-in holds pointers to the
// control values and atom buffers. An Impl must therefore stay at one address for as long as the
// instance lives.
struct TWLLv2Host::Impl
{
    struct AtomPort
    {
        uint32_t index = 0;
        std::vector<uint64_t> storage; // 64-bit words keep the atoms aligned
        // This is the capacity of the buffer, not the length of the atoms now in it.
        uint32_t bytes() const { return static_cast<uint32_t>(storage.size() * sizeof(uint64_t)); }
        LV2_Atom* atom() { return reinterpret_cast<LV2_Atom*>(storage.data()); }
    };

    // One change queued by setParameter, sent with the next block.
    struct PendingSet
    {
        LV2_URID property;
        float value;
    };

    UridTable urids;
    LV2_Atom_Forge forge{};
    bool forgeReady = false;
    // A lambda without captures converts to the plain function pointer that LV2 expects, so the
    // Impl travels as the handle instead.
    LV2_URID_Map mapFeatureData{this, [](LV2_URID_Map_Handle h, const char* uri) {
                                    return static_cast<Impl*>(h)->urids.map(uri);
                                }};
    LV2_URID_Unmap unmapFeatureData{this, [](LV2_URID_Unmap_Handle h, LV2_URID id) {
                                        return static_cast<Impl*>(h)->urids.unmap(id);
                                    }};

    // The options array holds the addresses of these four fields, not their values, so they must
    // live as long as the options do.
    float sampleRateOption = 0.0f;
    int32_t minBlockOption = 1;
    int32_t maxBlockOption = 0;
    int32_t nominalBlockOption = 0;
    std::vector<LV2_Options_Option> options;

    LV2_Feature mapFeature{LV2_URID__map, &mapFeatureData};
    LV2_Feature unmapFeature{LV2_URID__unmap, &unmapFeatureData};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    LV2_Feature boundedBlockFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // The null entry ends the list, as LV2 requires. The same array is passed on instantiation and
    // to the plug-in's save and restore calls.
    const LV2_Feature* features[5]{&mapFeature, &unmapFeature, &optionsFeature, &boundedBlockFeature, nullptr};

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    bool active = false;

    std::string uri;
    std::string name;
    uint32_t maxBlock = 0;
    // Port indexes in the order the plug-in declares them. If the audio inputs are ports 2 and 5,
    // inputs[1] of process goes to port 5.
    std::vector<uint32_t> audioInputPorts;
    std::vector<uint32_t> audioOutputPorts;
    // The plug-in is connected to these elements directly, so the vector must not change size
    // after the constructor has connected them.
    std::vector<float> controlValues; // one per port; only control ports use theirs
    std::vector<AtomPort> atomInputs;
    std::vector<AtomPort> atomOutputs;
    std::vector<Parameter> parameters;
    // Runs parallel to parameters: element n is the urid of parameter n's URI, and setParameter
    // and reportedValue rely on that.
    std::vector<LV2_URID> parameterUrids;
    std::vector<PendingSet> pending;
    // The latest value received for each property. It is kept across blocks, so a value reported
    // once stays readable.
    std::unordered_map<LV2_URID, float> reported;
    // Used by process when the caller passes no inputs or no outputs. Both are as long as the
    // largest block.
    std::vector<float> silence;
    std::vector<float> discard;

    LV2_URID atomSequence = 0, atomChunk = 0, atomFloat = 0, atomInt = 0, atomUrid = 0, atomObject = 0;
    LV2_URID patchSet = 0, patchProperty = 0, patchValue = 0;

    // Also cleans up after a constructor that threw midway, hence the tests for what exists. The
    // instance goes before the world, since it was made from a plug-in description the world owns.
    ~Impl()
    {
        if (instance != nullptr)
        {
            if (active)
                lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
        if (world != nullptr)
            lilv_world_free(world);
    }

    // Needs atomFloat and atomInt mapped beforehand, because they go into the entries as the value
    // types.
    void fillOptions(double sampleRate, uint32_t maxBlockLength)
    {
        sampleRateOption = static_cast<float>(sampleRate);
        maxBlockOption = static_cast<int32_t>(maxBlockLength);
        nominalBlockOption = static_cast<int32_t>(maxBlockLength);
        const auto option = [this](const char* key, LV2_URID type, const void* value, uint32_t size) {
            return LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, urids.map(key), size, type, value};
        };
        // The last entry, with key and value zero, marks the end of the array for the plug-in.
        options = {
            option(LV2_PARAMETERS__sampleRate, atomFloat, &sampleRateOption, sizeof(float)),
            option(LV2_BUF_SIZE__minBlockLength, atomInt, &minBlockOption, sizeof(int32_t)),
            option(LV2_BUF_SIZE__maxBlockLength, atomInt, &maxBlockOption, sizeof(int32_t)),
            option(LV2_BUF_SIZE__nominalBlockLength, atomInt, &nominalBlockOption, sizeof(int32_t)),
            LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        // Taken after the assignment, which may have moved the vector's storage.
        optionsFeature.data = options.data();
    }

    void findPlugin(const std::filesystem::path& bundle)
    {
        std::error_code ec;
        // Yields an absolute path with links resolved and fails if the folder does not exist.
        const auto folder = std::filesystem::canonical(bundle, ec);
        if (ec || !std::filesystem::is_directory(folder))
            throw Error("no LV2 bundle folder at " + bundle.string());

        world = lilv_world_new();
        // A bundle URI ends in a slash. Without it the folder's name would count as a file, and
        // relative names inside the bundle would resolve against the parent folder.
        Node bundleUri{lilv_new_file_uri(world, nullptr, (folder.string() + "/").c_str())};
        lilv_world_load_bundle(world, bundleUri.get());

        const LilvPlugins* all = lilv_world_get_all_plugins(world);
        LILV_FOREACH(plugins, i, all)
        {
            const LilvPlugin* candidate = lilv_plugins_get(all, i);
            // The first plug-in whose bundle matches is taken; others in the same bundle are
            // ignored.
            if (lilv_node_equals(lilv_plugin_get_bundle_uri(candidate), bundleUri.get()))
            {
                plugin = candidate;
                break;
            }
        }
        if (plugin == nullptr)
            throw Error("the bundle " + folder.string() + " declares no plug-in");
        if (!lilv_plugin_verify(plugin))
            throw Error("the plug-in of " + folder.string() + " has an invalid description");

        uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
        // lilv_plugin_get_name returns a node the caller must free, while the URI node above
        // belongs to the plug-in. A plug-in without a name is shown by its URI.
        Node nameNode{lilv_plugin_get_name(plugin)};
        name = nameNode ? lilv_node_as_string(nameNode.get()) : uri;
    }

    void describePorts()
    {
        Node audioClass{lilv_new_uri(world, LV2_CORE__AudioPort)};
        Node controlClass{lilv_new_uri(world, LV2_CORE__ControlPort)};
        Node atomClass{lilv_new_uri(world, LV2_ATOM__AtomPort)};
        Node inputClass{lilv_new_uri(world, LV2_CORE__InputPort)};
        Node outputClass{lilv_new_uri(world, LV2_CORE__OutputPort)};
        Node connectionOptional{lilv_new_uri(world, LV2_CORE__connectionOptional)};
        Node designation{lilv_new_uri(world, LV2_CORE__designation)};
        Node freeWheeling{lilv_new_uri(world, LV2_CORE__freeWheeling)};
        Node minimumSize{lilv_new_uri(world, LV2_RESIZE_PORT__minimumSize)};

        const uint32_t count = lilv_plugin_get_num_ports(plugin);
        // Every port gets a slot, whatever its kind, so a port's index is also its index here.
        controlValues.assign(count, 0.0f);
        for (uint32_t index = 0; index < count; ++index)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
            const bool input = lilv_port_is_a(plugin, port, inputClass.get());
            const bool output = lilv_port_is_a(plugin, port, outputClass.get());
            if (lilv_port_is_a(plugin, port, audioClass.get()))
            {
                (input ? audioInputPorts : audioOutputPorts).push_back(index);
            }
            else if (lilv_port_is_a(plugin, port, controlClass.get()))
            {
                // Stays null when the port declares no default, and the control then starts at 0.
                LilvNode* def = nullptr;
                lilv_port_get_range(plugin, port, &def, nullptr, nullptr);
                controlValues[index] = nodeAsFloat(def, 0.0f);
                lilv_node_free(def);
                // This host renders offline, never against a clock.
                Node role{lilv_port_get(plugin, port, designation.get())};
                if (input && role && lilv_node_equals(role.get(), freeWheeling.get()))
                    controlValues[index] = 1.0f;
            }
            else if (lilv_port_is_a(plugin, port, atomClass.get()) && (input || output))
            {
                Node size{lilv_port_get(plugin, port, minimumSize.get())};
                // The port's own minimum size counts only when it is above the host's floor: 20000
                // gives 20000 bytes, while 4096 or no value gives 8192.
                const auto bytes = std::max<uint32_t>(
                    minimumAtomBufferBytes, size ? static_cast<uint32_t>(lilv_node_as_int(size.get())) : 0);
                AtomPort atomPort;
                atomPort.index = index;
                // Rounds up to whole 64-bit words: 8193 bytes become 1025 words, which is 8200
                // bytes.
                atomPort.storage.assign((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
                (input ? atomInputs : atomOutputs).push_back(std::move(atomPort));
            }
            else if (!lilv_port_has_property(plugin, port, connectionOptional.get()))
            {
                throw Error("port " + std::to_string(index) + " of " + uri + " is of a kind this host does not serve");
            }
        }
    }

    // Takes the plug-in's patch:writable properties as its parameters and looks up their details
    // in the world. A plug-in that lists none simply has an empty parameter list.
    void describeParameters()
    {
        Node writable{lilv_new_uri(world, LV2_PATCH__writable)};
        Node label{lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label")};
        Node minimum{lilv_new_uri(world, LV2_CORE__minimum)};
        Node maximum{lilv_new_uri(world, LV2_CORE__maximum)};
        Node deflt{lilv_new_uri(world, LV2_CORE__default)};
        Node scalePoint{lilv_new_uri(world, LV2_CORE__scalePoint)};
        Node rdfValue{lilv_new_uri(world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#value")};

        Nodes properties{lilv_plugin_get_value(plugin, writable.get())};
        if (!properties)
            return;
        LILV_FOREACH(nodes, i, properties.get())
        {
            const LilvNode* property = lilv_nodes_get(properties.get(), i);
            // A parameter is addressed by its URI in patch:Set messages, so a property without one
            // could not be set.
            if (!lilv_node_is_uri(property))
                continue;
            Parameter parameter;
            parameter.uri = lilv_node_as_uri(property);
            Node labelNode{lilv_world_get(world, property, label.get(), nullptr)};
            parameter.label = labelNode ? lilv_node_as_string(labelNode.get()) : parameter.uri;
            Node minNode{lilv_world_get(world, property, minimum.get(), nullptr)};
            Node maxNode{lilv_world_get(world, property, maximum.get(), nullptr)};
            Node defNode{lilv_world_get(world, property, deflt.get(), nullptr)};
            // Missing bounds become 0 and 1, and a missing default becomes the minimum: with a
            // minimum of -60 and no default, the default is -60.
            parameter.minimum = nodeAsFloat(minNode.get(), 0.0f);
            parameter.maximum = nodeAsFloat(maxNode.get(), 1.0f);
            parameter.defaultValue = nodeAsFloat(defNode.get(), parameter.minimum);
            Nodes points{lilv_world_find_nodes(world, property, scalePoint.get(), nullptr)};
            if (points)
            {
                LILV_FOREACH(nodes, p, points.get())
                {
                    const LilvNode* point = lilv_nodes_get(points.get(), p);
                    Node pointLabel{lilv_world_get(world, point, label.get(), nullptr)};
                    Node pointValue{lilv_world_get(world, point, rdfValue.get(), nullptr)};
                    // A scale point needs both its label and its value to be listed.
                    if (pointLabel && pointValue)
                        parameter.scalePoints.emplace_back(lilv_node_as_string(pointLabel.get()),
                                                           nodeAsFloat(pointValue.get(), 0.0f));
                }
            }
            // The urid is mapped before the move below, which leaves parameter.uri without a
            // dependable value.
            parameterUrids.push_back(urids.map(parameter.uri.c_str()));
            parameters.push_back(std::move(parameter));
        }
    }

    // Returns the port's index, which doubles as its slot in controlValues. An unknown symbol
    // throws, so callers can index without a test of their own.
    uint32_t controlPortIndex(const std::string& symbol) const
    {
        Node symbolNode{lilv_new_string(world, symbol.c_str())};
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbolNode.get());
        if (port == nullptr)
            throw Error("the plug-in " + uri + " has no port \"" + symbol + "\"");
        return lilv_port_get_index(plugin, port);
    }

    // Rebuilds the sequence from the start of the buffer, replacing what it held. With
    // withParameters false the result is a valid sequence without events.
    void writeInputSequence(AtomPort& port, bool withParameters)
    {
        // The forge maps its atom types once: mapping them with every block
        // cost more than a small block of the plug-in's own work.
        if (!forgeReady)
        {
            lv2_atom_forge_init(&forge, &mapFeatureData);
            forgeReady = true;
        }
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(port.storage.data()), port.bytes());
        LV2_Atom_Forge_Frame sequence;
        // The unit 0 means that event times count audio frames.
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        if (withParameters)
        {
            for (const auto& set : pending)
            {
                LV2_Atom_Forge_Frame object;
                // All changes are stamped with frame 0 and keep their queue order, so when one
                // parameter was set twice, the later value comes last.
                lv2_atom_forge_frame_time(&forge, 0);
                lv2_atom_forge_object(&forge, &object, 0, patchSet);
                lv2_atom_forge_key(&forge, patchProperty);
                lv2_atom_forge_urid(&forge, set.property);
                lv2_atom_forge_key(&forge, patchValue);
                lv2_atom_forge_float(&forge, set.value);
                lv2_atom_forge_pop(&forge, &object);
            }
        }
        // The forge adds each write to the size of every open frame. Each object is closed before
        // the next event starts, and the sequence is closed last.
        lv2_atom_forge_pop(&forge, &sequence);
    }

    // The patch:Set messages the plug-in wrote to an output sequence. The
    // sequence's size is checked against the buffer: a plug-in that wrote
    // nothing may leave the chunk header in place.
    void readOutputSequence(AtomPort& port)
    {
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(port.storage.data());
        // The atom's size leaves out its own 8-byte header, so an 8192-byte buffer can hold a
        // sequence with a size of at most 8184.
        if (sequence->atom.type != atomSequence || sequence->atom.size + sizeof(LV2_Atom) > port.bytes())
            return;
        LV2_ATOM_SEQUENCE_FOREACH(sequence, event)
        {
            if (event->body.type != atomObject)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
            if (object->body.otype != patchSet)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // Fills the two pointers for the keys it finds and leaves the others null. The closing
            // 0 ends the list of keys.
            lv2_atom_object_get(object, patchProperty, &property, patchValue, &value, 0);
            // Types are checked before the casts, so a message with another kind of value is
            // skipped. A later message for the same property replaces the earlier one.
            if (property != nullptr && property->type == atomUrid && value != nullptr && value->type == atomFloat)
                reported[reinterpret_cast<const LV2_Atom_URID*>(property)->body] =
                    reinterpret_cast<const LV2_Atom_Float*>(value)->body;
        }
    }

    // Null when the plug-in offers no state extension. The save and restore members can be null as
    // well, so callers test those too.
    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    }
};

TWLLv2Host::TWLLv2Host(const std::filesystem::path& bundle, double sampleRate, uint32_t maxBlockLength)
    : impl(std::make_unique<Impl>())
{
    // Written as a negation so that a sample rate that is not a number is refused too.
    if (!(sampleRate > 0.0) || maxBlockLength == 0)
        throw Error("the sample rate and the maximum block length must be positive");

    auto& d = *impl;
    d.maxBlock = maxBlockLength;
    d.atomSequence = d.urids.map(LV2_ATOM__Sequence);
    d.atomChunk = d.urids.map(LV2_ATOM__Chunk);
    d.atomFloat = d.urids.map(LV2_ATOM__Float);
    d.atomInt = d.urids.map(LV2_ATOM__Int);
    d.atomUrid = d.urids.map(LV2_ATOM__URID);
    d.atomObject = d.urids.map(LV2_ATOM__Object);
    d.patchSet = d.urids.map(LV2_PATCH__Set);
    d.patchProperty = d.urids.map(LV2_PATCH__property);
    d.patchValue = d.urids.map(LV2_PATCH__value);
    // Must come after the urids above and before instantiation, when the plug-in receives the
    // options.
    d.fillOptions(sampleRate, maxBlockLength);

    d.findPlugin(bundle);
    d.describePorts();
    d.describeParameters();

    d.instance = lilv_plugin_instantiate(d.plugin, sampleRate, d.features);
    if (d.instance == nullptr)
        throw Error("the plug-in " + d.uri + " refused to instantiate");

    d.silence.assign(maxBlockLength, 0.0f);
    d.discard.assign(maxBlockLength, 0.0f);
    // Each port is first connected to its control slot. The atom ports are moved to their own
    // buffers just below, and the audio ports to the caller's buffers in each call of process.
    for (uint32_t index = 0; index < d.controlValues.size(); ++index)
        lilv_instance_connect_port(d.instance, index, &d.controlValues[index]);
    for (auto& port : d.atomInputs)
    {
        // The buffer holds a valid empty sequence before the plug-in gets to see it.
        d.writeInputSequence(port, false);
        lilv_instance_connect_port(d.instance, port.index, port.storage.data());
    }
    for (auto& port : d.atomOutputs)
        lilv_instance_connect_port(d.instance, port.index, port.storage.data());
    // Makes room for four changes per parameter, 40 for ten parameters, before a push in
    // setParameter has to allocate.
    d.pending.reserve(d.parameters.size() * 4);

    lilv_instance_activate(d.instance);
    // Set only after activation, so the destructor deactivates nothing that was not activated.
    d.active = true;
}

TWLLv2Host::~TWLLv2Host() = default;

const std::string& TWLLv2Host::pluginUri() const { return impl->uri; }
const std::string& TWLLv2Host::pluginName() const { return impl->name; }
uint32_t TWLLv2Host::numAudioInputs() const { return static_cast<uint32_t>(impl->audioInputPorts.size()); }
uint32_t TWLLv2Host::numAudioOutputs() const { return static_cast<uint32_t>(impl->audioOutputPorts.size()); }
const std::vector<TWLLv2Host::Parameter>& TWLLv2Host::parameters() const { return impl->parameters; }

// The first exact match wins. The pointer leads into the host's own list, which is what
// setParameter and reportedValue need, and it is null when no label matches.
const TWLLv2Host::Parameter* TWLLv2Host::findParameter(const std::string& label) const
{
    for (const auto& parameter : impl->parameters)
        if (parameter.label == label)
            return &parameter;
    return nullptr;
}

// The parameter must be an element of parameters(), not a copy, because its index is worked out
// from its address. The value is queued as given, without clamping to the range, and reaches the
// plug-in with the next process call.
void TWLLv2Host::setParameter(const Parameter& parameter, float value)
{
    const auto index = static_cast<size_t>(&parameter - impl->parameters.data());
    if (index >= impl->parameters.size())
        throw Error("setParameter: not a parameter of this plug-in");
    impl->pending.push_back({impl->parameterUrids[index], value});
}

// Reads the float the plug-in is connected to, so for an output control port this is what the
// plug-in last wrote there.
float TWLLv2Host::controlValue(const std::string& symbol) const
{
    return impl->controlValues[impl->controlPortIndex(symbol)];
}

// Writes straight into the connected slot, without the queue that setParameter uses, and the
// plug-in finds the value at its next run.
void TWLLv2Host::setControlValue(const std::string& symbol, float value)
{
    impl->controlValues[impl->controlPortIndex(symbol)] = value;
}

void TWLLv2Host::process(const float* const* inputs, float* const* outputs, uint32_t frames)
{
    auto& d = *impl;
    // The plug-in was told this limit in its options, and the silence and discard buffers are no
    // longer than that.
    if (frames > d.maxBlock)
        throw Error("process: block of " + std::to_string(frames) + " frames exceeds the maximum of " +
                    std::to_string(d.maxBlock));

    // Connected again for each block, since the caller may pass other buffers every time. With
    // null inputs all input ports share the silence, and with null outputs all output ports write
    // to the same discard buffer.
    for (size_t i = 0; i < d.audioInputPorts.size(); ++i)
        lilv_instance_connect_port(d.instance, d.audioInputPorts[i],
                                   const_cast<float*>(inputs != nullptr ? inputs[i] : d.silence.data()));
    for (size_t i = 0; i < d.audioOutputPorts.size(); ++i)
        lilv_instance_connect_port(d.instance, d.audioOutputPorts[i],
                                   outputs != nullptr ? outputs[i] : d.discard.data());

    for (auto& port : d.atomInputs)
        d.writeInputSequence(port, true);
    // Cleared after the loop, not inside it, so that every atom input receives the same changes,
    // and each change is sent in one block only.
    d.pending.clear();
    // An output sequence port is handed over as an empty chunk of its capacity.
    for (auto& port : d.atomOutputs)
    {
        // Done before every run, because the last one may have overwritten the header. A buffer of
        // 8192 bytes is announced as 8184, the space after the header.
        port.atom()->size = port.bytes() - static_cast<uint32_t>(sizeof(LV2_Atom));
        port.atom()->type = d.atomChunk;
    }

    lilv_instance_run(d.instance, frames);

    // Leaves the connected inputs as empty sequences between blocks, as the constructor set them
    // up.
    for (auto& port : d.atomInputs)
        d.writeInputSequence(port, false);
    for (auto& port : d.atomOutputs)
        d.readOutputSequence(port);
}

// Gives what the plug-in itself has reported, not what setParameter sent, and nothing until a
// first report has arrived. The parameter must be an element of parameters(), as for setParameter.
std::optional<float> TWLLv2Host::reportedValue(const Parameter& parameter) const
{
    const auto index = static_cast<size_t>(&parameter - impl->parameters.data());
    if (index >= impl->parameters.size())
        throw Error("reportedValue: not a parameter of this plug-in");
    const auto found = impl->reported.find(impl->parameterUrids[index]);
    return found != impl->reported.end() ? std::optional<float>(found->second) : std::nullopt;
}

bool TWLLv2Host::hasStateInterface() const { return impl->stateInterface() != nullptr; }

namespace
{
// What the state callbacks need, passed as their handle because they are plain C functions. Saving
// sets only saved and restoring sets only restored; the other pointer is null.
struct StateCall
{
    UridTable* urids;
    TWLLv2Host::State* saved;
    const TWLLv2Host::State* restored;
};
} // namespace

TWLLv2Host::State TWLLv2Host::saveState()
{
    auto& d = *impl;
    const LV2_State_Interface* state = d.stateInterface();
    if (state == nullptr || state->save == nullptr)
        throw Error("the plug-in " + d.uri + " has no state interface");
    State saved;
    StateCall call{&d.urids, &saved, nullptr};
    const auto store = [](LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                          uint32_t flags) -> LV2_State_Status {
        auto& c = *static_cast<StateCall*>(handle);
        // Urids have meaning only within one host's table, so the key and the type are stored as
        // URIs.
        const char* keyUri = c.urids->unmap(key);
        const char* typeUri = c.urids->unmap(type);
        if (keyUri == nullptr || typeUri == nullptr)
            return LV2_STATE_ERR_UNKNOWN;
        // Only plain values can be kept without the plug-in's help.
        if ((flags & LV2_STATE_IS_POD) == 0)
            return LV2_STATE_ERR_BAD_FLAGS;
        const auto* bytes = static_cast<const uint8_t*>(value);
        // The bytes are copied, as the plug-in's pointer need not stay valid after the callback
        // returns.
        c.saved->push_back({keyUri, typeUri, std::vector<uint8_t>(bytes, bytes + size), flags});
        return LV2_STATE_SUCCESS;
    };
    const LV2_State_Status status =
        state->save(lilv_instance_get_handle(d.instance), store, &call, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                    d.features);
    // A failed save throws, so a half-filled State is not returned.
    if (status != LV2_STATE_SUCCESS)
        throw Error("the plug-in " + d.uri + " failed to save its state (status " + std::to_string(status) + ")");
    return saved;
}

// Unlike saveState, hands the plug-in's status back to the caller and throws only when there is no
// restore function to call.
uint32_t TWLLv2Host::restoreState(const State& state)
{
    auto& d = *impl;
    const LV2_State_Interface* interface = d.stateInterface();
    if (interface == nullptr || interface->restore == nullptr)
        throw Error("the plug-in " + d.uri + " has no state interface");
    StateCall call{&d.urids, nullptr, &state};
    const auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                             uint32_t* flags) -> const void* {
        auto& c = *static_cast<StateCall*>(handle);
        const char* keyUri = c.urids->unmap(key);
        // Null tells the plug-in that there is no value for this key, here and after a search
        // without a match.
        if (keyUri == nullptr)
            return nullptr;
        // Searched in order, so if a key occurs twice the first entry is used.
        for (const auto& property : *c.restored)
        {
            if (property.key != keyUri)
                continue;
            *size = property.value.size();
            *type = c.urids->map(property.type.c_str());
            *flags = property.flags;
            // Points into the caller's State without copying, which holds because that State
            // outlives the restore call.
            return property.value.data();
        }
        return nullptr;
    };
    return interface->restore(lilv_instance_get_handle(d.instance), retrieve, &call, 0, d.features);
}
