/*
 * Brings song bytes from a file, standard input or memory into a LoadedSong. The bytes are judged
 * to be text or block and decoded into records, a text also being compiled to a block with its
 * offsets; the block is then read into a Song. Files are read whole up to a size cap, and memory
 * shortage while decoding or reading becomes an error line. The limits are checked separately by
 * checkPlayable, or by readPlayableBlock on the players' path, which skips the records.
 */
#include "song/song_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "song/file_kind.h"
#include "song/song_limits.h"
#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_writer.h"

namespace {

// Far beyond any real song; keeps a wrong argument (a disk image, a
// device) from filling memory.
constexpr std::size_t maxInputSize = 64u * 1024u * 1024u;

bool readAll(std::FILE* file, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    // Reads in 64 KiB chunks. The size check comes after each append, so the vector can grow up to
    // one chunk past the cap before it is refused.
    std::uint8_t buffer[65536];
    while (true) {
        const std::size_t count = std::fread(buffer, 1, sizeof buffer, file);
        bytes.insert(bytes.end(), buffer, buffer + count);
        if (bytes.size() > maxInputSize) {
            reason = "larger than " + std::to_string(maxInputSize / (1024 * 1024)) + " MiB; not a song";
            return false;
        }
        // A short read means either end of file or an error; ferror tells them apart.
        if (count < sizeof buffer) {
            if (std::ferror(file) != 0) {
                reason = std::strerror(errno);
                return false;
            }
            return true;
        }
    }
}

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    if (path == "-") {
        // Standard input is read but not closed.
        return readAll(stdin, bytes, reason);
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    const bool read = readAll(file, bytes, reason);
    std::fclose(file);
    return read;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string_view asText(const std::vector<std::uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool isText(std::string_view name, const std::vector<std::uint8_t>& bytes, SongForm form)
{
    switch (form) {
    case SongForm::block:
        return false;
    case SongForm::text:
        return true;
    case SongForm::guess:
        break;
    }
    // The name outweighs the content: a .bin file made of printable bytes is still taken as a
    // block.
    return endsWith(name, ".txt") || (!endsWith(name, ".bin") && looksLikeSongText(asText(bytes)));
}

// Fills records, block and offsets from the bytes; false with `error` set.
bool decodeSong(std::vector<std::uint8_t> bytes, SongForm form, LoadedSong& loaded, std::string& error,
                const InstrumentLibrary* library)
{
    // Both paths leave block, records and offsets all set, so the later steps need not care which
    // form came in.
    if (loaded.fromText) {
        TextError textError;
        if (!parseSongText(asText(bytes), loaded.records, textError, library)) {
            error = loaded.name + ":" + std::to_string(textError.line) + ":" + std::to_string(textError.column) +
                    ": " + textError.message;
            return false;
        }
        loaded.block = encodeBlock(loaded.records, &loaded.offsets);
        return true;
    }
    loaded.block = std::move(bytes);
    std::string reason;
    const auto length = static_cast<std::uint32_t>(loaded.block.size());
    if (!decodeBlock(loaded.block.data(), length, loaded.records, &loaded.offsets, &reason)) {
        // Bytes not named as a block may be anything: a block's own
        // complaint would read as if the file were a damaged song.
        const bool meantAsBlock = form == SongForm::block || endsWith(loaded.name, ".bin");
        // For example, song.bin gives "song.bin: reason", while an unnamed failure wraps the
        // reason in parentheses after "not a song block or song text".
        error = loaded.name + (meantAsBlock ? ": " + reason : ": not a song block or song text (" + reason + ")");
        return false;
    }
    return true;
}

}  // namespace

bool looksLikeSongText(std::string_view bytes)
{
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 text counts as text; an empty input also passes.
        const bool control = byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
        if (control || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

bool loadSongBytes(std::string name, std::vector<std::uint8_t> bytes, SongForm form, LoadedSong& loaded,
                   std::string& error, const InstrumentLibrary* library)
{
    // Reset first, so that a failed load leaves nothing from an earlier one.
    loaded = LoadedSong{};
    loaded.name = std::move(name);
    if (bytes.empty()) {
        error = loaded.name + ": empty; not a song";
        return false;
    }
    loaded.fromText = isText(loaded.name, bytes, form);
    // A sound or a picture passed by mistake is named as what it is.
    const std::string otherKind = form == SongForm::guess ? otherFileKind(asText(bytes)) : std::string();
    try {
        if (!decodeSong(std::move(bytes), form, loaded, error, library)) {
            if (!otherKind.empty()) {
                error = loaded.name + ": " + otherKind + ", not a song block or song text";
            }
            return false;
        }
        // The block is read again in either form; for a text it is the block just compiled.
        SongReader reader(loaded.block.data(), static_cast<std::uint32_t>(loaded.block.size()));
        loaded.song = readSong(reader);
    } catch (const std::bad_alloc&) {
        error = loaded.name + ": not enough memory to read the song";
        return false;
    }
    if (!loaded.song) {
        // The records decoded, so the block is whole and readSong agrees.
        error = loaded.name + ": the song could not be read";
        return false;
    }
    return true;
}

bool loadSongFile(const std::string& path, LoadedSong& loaded, std::string& error, const InstrumentLibrary* library)
{
    std::string name = path == "-" ? "<stdin>" : path;
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!readFile(path, bytes, reason)) {
        loaded = LoadedSong{};
        error = name + ": " + reason;
        return false;
    }
    return loadSongBytes(std::move(name), std::move(bytes), SongForm::guess, loaded, error, library);
}

bool checkPlayable(const LoadedSong& loaded, std::string& error)
{
    // loaded.song must be set, as it is after a successful load.
    const std::string broken = checkSongLimits(*loaded.song);
    if (!broken.empty()) {
        error = loaded.name + ": the song cannot be played: " + broken;
        return false;
    }
    return true;
}

bool loadPlayableSongFile(const std::string& path, LoadedSong& loaded, std::string& error,
                          const InstrumentLibrary* library)
{
    // The limits are checked only when loading succeeded.
    return loadSongFile(path, loaded, error, library) && checkPlayable(loaded, error);
}

std::unique_ptr<Song> readPlayableBlock(const std::uint8_t* block, std::uint32_t length, std::string& problem)
{
    std::unique_ptr<Song> song;
    try {
        SongReader reader(block, length);
        song = readSong(reader);
    } catch (const std::bad_alloc&) {
        problem = "not enough memory to read the song";
        return nullptr;
    }
    if (!song) {
        problem = "the song block is cut short or holds an unknown node";
        return nullptr;
    }
    // checkSongLimits returns an empty string when the limits hold, so problem is left empty on
    // success.
    problem = checkSongLimits(*song);
    if (!problem.empty()) {
        return nullptr;
    }
    return song;
}
