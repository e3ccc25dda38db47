#include "tools/commands.h"

void addDumpCommand(CLI::App& app, int& status) {
    auto* command = app.add_subcommand("dump", "(not built yet)");
    command->callback([&status] { status = 1; });
}
