/*
 * Reads a song block and checks it against the song limits. When either step fails, it sets the
 * refusal reason and writes a one-line problem text.
 */
#include "song/playable_song.h"

#include "song/line_text.h"
#include "song/song_limits.h"
#include "song/song_reader.h"

std::unique_ptr<Song> readPlayableSong(const std::uint8_t* block, std::uint32_t length, SongRefusal& refusal,
                                       char* problem, std::size_t size)
{
    SongReader reader(block, length);
    std::unique_ptr<Song> song = readSong(reader);
    if (!song) {
        refusal = SongRefusal::unreadable;
        LineText(problem, size) << "the song block is cut short or holds an unknown node";
        return nullptr;
    }
    if (!songMeetsLimits(*song, problem, size)) {
        refusal = SongRefusal::limits;
        return nullptr;
    }
    refusal = SongRefusal::none;
    // Cleared so that a playable song leaves no earlier reason behind; size is at least 1.
    problem[0] = '\0';
    return song;
}
