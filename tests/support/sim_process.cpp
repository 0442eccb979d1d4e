#include "support/sim_process.h"

#include "support/tree_paths.h"
#include "support/wait.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace {
constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kGrace = std::chrono::seconds(3);
} // namespace

SimPorts SimPortsNamed(const std::string& name) {
    return {name + "-dw-in:DW-6000 in", name + "-dw-out:DW-6000 out", name + "-bcr-in:BCR2000 in",
            name + "-bcr-out:BCR2000 out"};
}

SimProcess::SimProcess(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    const std::string program = BinaryPath("quorvin-sim");
    // The tests read every control change the controller takes.
    static const std::string verbose = "--verbose";
    std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                               const_cast<char*>(verbose.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]})
            close(fd);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input = in[1];
    output = out[0];
}

// At the end of its input quorvin-sim closes its JACK clients and ends. Killed, it would
// leave them for the server to find dead, and a JACK server stopped soon after dies of
// SIGPIPE as it tells them, leaving its entry in JACK's registry of servers, which has
// room for eight. So it is killed only when it does not end of itself.
SimProcess::~SimProcess() {
    CloseInput();
    if (pid > 0 && !exited && Exited(kGrace) < 0) {
        kill(pid, SIGTERM);
        if (Exited(kGrace) < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    close(output);
}

void SimProcess::WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    if (write(input, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("quorvin-sim does not take \"" + line + "\"");
}

void SimProcess::CloseInput() {
    if (input >= 0)
        close(input);
    input = -1;
}

std::optional<std::vector<std::string>> SimProcess::ReadUntil(const std::string& prefix,
                                                              std::chrono::milliseconds patience) {
    std::vector<std::string> lines;
    bool found = false;
    WaitUntil(
        "a line from quorvin-sim starting with \"" + prefix + "\"",
        [&] {
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                lines.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
                if (lines.back().rfind(prefix, 0) == 0)
                    return found = true;
            }
            // At the end of its output no line comes any more.
            return !ReadAvailable();
        },
        patience);
    return found ? std::optional(lines) : std::nullopt;
}

bool SimProcess::ReadAvailable() {
    pollfd fd = {output, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0)
        return true;
    char chunk[1024];
    const ssize_t got = read(output, chunk, sizeof chunk);
    if (got <= 0)
        return false;
    pending.append(chunk, static_cast<size_t>(got));
    return true;
}

int SimProcess::WaitExit() {
    return Exited(kPatience);
}

// Its output is read meanwhile: blocked on a full pipe, it would not end.
int SimProcess::Exited(std::chrono::milliseconds patience) {
    int status = 0;
    const bool ended = WaitUntil(
        "quorvin-sim to end",
        [&] {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return true;
            ReadAvailable();
            pending.clear();
            return false;
        },
        patience);
    if (!ended)
        return -1;
    exited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
