// The build's programs run by the tests as a user runs them from a shell: where they are, what they
// print, how they end, and when one is ready for Ctrl+C.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace virn::testing {

// A program of the build: it lies beside the test's own.
inline std::string builtProgram(const std::string& name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Runs a shell command line, appends what it writes to standard output to `out`, and returns its
// exit status (-1 when it did not exit). Standard error goes where the command line sends it.
inline int runShell(const std::string& command, std::string& out) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a program wrote to each stream, and how it ended.
struct ProgramOutcome {
    int status = -1;
    std::string out, err;
};

// Runs a shell command line with nothing on standard input and standard error caught in the file
// `errFile`, which is removed again.
inline ProgramOutcome runCapturing(const std::string& command, const std::string& errFile) {
    ProgramOutcome outcome;
    outcome.status = runShell(command + " 2>" + errFile + " </dev/null", outcome.out);
    std::ifstream err(errFile, std::ios::binary);
    outcome.err.assign(std::istreambuf_iterator<char>(err), {});
    std::filesystem::remove(errFile);
    return outcome;
}

// True once the process handles SIGINT itself (its caught-signal mask), so that Ctrl+C is then its
// own clean stop rather than the default end.
inline bool catchesInterrupt(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
    return false;
}

// Runs `args` (the program's path first) in the background with its standard error in `errFile`,
// waits until `ready` says it is (by default: until it handles SIGINT; at most half a minute),
// lets it work a tenth of a second more, presses Ctrl+C and waits for its end. Returns its exit
// status, -1 when it did not exit.
inline int exitAfterCtrlC(const std::vector<std::string>& args, const std::string& errFile,
                          const std::function<bool(pid_t)>& ready = catchesInterrupt) {
    // Made before the fork, so that `ready` never reads what an earlier run wrote and the child
    // only has to run.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = ::fork();
    if (child == 0) {
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    if (err >= 0) ::close(err);
    if (child < 0) return -1;
    for (int wait = 0; wait < 3000 && !ready(child); ++wait) ::usleep(10000);
    ::usleep(100000);
    ::kill(child, SIGINT);
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace virn::testing
