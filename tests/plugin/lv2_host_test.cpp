// The built LV2 plugin, loaded from its bundle through lilv as a host loads
// it (with the URID map, options and worker features it requires), run at
// 44100 Hz on an atom sequence of MIDI events in blocks of 1, 100 and 4096
// frames: both outputs carry, sample for sample, what instrument mode's
// engine renders from the same keys.

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "plugin_keys.h"

namespace {

// The URIDs handed out: a URI's number is its place in the list, from 1.
struct UridMap {
    // Every URI mapped so far, in the order it was first asked for; the lambda below searches it
    // on each call.
    std::vector<std::string> uris;
    // The lambda captures nothing, so it converts to the plain function pointer the feature needs;
    // the handle is this object, so a map must not be copied or moved once handed out.
    LV2_URID_Map feature{this, [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                             auto& known = static_cast<UridMap*>(handle)->uris;
                             const auto at = std::find(known.begin(), known.end(), uri);
                             if (at == known.end()) {
                                 known.emplace_back(uri);
                                 // The new URI's place plus one: the first URI mapped gets 1, so 0
                                 // is never handed out.
                                 return static_cast<LV2_URID>(known.size());
                             }
                             return static_cast<LV2_URID>(at - known.begin() + 1);
                         }};

    LV2_URID map(const char* uri) { return feature.map(feature.handle, uri); }
};

// A host's side of one plugin instance.
class Lv2Host {
public:
    // The block size is kept as a 32-bit int because the options below give it as an atom Int of
    // sizeof(int) bytes, read through its address.
    explicit Lv2Host(std::uint32_t blockSize) : blockSize_(static_cast<std::int32_t>(blockSize))
    {
        const LV2_URID atomInt = urids_.map(LV2_ATOM__Int);
        // The maximum and nominal block lengths are both the test's block size; the all-zero entry
        // ends the list.
        options_ = {{
            {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int), atomInt, &blockSize_},
            {LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int), atomInt,
             &blockSize_},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        }};
        // Each feature points into this object, so the host must outlive the plugin instance it is
        // given to.
        features_ = {{
            {LV2_URID__map, &urids_.feature},
            {LV2_OPTIONS__options, options_.data()},
            {LV2_WORKER__schedule, &worker_},
        }};
        // The null entry ends the list, as lilv_plugin_instantiate expects.
        featureList_ = {&features_[0], &features_[1], &features_[2], nullptr};
        midiEvent_ = urids_.map(LV2_MIDI__MidiEvent);
        lv2_atom_forge_init(&forge_, &urids_.feature);
    }

    const LV2_Feature* const* features() const { return featureList_.data(); }

    // The block's events as an atom sequence of MIDI messages, in `buffer`.
    void writeEvents(const std::vector<LiveEvent>& events, std::vector<std::uint8_t>& buffer)
    {
        lv2_atom_forge_set_buffer(&forge_, buffer.data(), buffer.size());
        LV2_Atom_Forge_Frame frame;
        // Unit 0: each event's time below is a frame offset within the block.
        lv2_atom_forge_sequence_head(&forge_, &frame, 0);
        for (const LiveEvent& event : events) {
            const bool on = event.kind == LiveEvent::Kind::noteOn;
            // 0x90 and 0x80 are a note-on and a note-off on MIDI channel 1.
            const std::array<std::uint8_t, 3> message = {static_cast<std::uint8_t>(on ? 0x90 : 0x80), event.key,
                                                         event.velocity};
            lv2_atom_forge_frame_time(&forge_, event.frame);
            lv2_atom_forge_atom(&forge_, message.size(), midiEvent_);
            lv2_atom_forge_write(&forge_, message.data(), message.size());
        }
        // Popping the frame sets the sequence's size to what was written.
        lv2_atom_forge_pop(&forge_, &frame);
    }

private:
    std::int32_t blockSize_;
    UridMap urids_;
    std::array<LV2_Options_Option, 3> options_{};
    // Nothing in the test changes the state, the one thing the plugin
    // schedules work for.
    LV2_Worker_Schedule worker_{nullptr, [](LV2_Worker_Schedule_Handle, std::uint32_t, const void*) {
                                    return LV2_WORKER_SUCCESS;
                                }};
    std::array<LV2_Feature, 3> features_{};
    std::array<const LV2_Feature*, 4> featureList_{};
    LV2_URID midiEvent_ = 0;
    LV2_Atom_Forge forge_{};
};

// Both outputs over the whole render, in blocks of `blockSize` frames.
std::vector<std::vector<float>> pluginRender(const LilvPlugin* plugin, std::uint32_t blockSize, float instrument)
{
    Lv2Host host(blockSize);
    // The plugin runs at 44100 Hz, the rate engineKeysRender is compared against.
    LilvInstance* instance = lilv_plugin_instantiate(plugin, 44100.0, host.features());
    EXPECT_NE(instance, nullptr);
    if (instance == nullptr) {
        return {};
    }
    std::vector<std::vector<float>> heard(2, std::vector<float>(keysLength));
    std::vector<std::uint8_t> eventsIn(16384);
    std::vector<std::uint8_t> eventsOut(16384);
    // Ports as this test uses them: 0 and 1 the two audio outputs, 2 the event input, 3 the event
    // output, 4 the instrument number.
    lilv_instance_connect_port(instance, 2, eventsIn.data());
    lilv_instance_connect_port(instance, 3, eventsOut.data());
    // The control port reads this by-value parameter, which lives until the instance is freed
    // below.
    lilv_instance_connect_port(instance, 4, &instrument);
    lilv_instance_activate(instance);
    std::vector<LiveEvent> events;
    std::size_t next = 0;
    for (std::uint32_t start = 0; start < keysLength; start += blockSize) {
        const std::uint32_t frames = std::min(blockSize, keysLength - start);
        // The outputs are connected anew for each block to the slice starting at `start`, so the
        // plugin writes straight into place.
        lilv_instance_connect_port(instance, 0, heard[0].data() + start);
        lilv_instance_connect_port(instance, 1, heard[1].data() + start);
        events.clear();
        // Takes the events due before this block's end, shifted to the block's start: in blocks of
        // 100, the note-on at frame 777 lands in the block from 700 at frame 77.
        for (; next < pluginKeys.size() && pluginKeys[next].frame < start + frames; ++next) {
            LiveEvent event = pluginKeys[next];
            event.frame -= start;
            events.push_back(event);
        }
        host.writeEvents(events, eventsIn);
        auto* out = reinterpret_cast<LV2_Atom*>(eventsOut.data());
        // Before each run the output sequence's size is set to the room the plugin may fill.
        out->size = static_cast<std::uint32_t>(eventsOut.size() - sizeof(LV2_Atom));
        out->type = 0;
        lilv_instance_run(instance, frames);
    }
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    return heard;
}

}  // namespace

TEST(Lv2Plugin, PlaysKeysAsTheEngineDoesInBlocksOfAnySize)
{
    LilvWorld* world = lilv_world_new();
    // The trailing slash makes the URI name the bundle's folder.
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, VORNEL_LV2_BUNDLE "/");
    lilv_world_load_bundle(world, bundle);
    LilvNode* uri = lilv_new_uri(world, "urn:vornel:instrument");
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    ASSERT_NE(plugin, nullptr);
    // Two audio outputs, event input and output, and the instrument control.
    EXPECT_EQ(lilv_plugin_get_num_ports(plugin), 5u);

    const std::vector<float> expected = engineKeysRender();
    // A silent reference would let a silent plugin pass.
    ASSERT_NE(std::count_if(expected.begin(), expected.end(), [](float x) { return x != 0.0f; }), 0);
    const InstrumentChoice choice;
    // The control port takes the library index of the default instrument, given as a float.
    const auto instrument = static_cast<float>(choice.libraryIndex(pluginDefaultInstrument));
    for (const std::uint32_t blockSize : {1u, 100u, 4096u}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << blockSize);
        const std::vector<std::vector<float>> heard = pluginRender(plugin, blockSize, instrument);
        ASSERT_EQ(heard.size(), 2u);
        for (const std::vector<float>& side : heard) {
            // Each output must match the engine's one-channel render bit for bit.
            EXPECT_EQ(firstDifference(side, expected), side.size());
        }
    }
    // The plugin belongs to the world and is freed with it.
    lilv_node_free(uri);
    lilv_node_free(bundle);
    lilv_world_free(world);
}
