#pragma once

// Builds small songs in memory for tests:
//
//   auto song = SongBuilder()
//                   .instrument(tree)
//                   .pattern(4)
//                   .at(0, 0, cell(57, 1).fx('J', 0x37))
//                   .at(2, 0, noteOff())
//                   .tempo(125)
//                   .build();
//
// Patterns are numbered in the order they are added; cells go into the
// pattern added last. Without an explicit order the song plays every
// pattern once, in turn.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "song/song.h"
#include "support/effect_command.h"

class CellBuilder {
public:
    CellBuilder(int note, int instrumentNumber)
    {
        cell_.note = static_cast<std::uint8_t>(note);
        cell_.instrumentNumber = static_cast<std::uint8_t>(instrumentNumber);
    }

    // Binds the next free effect slot of the cell.
    CellBuilder& fx(char letter, int parameter)
    {
        cell_.effects[nextSlot_ < 1 ? 0 : 1] = ::fx(letter, parameter);
        nextSlot_ += 1;
        return *this;
    }

    operator PatternCell() const { return cell_; }

private:
    PatternCell cell_;
    int nextSlot_ = 0;
};

inline CellBuilder cell(int note, int instrumentNumber) { return CellBuilder(note, instrumentNumber); }
inline CellBuilder noteOff() { return CellBuilder(1, 0); }
inline CellBuilder noteCut() { return CellBuilder(2, 0); }
// A cell with no note, for effects alone: empty().fx('Q', 0x01).
inline CellBuilder empty() { return CellBuilder(0, 0); }

class SongBuilder {
public:
    // Adds the next instrument (numbered from 1); the song takes the tree.
    // Null makes an empty entry.
    SongBuilder& instrument(Instrument* root)
    {
        song_->instruments.emplace_back(root);
        return *this;
    }
    SongBuilder& instrument(InstrumentTree root) { return instrument(root.release()); }

    SongBuilder& pattern(int rows)
    {
        auto added = std::make_unique<Pattern>(static_cast<std::uint8_t>(rows));
        for (auto& track : added->tracks) {
            track.resize(static_cast<std::size_t>(rows));
        }
        song_->patterns.push_back(std::move(added));
        return *this;
    }

    SongBuilder& at(int row, int channel, PatternCell value)
    {
        song_->patterns.back()->tracks[static_cast<std::size_t>(channel)][static_cast<std::size_t>(row)] = value;
        return *this;
    }

    SongBuilder& order(std::initializer_list<int> entries)
    {
        order_.assign(entries.begin(), entries.end());
        return *this;
    }

    SongBuilder& tempo(int value)
    {
        song_->tempo = static_cast<std::uint16_t>(value);
        return *this;
    }

    SongBuilder& masterVolume(int value)
    {
        song_->masterVolume = static_cast<std::uint8_t>(value);
        return *this;
    }

    std::unique_ptr<Song> build()
    {
        Song& song = *song_;
        if (order_.empty()) {
            for (std::size_t p = 0; p < song.patterns.size(); ++p) {
                order_.push_back(static_cast<int>(p));
            }
        }
        for (int entry : order_) {
            song.order.push_back(static_cast<std::uint8_t>(entry));
        }
        song.instrumentCount = static_cast<std::uint8_t>(song.instruments.size());
        song.patternCount = static_cast<std::uint8_t>(song.patterns.size());
        song.orderLength = static_cast<std::uint8_t>(song.order.size());
        return std::move(song_);
    }

private:
    std::unique_ptr<Song> song_ = makeDefaultSong();
    std::vector<int> order_;

    static std::unique_ptr<Song> makeDefaultSong()
    {
        auto song = std::make_unique<Song>();
        song->tempo = 125;
        song->masterVolume = 255;
        return song;
    }
};
