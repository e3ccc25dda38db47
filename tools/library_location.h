#pragma once

// Where the vornel tool finds the instrument library and the example songs.

#include <string>
#include <vector>

#include "song/instrument_library.h"

// The library folders in the order they are searched: each folder named in
// the environment variable VORNEL_LIBRARY (separated by ':', on Windows
// ';'), then library/ beside the program, ../share/vornel/library from the
// program (an installed tool), and the library of the source tree the tool
// was built from. Only folders that exist are listed.
std::vector<std::string> libraryFolders();

// The library over libraryFolders(), found once per process.
const FolderLibrary& toolLibrary();
