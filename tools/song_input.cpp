/*
 * Reads a SONG argument from a path or standard input into memory under a size cap, then decides
 * whether the bytes are song text or a song block. Either way it fills the same SongInput: text is
 * parsed into records and encoded into a block, and a block is decoded into records. Both kinds
 * then go through readSong on the block bytes, so the song object always comes from a block.
 * loadPlayableSong runs loadSong and then checks the song limits. Every failure becomes one error
 * line that starts with the display name.
 */
#include "tools/song_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "song/song_limits.h"
#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_writer.h"

namespace {

// Far beyond any real song; keeps a wrong argument (a disk image, a
// device) from filling memory.
constexpr std::size_t maxInputSize = 64u * 1024u * 1024u;

// Appends the stream in 64 KiB chunks, and a short read ends the loop; ferror tells a read error
// from end of file. The cap is tested after each append, so up to one chunk beyond it is held
// before refusing.
bool readAll(std::FILE* file, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    std::uint8_t buffer[65536];
    while (true) {
        const std::size_t count = std::fread(buffer, 1, sizeof buffer, file);
        bytes.insert(bytes.end(), buffer, buffer + count);
        if (bytes.size() > maxInputSize) {
            reason = "larger than " + std::to_string(maxInputSize / (1024 * 1024)) + " MiB; not a song";
            return false;
        }
        if (count < sizeof buffer) {
            if (std::ferror(file) != 0) {
                reason = std::strerror(errno);
                return false;
            }
            return true;
        }
    }
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size test comes first, so a text shorter than the suffix is false and substr is never
    // given an offset past the end.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool looksLikeText(const std::vector<std::uint8_t>& bytes)
{
    for (std::uint8_t byte : bytes) {
        // Tab, LF and CR pass; any other byte below 0x20, or DEL, marks the content as a block.
        // Bytes 0x80 and above pass, so UTF-8 text counts as text.
        const bool control = byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
        if (control || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool loadSong(const std::string& path, SongInput& input, std::string& error)
{
    // Reset first, so that no field from an earlier load survives a failure partway through.
    input = SongInput{};
    input.name = path == "-" ? "<stdin>" : path;
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (path == "-") {
        if (!readAll(stdin, bytes, reason)) {
            error = input.name + ": " + reason;
            return false;
        }
    } else {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            error = input.name + ": " + std::strerror(errno);
            return false;
        }
        const bool read = readAll(file, bytes, reason);
        // Closed before the result is checked, so the file is released on both the success and the
        // failure path.
        std::fclose(file);
        if (!read) {
            error = input.name + ": " + reason;
            return false;
        }
    }
    // Refused before format detection, because looksLikeText would accept zero bytes as text.
    if (bytes.empty()) {
        error = input.name + ": empty; not a song";
        return false;
    }

    // The extension wins over the content: ".txt" is always text and ".bin" always a block. For
    // example "song" whose bytes hold a 0x00 is read as a block. Standard input ("-") has neither
    // ending, so it is judged by content.
    input.fromText = endsWith(path, ".txt") || (!endsWith(path, ".bin") && looksLikeText(bytes));
    if (input.fromText) {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        TextError textError;
        if (!parseSongText(text, input.records, textError)) {
            error = input.name + ":" + std::to_string(textError.line) + ":" + std::to_string(textError.column) +
                    ": " + textError.message;
            return false;
        }
        // encodeBlock records each record's start as it writes, so offsets index into the new
        // block.
        input.block = encodeBlock(input.records, &input.offsets);
    } else {
        // The bytes are moved, so `bytes` is not used after this.
        input.block = std::move(bytes);
        // readAll caps the input at 64 MiB, so the size fits in 32 bits.
        const auto length = static_cast<std::uint32_t>(input.block.size());
        if (!decodeBlock(input.block.data(), length, input.records, &input.offsets, &reason)) {
            error = input.name + ": " + reason;
            return false;
        }
    }

    SongReader reader(input.block.data(), static_cast<std::uint32_t>(input.block.size()));
    input.song = readSong(reader);
    if (!input.song) {
        // The records decoded, so the block is whole; this cannot happen
        // short of running out of memory.
        error = input.name + ": the song could not be read";
        return false;
    }
    return true;
}

bool loadPlayableSong(const std::string& path, SongInput& input, std::string& error)
{
    if (!loadSong(path, input, error)) {
        return false;
    }
    // An empty result means the song is within every limit; otherwise it names the limit broken.
    const std::string broken = checkSongLimits(*input.song);
    if (!broken.empty()) {
        error = input.name + ": the song cannot be played: " + broken;
        return false;
    }
    return true;
}
