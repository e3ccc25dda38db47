#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A file that appears whole or not at all: the data goes to a temporary
// file in the same folder, which commit() renames over the target. A file
// that is never committed (an error, or destruction without commit) is
// removed. A file replaced keeps its mode; a symbolic link stays, and the
// file it leads to is the one replaced. The path "-" means standard output, and a path that names a
// device or a pipe is that device or pipe; both are written directly.
class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Each returns false on failure; error() then says "path: reason".
    bool open();
    bool write(const void* data, std::size_t size);
    bool commit();

    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& reason);
    void discard();
    bool openDirectly();

    std::string path_;
    std::string temporaryPath_;
    std::string targetPath_;  // path_, or the file its symbolic links lead to
    int descriptor_ = -1;
    bool toStandardOutput_ = false;
    bool direct_ = false;  // a device or a pipe: no temporary file
    std::string error_;
};

// Writes `data` to `path` through an OutputFile; on failure returns false
// and sets `error` ("path: reason").
bool writeOutputFile(const std::string& path, std::string_view data, std::string& error);
