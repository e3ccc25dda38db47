#pragma once

#include <string>
#include <string_view>

// What a file that is no song is, told by the signature its first bytes
// carry: "a WAV file", "a PNG image", "a text in UTF-16", ...; empty when
// the bytes carry none of the common signatures.
std::string otherFileKind(std::string_view bytes);
