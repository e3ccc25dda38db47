#include "tools/commands.h"

void addCompileCommand(CLI::App& app, int& status) {
    auto* command = app.add_subcommand("compile", "(not built yet)");
    command->callback([&status] { status = 1; });
}
