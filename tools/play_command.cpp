#include "tools/commands.h"

void addPlayCommand(CLI::App& app, int& status) {
    auto* command = app.add_subcommand("play", "(not built yet)");
    command->callback([&status] { status = 1; });
}
