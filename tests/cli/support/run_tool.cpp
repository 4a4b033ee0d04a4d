/*
 * Runs a program in a forked child whose standard output and error go to two fresh temporary
 * files, waits for it, then reads both files back and deletes them. Arguments go straight to
 * execv, so no shell splits or expands them. runTool only supplies the built tool's path, and
 * lines splits captured text for tests that check output line by line.
 */
#include "support/run_tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace clitest {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& args) {
    return runProgram(DRAPEON_CLI_BINARY, args);
}

ToolRun runProgram(const std::string& program, const std::vector<std::string>& args) {
    char outName[] = "/tmp/drapeon-run-out-XXXXXX";
    char errName[] = "/tmp/drapeon-run-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    ToolRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        std::vector<char*> argv;
        std::string binary = program;
        argv.push_back(binary.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        // Reached only if execv fails; 127 becomes the exit code the parent reports, and _exit
        // leaves the test process's own cleanup to the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal is reported as 128 plus the signal number, the way shells report
    // it, so it never looks like a normal exit.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(outFd);
    close(errFd);
    // The files are read only after waitpid returns, so everything the child wrote is already in
    // them.
    run.out = slurp(outName);
    run.err = slurp(errName);
    unlink(outName);
    unlink(errName);
    return run;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) result.push_back(line);
    return result;
}

}  // namespace clitest
