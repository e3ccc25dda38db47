#pragma once

// The library's index as JSON, for the web page and anything else that
// lists the library: for each part (instruments, songs, templates) its
// entries in name order, each with its name, kind, description and file
// (the path within the library folder):
//
//   {"instruments": [{"name": "bass-sub", "kind": "bass",
//                     "description": "...", "file": "instruments/bass-sub.txt"}, ...],
//    "songs": [...], "templates": [...]}

#include <string>

std::string libraryIndexJson(const std::string& folder);
