#pragma once

#include <CLI/CLI.hpp>

// Each subcommand of the vornel tool registers itself on the app; its
// callback stores the exit status (0 success, 1 bad input or failed write)
// in `status`. Wrong usage exits with 2 before any callback runs.
void addCompileCommand(CLI::App& app, int& status);
void addDumpCommand(CLI::App& app, int& status);
void addInfoCommand(CLI::App& app, int& status);
void addRenderCommand(CLI::App& app, int& status);
void addPlayCommand(CLI::App& app, int& status);
void addNewCommand(CLI::App& app, int& status);
void addLibraryCommand(CLI::App& app, int& status);
void addImportCommand(CLI::App& app, int& status);
void addExportCommand(CLI::App& app, int& status);

// --force, for the commands that write a file: write it even over the song
// being read or over a file that holds text (see mayWriteOutput).
inline void addForceFlag(CLI::App& command, bool& force)
{
    command.add_flag("--force", force, "Write even over the song being read or over a file that holds text");
}
