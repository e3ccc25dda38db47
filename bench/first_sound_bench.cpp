// First sound after launch: the time from starting a player until the
// first samples reach the sound device, the programs run as a user runs
// them. ALSA's default device is pointed at a file (through a null device,
// as the capture tests do: no sound card is needed), and the time is taken
// when the file first holds bytes; the program is then stopped.
//
// vornel_quiet and vornel_player as built, `vornel play` of the shipped song
// (not on a terminal, so it plays as vornel_player does), and, when
// VORNEL_WINDOWS_BUILD names a Windows build folder, vornel_player.exe under
// Wine (the first run also starts Wine's server: take the median of
// repetitions, --benchmark_repetitions=5).

#include <benchmark/benchmark.h>

#if defined(__linux__)

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// A folder with the ALSA configuration, and the file that takes the sound.
struct Capture {
    Capture()
    {
        char pattern[] = "/tmp/vornel-first-sound-XXXXXX";
        folder = mkdtemp(pattern);
        config = folder + "/asound.conf";
        file = folder + "/capture.raw";
        std::ofstream(config) << "pcm.!default { type file slave { pcm { type null } } file \"" << file
                              << "\" format \"raw\" truncate true }\n";
    }
    ~Capture()
    {
        unlink(file.c_str());
        unlink(config.c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
    std::string config;
    std::string file;
};

Capture& capture()
{
    static Capture instance;
    return instance;
}

// Starts the command with its output discarded; -1 when it cannot start.
pid_t launch(const std::vector<std::string>& command)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view name = std::string_view(*variable).substr(0, std::string_view(*variable).find('='));
        if (name != "ALSA_CONFIG_PATH" && name != "WINEDLLOVERRIDES" && name != "WINEDEBUG") {
            variables.emplace_back(*variable);
        }
    }
    variables.push_back("ALSA_CONFIG_PATH=" + capture().config);
    // Wine plays through ALSA, quietly.
    variables.push_back("WINEDLLOVERRIDES=winepulse.drv=d");
    variables.push_back("WINEDEBUG=-all");
    std::vector<char*> env;
    for (std::string& variable : variables) {
        env.push_back(variable.data());
    }
    env.push_back(nullptr);
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

bool holdsSound(const std::string& file)
{
    struct stat info {};
    return stat(file.c_str(), &info) == 0 && info.st_size > 0;
}

// Milliseconds from launch to the first bytes in the capture; negative when
// the program ended or took over 20 s without a sound.
double firstSound(const std::vector<std::string>& command)
{
    const std::string& file = capture().file;
    unlink(file.c_str());
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = launch(command);
    if (pid < 0) {
        return -1.0;
    }
    double milliseconds = -1.0;
    for (;;) {
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;
        if (holdsSound(file)) {
            milliseconds = elapsed.count();
            break;
        }
        int status = 0;
        if (elapsed.count() > 20000.0 || waitpid(pid, &status, WNOHANG) == pid) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return milliseconds;
}

void measure(benchmark::State& state, const std::vector<std::string>& command)
{
    for (auto _ : state) {
        const double milliseconds = firstSound(command);
        if (milliseconds < 0.0) {
            state.SkipWithError("no sound within 20 s");
            return;
        }
        state.SetIterationTime(milliseconds / 1000.0);
    }
}

void BM_FirstSound_vornel_quiet(benchmark::State& state)
{
    measure(state, {VORNEL_QUIET_PROGRAM});
}
BENCHMARK(BM_FirstSound_vornel_quiet)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_FirstSound_vornel_player(benchmark::State& state)
{
    measure(state, {VORNEL_PLAYER_PROGRAM});
}
BENCHMARK(BM_FirstSound_vornel_player)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_FirstSound_vornel_play(benchmark::State& state)
{
    measure(state, {VORNEL_TOOL_PROGRAM, "play", VORNEL_SHIPPED_SONG});
}
BENCHMARK(BM_FirstSound_vornel_play)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_FirstSound_vornel_player_exe_wine(benchmark::State& state)
{
    const char* build = std::getenv("VORNEL_WINDOWS_BUILD");
    if (build == nullptr) {
        state.SkipWithError("set VORNEL_WINDOWS_BUILD to a Windows build folder");
        return;
    }
    measure(state, {"wine", std::string(build) + "/player/vornel_player.exe"});
}
BENCHMARK(BM_FirstSound_vornel_player_exe_wine)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

#endif
