// The built CLAP plugin, loaded as a host loads it (dlopen, clap_entry, the
// plugin factory), activated at 44100 Hz and given notes at offsets inside
// blocks of 1, 100 and 4096 frames: both outputs carry, sample for sample,
// what instrument mode's engine renders from the same keys.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugin/live_voices.h"
#include "plugin_keys.h"

namespace {

// Every output channel is sized to this many frames, and the block loop runs until it has covered
// all of them.
constexpr std::uint32_t total = keysLength;

// A minimal host: get_extension answers null for every id, so the plugin finds no host extensions,
// and the three request callbacks do nothing.
const clap_host_t host = {
    CLAP_VERSION,
    nullptr,
    "vornel test host",
    "vornel",
    "",
    "1",
    [](const clap_host_t*, const char*) -> const void* { return nullptr; },
    [](const clap_host_t*) {},
    [](const clap_host_t*) {},
    [](const clap_host_t*) {},
};

// A block's events, as the plugin reads them.
struct EventList {
    std::vector<clap_event_note_t> notes;

    // The returned list points back at this EventList through ctx, so the object must outlive the
    // process call and notes must not change during it.
    clap_input_events_t input()
    {
        return {this,
                [](const clap_input_events_t* list) -> std::uint32_t {
                    return static_cast<std::uint32_t>(static_cast<EventList*>(list->ctx)->notes.size());
                },
                [](const clap_input_events_t* list, std::uint32_t index) -> const clap_event_header_t* {
                    // The plugin gets a pointer to each note's header and reads the full note
                    // event from the type and size it carries.
                    return &static_cast<EventList*>(list->ctx)->notes[index].header;
                }};
    }
};

// try_push refuses every event, so anything the plugin tries to send back is dropped.
const clap_output_events_t noOutput = {nullptr, [](const clap_output_events_t*, const clap_event_header_t*) {
                                           return false;
                                       }};

class ClapPlugin {
public:
    explicit ClapPlugin(const clap_plugin_factory_t& factory)
    {
        const clap_plugin_descriptor_t* descriptor = factory.get_plugin_descriptor(&factory, 0);
        // Only the first descriptor is tried; if there is none, plugin_ stays null and the bool
        // conversion reports false.
        plugin_ = descriptor != nullptr ? factory.create_plugin(&factory, &host, descriptor->id) : nullptr;
    }
    ~ClapPlugin()
    {
        if (plugin_ != nullptr) {
            plugin_->destroy(plugin_);
        }
    }
    // Copies are deleted because two owners would both call destroy on the same plugin.
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    const clap_plugin_t* operator->() const { return plugin_; }
    explicit operator bool() const { return plugin_ != nullptr; }

    // The channels of each output port.
    std::vector<std::uint32_t> outputChannels() const
    {
        const auto* ports = static_cast<const clap_plugin_audio_ports_t*>(
            plugin_->get_extension(plugin_, CLAP_EXT_AUDIO_PORTS));
        std::vector<std::uint32_t> channels;
        // With is_input false only output ports are counted; if the plugin lacks the audio-ports
        // extension the list comes back empty.
        for (std::uint32_t i = 0; ports != nullptr && i < ports->count(plugin_, false); ++i) {
            clap_audio_port_info_t info{};
            ports->get(plugin_, i, false, &info);
            channels.push_back(info.channel_count);
        }
        return channels;
    }

private:
    const clap_plugin_t* plugin_ = nullptr;
};

// Every output channel of the plugin over the whole render, in blocks of
// `blockSize` frames.
std::vector<std::vector<float>> pluginRender(const clap_plugin_factory_t& factory, std::uint32_t blockSize)
{
    ClapPlugin plugin(factory);
    EXPECT_TRUE(plugin);
    if (!plugin) {
        return {};
    }
    EXPECT_TRUE(plugin->init(plugin.operator->()));
    EXPECT_TRUE(plugin->activate(plugin.operator->(), 44100.0, 1, 4096));
    EXPECT_TRUE(plugin->start_processing(plugin.operator->()));
    const std::vector<std::uint32_t> ports = plugin.outputChannels();
    std::vector<std::vector<float>> heard;
    std::vector<clap_audio_buffer_t> buffers;
    // Each port's pointer list is rebuilt every block to point at offset start inside heard, so
    // the plugin writes straight into the whole-render buffers in port and channel order.
    std::vector<std::vector<float*>> pointers(ports.size());
    for (std::uint32_t channels : ports) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            // heard is sized once here and never resized, which keeps the data pointers handed to
            // the plugin valid.
            heard.emplace_back(total);
        }
    }
    EventList events;
    std::size_t next = 0;
    for (std::uint32_t start = 0; start < total; start += blockSize) {
        // The last block may be short: with blocks of 4096, a total of 10000 frames would give
        // 4096, 4096 and 1808.
        const std::uint32_t frames = std::min(blockSize, total - start);
        buffers.clear();
        std::size_t channel = 0;
        for (std::size_t p = 0; p < ports.size(); ++p) {
            pointers[p].clear();
            for (std::uint32_t c = 0; c < ports[p]; ++c) {
                pointers[p].push_back(heard[channel++].data() + start);
            }
            // Fields are 32-bit channel pointers, no 64-bit data, the channel count, zero latency
            // and a zero constant mask.
            buffers.push_back({pointers[p].data(), nullptr, ports[p], 0, 0});
        }
        events.notes.clear();
        // next carries over between blocks, so keys must be in frame order; each key lands in the
        // block holding its frame, timed from that block's start.
        for (; next < pluginKeys.size() && pluginKeys[next].frame < start + frames; ++next) {
            const LiveEvent& key = pluginKeys[next];
            const bool on = key.kind == LiveEvent::Kind::noteOn;
            // The note id is -1 with port and channel 0; velocity is scaled from 0..127 to 0..1,
            // so 127 gives 1.0 and 64 about 0.504.
            events.notes.push_back({{sizeof(clap_event_note_t), key.frame - start, CLAP_CORE_EVENT_SPACE_ID,
                                     static_cast<std::uint16_t>(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0},
                                    -1, 0, 0, key.key, key.velocity / 127.0});
        }
        const clap_input_events_t input = events.input();
        // Steady time is the block's first frame; there is no transport and no audio input.
        const clap_process_t process{static_cast<std::int64_t>(start), frames, nullptr, nullptr, buffers.data(), 0,
                                     static_cast<std::uint32_t>(buffers.size()), &input, &noOutput};
        EXPECT_EQ(plugin->process(plugin.operator->(), &process), CLAP_PROCESS_CONTINUE);
    }
    plugin->stop_processing(plugin.operator->());
    plugin->deactivate(plugin.operator->());
    return heard;
}

}  // namespace

TEST(ClapPlugin, PlaysKeysAsTheEngineDoesInBlocksOfAnySize)
{
    void* library = dlopen(VORNEL_CLAP_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->init(VORNEL_CLAP_PATH));
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    EXPECT_STREQ(factory->get_plugin_descriptor(factory, 0)->id, "vornel.instrument");

    // The engine's render is the reference, and it must hold some nonzero sample so that a silent
    // plugin cannot pass.
    const std::vector<float> expected = engineKeysRender();
    ASSERT_NE(std::count_if(expected.begin(), expected.end(), [](float x) { return x != 0.0f; }), 0);
    for (const std::uint32_t blockSize : {1u, 100u, 4096u}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << blockSize);
        const std::vector<std::vector<float>> heard = pluginRender(*factory, blockSize);
        ASSERT_EQ(heard.size(), 2u);  // left and right
        for (const std::vector<float>& side : heard) {
            // Matching requires firstDifference to return the full length, so every frame of both
            // left and right must equal the reference exactly.
            EXPECT_EQ(firstDifference(side, expected), side.size());
        }
    }
    // deinit runs after pluginRender has destroyed each plugin and before dlclose unloads the
    // library's code.
    entry->deinit();
    dlclose(library);
}
