// From process start to the first painted page: the real program started
// on the headless display with a generated document of about 100 pages
// named on its command line. The program reports its own times when
// VLX_STARTUP_TRACE is set ("quit" ends it once the start-up has painted);
// the benchmark reads the last one and the child's peak memory. With
// VLX_BENCH_XVFB=1 the same run goes to the GTK display (under xvfb-run),
// for information.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/layout_documents.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// About 100 pages of mixed text, lists and tables.
const fs::path& HundredPageRtf() {
    static const fs::path path = [] {
        std::mt19937 random(100);
        const fs::path file = fs::temp_directory_path() / ("vlx-startup-bench-" + std::to_string(::getpid()) + ".rtf");
        std::ofstream(file, std::ios::binary)
                << vlx::MixedDocumentRtf([&random] { return uint32_t(random()); }, 400, false);
        return file;
    }();
    return path;
}

struct TRunResult {
    double Milliseconds = -1;
    long PeakKilobytes = 0;
};

// Runs the program once; the time is the last one it traced.
TRunResult RunProgram(const char* display) {
    TRunResult result;
    const fs::path log = fs::temp_directory_path() / ("vlx-startup-bench-" + std::to_string(::getpid()) + ".log");
    const fs::path settings = fs::temp_directory_path() / ("vlx-startup-bench-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(settings) << "";
    std::vector<std::string> env = {"VLX_STARTUP_TRACE=quit", std::string("VLX_DISPLAY=") + display};
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("VLX_STARTUP_TRACE=") &&
            !std::string_view(*e).starts_with("VLX_DISPLAY="))
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VLX_PROGRAM, sfn = "-sfn", settingsName = settings.string(), dss = "-dss",
                document = HundredPageRtf().string();
    std::vector<char*> argv = {program.data(), sfn.data(), settingsName.data(), dss.data(), document.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) == child) result.PeakKilobytes = usage.ru_maxrss;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("vellumix startup: ");
        if (at != std::string::npos) result.Milliseconds = std::strtod(line.c_str() + at + 18, nullptr);
    }
    std::error_code error;
    fs::remove(log, error);
    fs::remove(settings, error);
    return result;
}

void StartupToFirstPaint(benchmark::State& state, const char* display) {
    for (auto _ : state) {
        const TRunResult run = RunProgram(display);
        if (run.Milliseconds < 0) {
            state.SkipWithError("the program reported no start-up time");
            return;
        }
        state.SetIterationTime(run.Milliseconds / 1000.0);
        state.counters["peak_MB"] = double(run.PeakKilobytes) / 1024.0;
    }
}

void BM_StartupHeadless(benchmark::State& state) { StartupToFirstPaint(state, "headless"); }
BENCHMARK(BM_StartupHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartupXvfb(benchmark::State& state) {
    if (!std::getenv("VLX_BENCH_XVFB")) {
        state.SkipWithError("set VLX_BENCH_XVFB=1 and run under xvfb-run");
        return;
    }
    StartupToFirstPaint(state, "gtk");
}
BENCHMARK(BM_StartupXvfb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
