#include "tools/commands.h"

void addRenderCommand(CLI::App& app, int& status) {
    auto* command = app.add_subcommand("render", "(not built yet)");
    command->callback([&status] { status = 1; });
}
