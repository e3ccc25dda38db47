// The C functions that the page's JavaScript calls (web/engine.js); one
// WebPlayer per WebAssembly instance. Strings handed out stay valid until
// the next call that hands out a string.

#include <emscripten/emscripten.h>

#include <array>
#include <string>
#include <vector>

#include "player/wav_header.h"
#include "synth/sample_rate.h"
#include "web/page_library.h"
#include "web/web_player.h"

namespace {

WebPlayer player(&pageLibrary());
std::vector<std::uint8_t> input;
std::string text;
std::array<std::uint8_t, wavHeaderSize> header;

}  // namespace

extern "C" {

// Room for `size` bytes of a song, which vornel_load then reads.
EMSCRIPTEN_KEEPALIVE std::uint8_t* vornel_input(std::uint32_t size)
{
    input.assign(size, 0);
    return input.data();
}

// Loads the song in the input; kind 0 guesses, 1 is a text, 2 a block.
// Returns 1 on success; else 0, and the current song stays.
EMSCRIPTEN_KEEPALIVE int vornel_load(int kind)
{
    const SongForm form = kind == 1 ? SongForm::text : kind == 2 ? SongForm::block : SongForm::guess;
    const bool loaded = player.load(input.data(), input.size(), form);
    input = {};
    return loaded ? 1 : 0;
}

// Loads the song in the input as an edited version of the newest song,
// beside the one that plays (kind as for vornel_load). Returns 1 on success;
// else 0, and the songs stay as they were.
EMSCRIPTEN_KEEPALIVE int vornel_edit(int kind)
{
    const SongForm form = kind == 1 ? SongForm::text : kind == 2 ? SongForm::block : SongForm::guess;
    const bool loaded = player.edit(input.data(), input.size(), form);
    input = {};
    return loaded ? 1 : 0;
}

// Renders the edited song at most `rows` rows towards where sample `sample`
// of the song that plays stands in it; 1 once there.
EMSCRIPTEN_KEEPALIVE int vornel_chase(std::uint32_t sample, std::uint32_t rows)
{
    return player.chase(sample, rows) ? 1 : 0;
}
// The edited song's sample that stands where `sample` of the song that
// plays does.
EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_carry(std::uint32_t sample)
{
    return static_cast<std::uint32_t>(player.carry(sample));
}
// 1 when the edited song can take over at any sample (rows of one length).
EMSCRIPTEN_KEEPALIVE int vornel_edit_splices() { return player.editSplices() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int vornel_editing() { return player.editing() ? 1 : 0; }
// The edited song plays on from where it stands.
EMSCRIPTEN_KEEPALIVE void vornel_take_over() { player.takeOver(); }
// Renders at most `rows` rows ahead of where the song plays, for resume
// points; 1 while there is more of the song to render so.
EMSCRIPTEN_KEEPALIVE int vornel_scout(std::uint32_t rows) { return player.scout(rows) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const char* vornel_error()
{
    text = player.error();
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_error_line() { return static_cast<std::uint32_t>(player.errorLine()); }
EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_error_column() { return static_cast<std::uint32_t>(player.errorColumn()); }

EMSCRIPTEN_KEEPALIVE int vornel_from_text() { return player.fromText() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const char* vornel_song_text()
{
    text = player.songText();
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* vornel_describe()
{
    text = player.describe();
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE void vornel_seek(std::uint32_t order, std::uint32_t row) { player.seek({order, row}); }
// Renders at most `rows` rows toward the position; 1 once there.
EMSCRIPTEN_KEEPALIVE int vornel_seek_step(std::uint32_t order, std::uint32_t row, std::uint32_t rows)
{
    return player.seekStep({order, row}, rows) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int vornel_step() { return player.step() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int vornel_ended() { return player.ended() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_next_order() { return player.next().entry; }
EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_next_row() { return player.next().row; }
EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_next_sample() { return player.nextSample(); }
EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_sample_rate() { return sampleRate; }

EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_row_order() { return player.rowPosition().entry; }
EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_row_row() { return player.rowPosition().row; }
EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_row_start() { return player.rowStart(); }
EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_row_length() { return player.rowLength(); }
EMSCRIPTEN_KEEPALIVE const std::int16_t* vornel_row_samples() { return player.rowSamples(); }

// Renders up to `rows` rows; returns 1 while the song goes on. The whole
// render, with its progress shown between calls.
EMSCRIPTEN_KEEPALIVE int vornel_render_rows(std::uint32_t rows)
{
    std::uint32_t rendered = 0;
    while (rendered < rows && player.step()) {
        ++rendered;
    }
    return player.ended() ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE const std::int16_t* vornel_samples() { return player.samples(); }
EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_total_samples() { return player.totalSamples(); }
// How many of the samples rendered wrapped around.
EMSCRIPTEN_KEEPALIVE double vornel_wrapped() { return static_cast<double>(player.wrapped()); }

// The header of a WAV file of the whole song's samples: wavHeaderSize bytes.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vornel_wav_header()
{
    header = wavHeader(player.totalSamples());
    return header.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_wav_header_size() { return wavHeaderSize; }

// Every channel's mute and solo at once, as masks (bit 0 for the first
// channel); fade 1 while the song plays.
EMSCRIPTEN_KEEPALIVE void vornel_set_channels(std::uint32_t muted, std::uint32_t soloed, int fade)
{
    ChannelMix mix;
    for (int channel = 0; channel < channelCount; ++channel) {
        mix.setMuted(channel, (muted >> channel & 1u) != 0);
        mix.setSoloed(channel, (soloed >> channel & 1u) != 0);
    }
    player.setChannels(mix, fade != 0);
}

EMSCRIPTEN_KEEPALIVE int vornel_audible(int channel)
{
    return channel >= 0 && channel < channelCount && player.channels().audible(channel) ? 1 : 0;
}

}  // extern "C"
