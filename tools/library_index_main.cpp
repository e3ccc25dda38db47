// Writes the library's index: library_index LIBRARY-FOLDER OUT.json. Run
// while building, natively or (in a WebAssembly build) under Node.js.

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/library_index.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: library_index LIBRARY-FOLDER OUT.json\n", stderr);
        return 2;
    }
    const std::string index = libraryIndexJson(argv[1]);
    std::ofstream out(argv[2], std::ios::binary);
    out << index;
    out.close();
    if (!out) {
        std::fprintf(stderr, "library_index: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
