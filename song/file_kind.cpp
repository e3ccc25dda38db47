/*
 * Names the kind of a file that is not a song from the signature its first bytes carry. RIFF is
 * checked first because its sub-kind sits at byte 8, not at the start. After that the table is
 * scanned in order, and the first prefix that matches gives the name.
 */
#include "song/file_kind.h"

#include <array>

namespace {

struct Signature {
    std::string_view start;  // the first bytes
    std::string_view kind;
};

using namespace std::string_view_literals;

constexpr std::array<Signature, 17> signatures{{
    {"OggS"sv, "an Ogg file"},
    {"fLaC"sv, "a FLAC file"},
    {"ID3"sv, "an MP3 file"},
    {"\xff\xfb"sv, "an MP3 file"},
    {"\xff\xf3"sv, "an MP3 file"},
    {"MThd"sv, "a MIDI file"},
    {"\x89PNG\r\n\x1a\n"sv, "a PNG image"},
    {"\xff\xd8\xff"sv, "a JPEG image"},
    {"GIF8"sv, "a GIF image"},
    {"%PDF"sv, "a PDF document"},
    {"PK\x03\x04"sv, "a ZIP archive"},
    {"\x1f\x8b"sv, "a gzip archive"},
    {"\x7f" "ELF"sv, "a program"},
    {"MZ"sv, "a Windows program"},
    {"\xff\xfe"sv, "a text in UTF-16 (a song text is UTF-8)"},
    {"\xfe\xff"sv, "a text in UTF-16 (a song text is UTF-8)"},
    {"FORM"sv, "an IFF file (AIFF sound?)"},
}};

bool startsWith(std::string_view bytes, std::string_view start)
{
    // substr stops at the end of `bytes`, so input shorter than the prefix compares a shorter
    // piece and fails, with no out-of-range read.
    return bytes.substr(0, start.size()) == start;
}

}  // namespace

std::string otherFileKind(std::string_view bytes)
{
    // RIFF holds WAV sound, but also AVI video and WebP images.
    if (startsWith(bytes, "RIFF")) {
        // "RIFF", then four size bytes, then "WAVE" at byte 8 gives "a WAV file". A RIFF under 12
        // bytes, or one with another form type, is only "a RIFF file".
        return bytes.size() >= 12 && bytes.substr(8, 4) == "WAVE" ? "a WAV file" : "a RIFF file";
    }
    for (const Signature& signature : signatures) {
        if (startsWith(bytes, signature.start)) {
            return std::string(signature.kind);
        }
    }
    // An empty result means that no listed signature matched.
    return {};
}
