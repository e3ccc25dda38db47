#pragma once

#include <string>

// A level as "-8.1 dBFS" ("-inf dBFS" for silence); `peak` is the largest
// magnitude of a 16-bit sample, 0 to 32768.
std::string levelText(int peak);

// An integrated loudness as "-16.2 LUFS" ("-inf LUFS" when nothing passed
// the gates).
std::string loudnessText(double lufs);
