// vornel: the C library (vornel/vornel.h) with a C++ face, header only
// (C++20). vornel::Song owns an open song: it closes it when destroyed,
// moves and is never copied. A song that cannot be opened, and a render
// that fails, throw vornel::Error (its status() says which); a render
// returns how many samples it wrote, fewer than the span holds only at the
// song's end.
//
//     vornel::Song song(block, block_length);
//     std::array<std::int16_t, 4096> samples;
//     while (std::size_t n = song.render(samples))
//         out.write(reinterpret_cast<const char*>(samples.data()), 2 * n);
//
// Everything else vornel.h says (versions, threads, memory) holds here too.
#ifndef VORNEL_VORNEL_HPP
#define VORNEL_VORNEL_HPP

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "vornel/vornel.h"

namespace vornel {

inline constexpr int channels = VORNEL_CHANNELS;
inline constexpr int sampleRate = VORNEL_SAMPLE_RATE;

class Error : public std::runtime_error {
public:
    Error(vornel_status status, const std::string& what) : std::runtime_error(what), status_(status) {}
    explicit Error(vornel_status status) : Error(status, vornel_status_text(status)) {}
    vornel_status status() const noexcept { return status_; }

private:
    vornel_status status_;
};

class Song {
public:
    // Opens the song in the block's bytes (copied: they need not outlive the
    // song). Throws Error, with vornel_open's message, when it is refused.
    Song(const void* block, std::size_t size)
    {
        char message[VORNEL_MESSAGE_SIZE] = "";
        vornel_status status = VORNEL_OK;
        song_ = vornel_open(block, size, &status, message, sizeof message);
        if (song_ == nullptr) {
            throw Error(status, message);
        }
        warning_ = message;
    }
    explicit Song(std::span<const unsigned char> block) : Song(block.data(), block.size()) {}
    explicit Song(std::span<const std::byte> block) : Song(block.data(), block.size()) {}

    Song(Song&& other) noexcept
        : song_(std::exchange(other.song_, nullptr)), warning_(std::move(other.warning_))
    {
    }
    Song& operator=(Song&& other) noexcept
    {
        if (this != &other) {
            vornel_close(song_);
            song_ = std::exchange(other.song_, nullptr);
            warning_ = std::move(other.warning_);
        }
        return *this;
    }
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;
    ~Song() { vornel_close(song_); }

    // The warning vornel_open gave (bytes after the song's block); empty
    // when there was none.
    const std::string& warning() const noexcept { return warning_; }

    // Renders into the span: the samples written, fewer than it holds only
    // at the song's end (0 from then on). Throws Error when memory ran out
    // (the song then renders nothing until a seek succeeds) and for a song
    // moved from.
    std::size_t render(std::span<std::int16_t> samples)
    {
        return counted(vornel_render(song_, samples.data(), samples.size()));
    }
    std::size_t render(std::span<float> samples)
    {
        return counted(vornel_render_float(song_, samples.data(), samples.size()));
    }

    // Goes to row `row` of order entry `order` (both from 0).
    void seek(unsigned order, unsigned row) { check(vornel_seek(song_, order, row)); }
    // Channels 1 to vornel::channels.
    void mute(int channel, bool on) { check(vornel_mute(song_, channel, on ? 1 : 0)); }
    void solo(int channel, bool on) { check(vornel_solo(song_, channel, on ? 1 : 0)); }

    std::uint32_t length() const noexcept { return vornel_length(song_); }
    std::uint32_t lengthRows() const noexcept { return vornel_length_rows(song_); }
    unsigned orderLength() const noexcept { return vornel_order_length(song_); }
    unsigned orderRows(unsigned order) const noexcept { return vornel_order_rows(song_, order); }
    vornel_position position() const
    {
        vornel_position where{};
        check(vornel_get_position(song_, &where));
        return where;
    }

    // The C handle, still owned by this Song.
    vornel_song* get() const noexcept { return song_; }
    explicit operator bool() const noexcept { return song_ != nullptr; }

private:
    static void check(vornel_status status)
    {
        if (status != VORNEL_OK) {
            throw Error(status);
        }
    }
    static std::size_t counted(std::ptrdiff_t result)
    {
        if (result < 0) {
            throw Error(static_cast<vornel_status>(-result));
        }
        return static_cast<std::size_t>(result);
    }

    vornel_song* song_ = nullptr;
    std::string warning_;
};

// The version of the library linked ("0.2.0").
inline const char* version() noexcept
{
    return vornel_version_string();
}

}  // namespace vornel

#endif
