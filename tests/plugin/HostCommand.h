#pragma once

// Runs a host program as the tests drive it: through the shell, with its
// standard output and errors gathered for the failure message.

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace twltest
{

struct CommandResult
{
    int status = -1;
    std::string output;
};

inline CommandResult runCommand(const std::string& command)
{
    CommandResult run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        run.output += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Single quotes for the shell; the texts passed never hold one.
inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

} // namespace twltest
