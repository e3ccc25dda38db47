/*
 * Parses a Standard MIDI File from a byte buffer into a MidiFile. readMidiFile validates the
 * header chunk, then walks the chunks. Each MTrk chunk is handed to a TrackReader that shares one
 * MidiBytes cursor and appends its events. Chunks of other types are skipped and do not count
 * toward the header's track count. While a track is read, the cursor's inTrack flag is set so that
 * messages name the track chunk. The events of all tracks are then stably sorted into one
 * timeline.
 */
#include "song/midi_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The buffer of 8 holds "0x" plus two hex digits and the terminator, e.g. 0xF4 gives "0xF4".
std::string hexByte(std::uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// The bytes of the file with a cursor; every read checks what is left. A
// failure keeps the first message, "byte N: what".
class MidiBytes {
public:
    MidiBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t position() const { return position_; }
    std::size_t left() const { return size_ - position_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // Returns false so callers can write `return fail(...)`. Only the first message is kept, so a
    // later failure while unwinding cannot replace the offset where reading actually stopped.
    bool fail(std::size_t at, const std::string& what)
    {
        if (error_.empty()) {
            error_ = "byte " + std::to_string(at) + ": " + what;
        }
        return false;
    }

    // Each read is within `end` (a chunk's end); running past it is a
    // failure that says `where` it happened.
    bool byte(std::size_t end, std::uint8_t& value, const char* where)
    {
        if (position_ >= end) {
            return fail(position_, std::string(where) + " runs past the end of its " +
                                       (inTrack ? "track chunk" : "file"));
        }
        value = data_[position_++];
        return true;
    }

    // Reads `count` bytes most significant first, e.g. 00 00 01 E0 gives 480.
    bool bigEndian(std::size_t end, int count, std::uint32_t& value, const char* where)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            std::uint8_t b = 0;
            if (!byte(end, b, where)) {
                return false;
            }
            value = value << 8 | b;
        }
        return true;
    }

    // A variable-length quantity: at most four bytes of seven bits.
    bool variable(std::size_t end, std::uint32_t& value, const char* where)
    {
        const std::size_t start = position_;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!byte(end, b, where)) {
                return false;
            }
            value = value << 7 | (b & 0x7fu);
            if ((b & 0x80) == 0) {
                return true;
            }
        }
        return fail(start, std::string(where) + " is longer than four bytes");
    }

    // Compares `count` with the bytes left instead of adding it to the position, so a huge length
    // from the file cannot overflow. This relies on the position never being past `end`.
    bool skip(std::size_t end, std::uint32_t count, const char* where)
    {
        if (count > end - position_) {
            return fail(position_, std::string(where) + " of " + std::to_string(count) + " bytes runs past the end of its " +
                                       (inTrack ? "track chunk" : "file") + " (" +
                                       std::to_string(end - position_) + " bytes left)");
        }
        position_ += count;
        return true;
    }

    // A pointer to the unread bytes. It is taken before a skip, and that skip has already checked
    // that the data lies within the chunk.
    const std::uint8_t* here() const { return data_ + position_; }

    bool inTrack = false;  // reads end at a track chunk's end, not the file's

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::string error_;
};

// A track name as a comment can show it: printable ASCII, others as '?',
// at most 40 characters.
std::string printableName(const std::uint8_t* bytes, std::uint32_t length)
{
    // Cuts the text at 40 characters even when `length` is larger, then trims trailing spaces,
    // e.g. "Piano   " gives "Piano".
    std::string name;
    for (std::uint32_t i = 0; i < length && name.size() < 40; ++i) {
        const std::uint8_t c = bytes[i];
        name += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return name;
}

// Reads one track chunk, with its own tick, event order and running status, so each track starts
// with no running status.
class TrackReader {
public:
    TrackReader(MidiBytes& bytes, MidiFile& file, std::uint16_t track, std::size_t end)
        : bytes_(bytes), file_(file), track_(track), end_(end)
    {
    }

    bool read()
    {
        // Adds one name slot for every track read, even a track with no name event, so trackNames
        // lines up with each event's `track`. systemEvent fills the slot through back().
        file_.trackNames.emplace_back();
        while (bytes_.position() < end_) {
            std::uint32_t delta = 0;
            if (!bytes_.variable(end_, delta, "a delta time")) {
                return false;
            }
            tick_ += delta;
            bool ended = false;
            if (!event(ended)) {
                return false;
            }
            if (ended) {
                // Reading stops at the end-of-track meta event. Any bytes left in the chunk are
                // skipped by readMidiFile.
                break;  // bytes after the end of track are not events
            }
        }
        // The file's end is the latest tick that any track reaches.
        file_.lastTick = std::max(file_.lastTick, tick_);
        return true;
    }

private:
    void add(MidiEventKind kind, std::uint8_t channel, std::uint8_t key, std::uint8_t value, std::uint32_t number)
    {
        MidiEvent event;
        event.tick = tick_;
        // The event's place in its track breaks ties in the final sort.
        event.order = order_++;
        event.track = track_;
        event.kind = kind;
        event.channel = channel;
        event.key = key;
        event.value = value;
        event.number = number;
        file_.events.push_back(event);
    }

    bool dataByte(std::uint8_t& value)
    {
        const std::size_t at = bytes_.position();
        if (!bytes_.byte(end_, value, "an event")) {
            return false;
        }
        if (value >= 0x80) {
            return bytes_.fail(at, "expected a data byte (below 0x80), got " + hexByte(value));
        }
        return true;
    }

    bool event(bool& ended)
    {
        const std::size_t at = bytes_.position();
        std::uint8_t status = 0;
        if (!bytes_.byte(end_, status, "an event")) {
            return false;
        }
        std::uint8_t first = 0;
        // Running status: a data byte where a status belongs reuses the last channel status and
        // becomes its first data byte. For example, 90 3C 64 followed by 3E 64 reads as a second
        // note-on, for key 0x3E.
        if (status < 0x80) {
            if (runningStatus_ == 0) {
                return bytes_.fail(at, "a data byte (" + hexByte(status) +
                                           ") where a status byte belongs (running status with no status before it)");
            }
            first = status;
            status = runningStatus_;
        } else if (status < 0xf0) {
            runningStatus_ = status;
            if (!dataByte(first)) {
                return false;
            }
        } else {
            // Any F0 to FF status clears the running status, so a following data byte fails rather
            // than reusing a stale status.
            runningStatus_ = 0;  // system exclusive and meta events end a running status
            return systemEvent(at, status, ended);
        }
        return channelEvent(status, first);
    }

    bool channelEvent(std::uint8_t status, std::uint8_t first)
    {
        const auto channel = static_cast<std::uint8_t>(status & 0x0f);
        const int kind = status >> 4;
        // Program change and channel pressure carry a single data byte. Only program change is
        // kept.
        if (kind == 0xc || kind == 0xd) {  // program change, channel pressure: one data byte
            if (kind == 0xc) {
                add(MidiEventKind::program, channel, first, 0, 0);
            }
            return true;
        }
        std::uint8_t second = 0;
        if (!dataByte(second)) {
            return false;
        }
        switch (kind) {
        case 0x8:
            add(MidiEventKind::noteOff, channel, first, 0, 0);
            break;
        case 0x9:
            // A note-on with velocity 0 is stored as a note-off, so later stages see only one way
            // of ending a note.
            add(second == 0 ? MidiEventKind::noteOff : MidiEventKind::noteOn, channel, first, second, 0);
            break;
        case 0xb:
            add(MidiEventKind::controller, channel, first, second, 0);
            break;
        case 0xe:
            // The second data byte is the high seven bits, e.g. first 00 and second 40 gives 0x40
            // << 7 = 8192, the centre.
            add(MidiEventKind::pitchBend, channel, 0, 0, static_cast<std::uint32_t>(second) << 7 | first);
            break;
        default:  // 0xa, polyphonic key pressure
            break;
        }
        return true;
    }

    bool systemEvent(std::size_t at, std::uint8_t status, bool& ended)
    {
        std::uint32_t length = 0;
        // System exclusive messages, both F0 and F7 forms, are read past by their length.
        if (status == 0xf0 || status == 0xf7) {
            return bytes_.variable(end_, length, "a system exclusive length") &&
                   bytes_.skip(end_, length, "a system exclusive message");
        }
        // Other F1 to FE statuses are real-time or common messages, which carry no length in a
        // file and so cannot be read past.
        if (status != 0xff) {
            return bytes_.fail(at, "status byte " + hexByte(status) + " does not belong in a MIDI file");
        }
        std::uint8_t type = 0;
        if (!bytes_.byte(end_, type, "a meta event") || !bytes_.variable(end_, length, "a meta event length")) {
            return false;
        }
        const std::uint8_t* data = bytes_.here();
        const std::size_t dataAt = bytes_.position();
        if (!bytes_.skip(end_, length, "a meta event")) {
            return false;
        }
        switch (type) {
        case 0x03:  // track name
            // Only a track's first name event is kept.
            if (file_.trackNames.back().empty()) {
                file_.trackNames.back() = printableName(data, length);
            }
            break;
        case 0x2f:  // end of track
            add(MidiEventKind::endOfTrack, 0, 0, 0, 0);
            ended = true;
            break;
        case 0x51:  // tempo: microseconds a quarter note, three bytes
            if (length != 3) {
                return bytes_.fail(dataAt, "a tempo event of " + std::to_string(length) + " bytes; it has 3");
            }
            // The three bytes are big-endian, e.g. 07 A1 20 gives 500000 microseconds, which is
            // 120 bpm. A tempo of 0 is read past and not stored.
            if (const std::uint32_t micro = std::uint32_t{data[0]} << 16 | std::uint32_t{data[1]} << 8 | data[2];
                micro > 0) {
                add(MidiEventKind::tempo, 0, 0, 0, micro);
            }
            break;
        case 0x58:  // time signature: numerator, denominator as a power of 2, ...
            // Only the numerator and the denominator's power are used, so two bytes are enough to
            // accept the event.
            if (length < 2) {
                return bytes_.fail(dataAt, "a time signature event of " + std::to_string(length) +
                                               " bytes; it has 4");
            }
            add(MidiEventKind::timeSignature, 0, data[0], data[1], 0);
            break;
        default:  // key signature, texts, markers, ...: not kept
            break;
        }
        return true;
    }

    MidiBytes& bytes_;
    MidiFile& file_;
    std::uint16_t track_;
    std::size_t end_;
    std::uint64_t tick_ = 0;
    std::uint32_t order_ = 0;
    std::uint8_t runningStatus_ = 0;
};

bool chunkHeader(MidiBytes& bytes, char (&type)[5], std::uint32_t& length)
{
    // The chunk header is read against the file's end, because no chunk is open yet.
    const std::size_t end = bytes.position() + bytes.left();
    for (int i = 0; i < 4; ++i) {
        std::uint8_t b = 0;
        if (!bytes.byte(end, b, "a chunk header")) {
            return false;
        }
        type[i] = static_cast<char>(b);
    }
    type[4] = 0;
    return bytes.bigEndian(end, 4, length, "a chunk header");
}

}  // namespace

// Only the four-byte tag is checked; readMidiFile validates everything else.
bool looksLikeMidiFile(const std::uint8_t* data, std::size_t size)
{
    return size >= 4 && std::memcmp(data, "MThd", 4) == 0;
}

bool readMidiFile(const std::uint8_t* data, std::size_t size, MidiFile& file, std::string& error)
{
    // `file` is cleared first, so each call starts fresh. After a failure it can still hold the
    // tracks and events read before the error.
    file = MidiFile{};
    MidiBytes bytes(data, size);
    if (!looksLikeMidiFile(data, size)) {
        error = "byte 0: not a MIDI file (it does not begin with \"MThd\")";
        return false;
    }
    char type[5];
    std::uint32_t length = 0;
    if (!chunkHeader(bytes, type, length)) {
        error = bytes.error();
        return false;
    }
    const std::size_t headerAt = bytes.position();
    std::uint32_t format = 0;
    std::uint32_t tracks = 0;
    std::uint32_t division = 0;
    // The length is checked before the three fields are read. Header bytes beyond six are skipped
    // by the `length - 6` below.
    if (length < 6) {
        error = "byte 4: the header chunk is " + std::to_string(length) + " bytes long; it needs 6";
        return false;
    }
    if (!bytes.bigEndian(size, 2, format, "the header") || !bytes.bigEndian(size, 2, tracks, "the header") ||
        !bytes.bigEndian(size, 2, division, "the header") || !bytes.skip(size, length - 6, "the header chunk")) {
        error = bytes.error();
        return false;
    }
    if (format == 2) {
        error = "byte " + std::to_string(headerAt) +
                ": format 2 (independent patterns, one after another) is not supported; formats 0 and 1 are";
        return false;
    }
    if (format > 2) {
        error = "byte " + std::to_string(headerAt) + ": unknown format " + std::to_string(format) +
                "; formats 0 and 1 are supported";
        return false;
    }
    // With the top bit of the division set, time is in SMPTE frames and not in ticks per quarter
    // note.
    if ((division & 0x8000u) != 0) {
        error = "byte " + std::to_string(headerAt + 4) +
                ": time in SMPTE frames is not supported; only ticks per quarter note are";
        return false;
    }
    if (division == 0) {
        error = "byte " + std::to_string(headerAt + 4) + ": 0 ticks per quarter note";
        return false;
    }
    if (tracks == 0) {
        error = "byte " + std::to_string(headerAt + 2) + ": the file has no tracks";
        return false;
    }
    file.format = static_cast<std::uint16_t>(format);
    file.ticksPerQuarter = static_cast<std::uint16_t>(division);
    std::uint32_t read = 0;
    // `read` counts only MTrk chunks. The loop fails if the data runs out before the header's
    // count is reached, and any chunks after the last counted track are left unread.
    while (read < tracks) {
        if (bytes.left() == 0) {
            error = "byte " + std::to_string(size) + ": the header names " + std::to_string(tracks) +
                    " tracks, but the file ends after " + std::to_string(read);
            return false;
        }
        const std::size_t chunkAt = bytes.position();
        if (!chunkHeader(bytes, type, length)) {
            error = bytes.error();
            return false;
        }
        // Checking the length against the bytes left keeps `end` within the buffer for every read
        // in the chunk.
        if (length > bytes.left()) {
            error = "byte " + std::to_string(chunkAt) + ": a chunk of " + std::to_string(length) +
                    " bytes, but only " + std::to_string(bytes.left()) + " follow";
            return false;
        }
        const std::size_t end = bytes.position() + length;
        if (std::memcmp(type, "MTrk", 4) != 0) {
            // This skip cannot fail, because the length was checked against the bytes left just
            // above.
            bytes.skip(end, length, "a chunk");  // chunks of other kinds are skipped
            continue;
        }
        TrackReader track(bytes, file, static_cast<std::uint16_t>(read), end);
        // inTrack makes overrun messages say "track chunk" instead of "file" while this chunk is
        // read.
        bytes.inTrack = true;
        const bool fine = track.read();
        bytes.inTrack = false;
        if (!fine) {
            error = bytes.error();
            return false;
        }
        // Skips whatever follows the end-of-track event, so the next chunk header is read at this
        // chunk's end.
        bytes.skip(end, static_cast<std::uint32_t>(end - bytes.position()), "a track chunk");
        ++read;
    }
    // `order` is unique within a track, so the comparison gives a total order. For example, two
    // events at tick 0 come out with track 0's event before track 1's event, each track in its own
    // order.
    std::stable_sort(file.events.begin(), file.events.end(), [](const MidiEvent& a, const MidiEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track != b.track ? a.track < b.track : a.order < b.order;
    });
    return true;
}
