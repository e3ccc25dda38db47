#pragma once

// Builds MIDI files for tests: tracks of events at delta times, written
// with the lengths and variable-length numbers worked out, so that a test
// says what the file holds rather than counting bytes. Raw bytes can be put
// anywhere, for the files that break the rules on purpose.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class MidiTrackBuilder {
public:
    // An event `delta` ticks after the previous one, its bytes as given
    // (a status byte may be left out for running status).
    MidiTrackBuilder& event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes)
    {
        variable(delta);
        data_.insert(data_.end(), bytes);
        return *this;
    }
    MidiTrackBuilder& noteOn(std::uint32_t delta, int channel, int key, int velocity = 100)
    {
        return event(delta, {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key),
                             static_cast<std::uint8_t>(velocity)});
    }
    MidiTrackBuilder& noteOff(std::uint32_t delta, int channel, int key)
    {
        return event(delta, {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0x40});
    }
    MidiTrackBuilder& program(std::uint32_t delta, int channel, int program)
    {
        return event(delta, {static_cast<std::uint8_t>(0xc0 | channel), static_cast<std::uint8_t>(program)});
    }
    MidiTrackBuilder& controller(std::uint32_t delta, int channel, int number, int value)
    {
        return event(delta, {static_cast<std::uint8_t>(0xb0 | channel), static_cast<std::uint8_t>(number),
                             static_cast<std::uint8_t>(value)});
    }
    // A meta event of a type with its data, the length written for it.
    MidiTrackBuilder& meta(std::uint32_t delta, std::uint8_t type, const std::vector<std::uint8_t>& data)
    {
        event(delta, {0xff, type});
        variable(static_cast<std::uint32_t>(data.size()));
        data_.insert(data_.end(), data.begin(), data.end());
        return *this;
    }
    MidiTrackBuilder& tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter)
    {
        return meta(delta, 0x51, {static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
                                  static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
                                  static_cast<std::uint8_t>(microsecondsPerQuarter)});
    }
    MidiTrackBuilder& name(const std::string& text)
    {
        return meta(0, 0x03, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    MidiTrackBuilder& sysex(std::uint32_t delta, const std::vector<std::uint8_t>& data)
    {
        event(delta, {0xf0});
        variable(static_cast<std::uint32_t>(data.size()));
        data_.insert(data_.end(), data.begin(), data.end());
        return *this;
    }
    MidiTrackBuilder& end(std::uint32_t delta = 0) { return meta(delta, 0x2f, {}); }
    // Bytes as they are: a test's broken event.
    MidiTrackBuilder& raw(std::initializer_list<std::uint8_t> bytes)
    {
        data_.insert(data_.end(), bytes);
        return *this;
    }
    // A delta time in the variable-length form.
    MidiTrackBuilder& variable(std::uint32_t value)
    {
        std::vector<std::uint8_t> groups;
        do {
            groups.insert(groups.begin(), static_cast<std::uint8_t>(value & 0x7f));
            value >>= 7;
        } while (value != 0);
        for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
            groups[i] |= 0x80;
        }
        data_.insert(data_.end(), groups.begin(), groups.end());
        return *this;
    }

    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
};

class MidiFileBuilder {
public:
    explicit MidiFileBuilder(int format = 1, int ticksPerQuarter = 96) : format_(format), division_(ticksPerQuarter) {}

    MidiFileBuilder& track(const MidiTrackBuilder& track)
    {
        tracks_.push_back(track.data());
        return *this;
    }
    // The header's track count, when it should not be the tracks given.
    MidiFileBuilder& declaredTracks(int count)
    {
        declared_ = count;
        return *this;
    }
    MidiFileBuilder& division(int value)
    {
        division_ = value;
        return *this;
    }

    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
        put16(out, format_);
        put16(out, declared_ >= 0 ? declared_ : static_cast<int>(tracks_.size()));
        put16(out, division_);
        for (const auto& data : tracks_) {
            out.insert(out.end(), {'M', 'T', 'r', 'k'});
            const auto size = static_cast<std::uint32_t>(data.size());
            out.insert(out.end(), {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                                   static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
            out.insert(out.end(), data.begin(), data.end());
        }
        return out;
    }

private:
    static void put16(std::vector<std::uint8_t>& out, int value)
    {
        out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value));
    }

    int format_;
    int division_;
    int declared_ = -1;
    std::vector<std::vector<std::uint8_t>> tracks_;
};
