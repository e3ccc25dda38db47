// The C functions that the page's editor calls on its own WebAssembly
// instance in the page itself (web/song_text.js): reading the song text
// with where its parts stand, the texts of cells and numbers as the song
// text writes them, and the text compiled into a song block. Strings handed
// out stay valid until the next call that hands out a string.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "song/float_bits.h"
#include "song/library_write_out.h"
#include "song/song_limits.h"
#include "song/song_loader.h"
#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_writer.h"
// MIDI files in and out, as vornel import and export write them.
#include "song/json_text.h"
#include "song/library_trees.h"
#include "song/midi_export.h"
#include "song/midi_file.h"
#include "song/midi_import.h"
#include "web/page_library.h"
#include "web/song_text_json.h"

namespace {

std::vector<std::uint8_t> source;
std::string out;
SongRecords records;  // of the last text read without an error
std::vector<std::uint8_t> block;

}  // namespace

extern "C" {

// Room for `size` bytes of song text, which vornel_text_read then reads.
EMSCRIPTEN_KEEPALIVE std::uint8_t* vornel_text_source(std::uint32_t size)
{
    source.assign(size, 0);
    return source.data();
}

// The text in the source as JSON (web/song_text_json.h).
EMSCRIPTEN_KEEPALIVE const char* vornel_text_read()
{
    out = songTextJson(std::string_view(reinterpret_cast<const char*>(source.data()), source.size()), records,
                       &pageLibrary());
    return out.c_str();
}

// The text in the source with each `library "NAME"` written out in full
// (song/library_write_out.h), as JSON: {"ok":true,"text"} or the reading
// error as vornel_text_read gives it.
EMSCRIPTEN_KEEPALIVE const char* vornel_text_write_out_library()
{
    std::string written;
    TextError error;
    out = writeOutLibrary(std::string_view(reinterpret_cast<const char*>(source.data()), source.size()), pageLibrary(),
                          written, error)
              ? writtenTextJson(written)
              : textErrorJson(error);
    return out.c_str();
}

// The tree of the library instrument named in the source, as its file
// writes it, as JSON: {"ok":true,"text"} or {"ok":false,"error":{"message"}}.
EMSCRIPTEN_KEEPALIVE const char* vornel_library_tree()
{
    std::string tree;
    std::string reason;
    out = libraryTreeText(pageLibrary(), std::string(reinterpret_cast<const char*>(source.data()), source.size()),
                          tree, reason)
              ? writtenTextJson(tree)
              : textErrorJson(TextError{0, 0, reason});
    return out.c_str();
}

// The song block of the last text read without an error, and its size.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vornel_text_block()
{
    block = encodeBlock(records);
    return block.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t vornel_text_block_size() { return static_cast<std::uint32_t>(block.size()); }

// Why the last text read cannot be played (a song limit it breaks), or "".
EMSCRIPTEN_KEEPALIVE const char* vornel_text_limits()
{
    const std::vector<std::uint8_t> bytes = encodeBlock(records);
    SongReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const std::unique_ptr<Song> song = readSong(reader);
    out = song ? checkSongLimits(*song) : "the song could not be read";
    return out.c_str();
}

// Why the bytes in the source do not open as a song, or "" when they do:
// kind 1 is a text, 2 a block, 0 guesses as the player does. A text always
// opens (its errors are mended in the editor); a block opens when it reads
// and can be played.
EMSCRIPTEN_KEEPALIVE const char* vornel_source_problem(int kind)
{
    const std::string_view bytes(reinterpret_cast<const char*>(source.data()), source.size());
    out.clear();
    if (bytes.empty()) {
        out = "empty; not a song";
        return out.c_str();
    }
    if (kind == 1 || (kind == 0 && looksLikeSongText(bytes))) {
        return out.c_str();
    }
    SongRecords read;
    std::string reason;
    if (!decodeBlock(source.data(), static_cast<std::uint32_t>(source.size()), read, nullptr, &reason)) {
        out = reason.empty() ? "not a song block" : reason;
        return out.c_str();
    }
    const std::vector<std::uint8_t> block = encodeBlock(read);
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    const std::unique_ptr<Song> song = readSong(reader);
    out = song ? checkSongLimits(*song) : "the song could not be read";
    return out.c_str();
}

// The MIDI file in the source made into a song text, as JSON:
// {"ok":true,"text","summary","warnings":[...]} or {"ok":false,"error"}
// with the reader's one line. The source's first `nameSize` bytes are the
// file's name, for the text's first line. The import takes the command's
// defaults (vornel import), so a file gives the same text on the page as
// in the terminal.
EMSCRIPTEN_KEEPALIVE const char* vornel_midi_import(std::uint32_t nameSize)
{
    nameSize = std::min<std::uint32_t>(nameSize, static_cast<std::uint32_t>(source.size()));
    MidiFile file;
    MidiImportOptions options;
    options.sourceName.assign(reinterpret_cast<const char*>(source.data()), nameSize);
    MidiImport imported;
    std::string error;
    if (!readMidiFile(source.data() + nameSize, source.size() - nameSize, file, error) ||
        !importMidi(file, options, imported, error)) {
        out = "{\"ok\":false,\"error\":" + jsonString(error) + "}";
        return out.c_str();
    }
    out = "{\"ok\":true,\"text\":" + jsonString(imported.text) + ",\"summary\":" + jsonString(imported.summary) +
          ",\"warnings\":[";
    for (std::size_t i = 0; i < imported.warnings.size(); ++i) {
        out += (i > 0 ? "," : "") + jsonString(imported.warnings[i]);
    }
    out += "]}";
    return out.c_str();
}

// The last text read without an error as a MIDI file (vornel export
// --midi), and its size; the library instruments it holds are told by
// their trees, as the command tells them.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vornel_midi_export()
{
    const std::vector<std::uint8_t> bytes = encodeBlock(records);
    SongReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const std::unique_ptr<Song> song = readSong(reader);
    block.clear();
    if (song && checkSongLimits(*song).empty()) {
        block = exportMidi(*song, libraryInstrumentNames(records, pageLibrary().names(), pageLibrary())).bytes;
    }
    return block.data();
}

// A cell as the song text writes it; with no flags, the empty cell.
EMSCRIPTEN_KEEPALIVE const char* vornel_cell_text(std::uint32_t flags, std::uint32_t note, std::uint32_t instrument,
                                                  std::uint32_t command1, std::uint32_t parameter1,
                                                  std::uint32_t command2, std::uint32_t parameter2)
{
    CellRecord cell;
    cell.flags = static_cast<std::uint8_t>(flags & 15);
    cell.present = cell.flags != 0;
    cell.note = static_cast<std::uint8_t>(note);
    cell.instrumentNumber = static_cast<std::uint8_t>(instrument);
    cell.effectCommand = {static_cast<std::uint8_t>(command1), static_cast<std::uint8_t>(command2)};
    cell.effectParameter = {static_cast<std::uint8_t>(parameter1), static_cast<std::uint8_t>(parameter2)};
    out = cellText(cell);
    return out.c_str();
}

// The single-precision number nearest `value`, as the song text writes it.
EMSCRIPTEN_KEEPALIVE const char* vornel_float_text(double value)
{
    out = floatText(bitsOfFloat(static_cast<float>(value)));
    return out.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* vornel_node_kinds()
{
    out = nodeKindsJson();
    return out.c_str();
}

}  // extern "C"
