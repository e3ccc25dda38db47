#include "tools/commands.h"

void addInfoCommand(CLI::App& app, int& status) {
    auto* command = app.add_subcommand("info", "(not built yet)");
    command->callback([&status] { status = 1; });
}
