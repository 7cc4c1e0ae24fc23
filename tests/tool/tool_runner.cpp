/*
 * Runs a command-line program from a test through the shell and brings back what it did. runTool()
 * quotes the program and its arguments into one command, sends the two output streams to files in
 * a directory made for that run, and reads them once std::system() has returned. Standard input is
 * /dev/null, so a program that reads it gets end of file instead of waiting.
 */
#include "tool_runner.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace glimra_demo::test {

namespace {

std::string quoted(const std::string &text)
{
    std::string q = "'";
    // A shell string in single quotes cannot hold a single quote, so each one closes the string,
    // adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A sanitizer build of the tool reports through its standard error, and its exit status alone
// may not tell (AddressSanitizer exits with 1, as the tool does for a bad input).
bool hasSanitizerReport(const std::string &err)
{
    for (const char *mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                             "ThreadSanitizer: reported", "runtime error: "}) {
        if (err.find(mark) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::string freshDirectory()
{
    std::string pattern = ::testing::TempDir() + "glimra_demo_XXXXXX";
    // mkdtemp() writes the chosen name over the X's in place, so pattern itself becomes the
    // result.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a directory from " << pattern;
    return pattern;
}

ToolRun runTool(const std::vector<std::string> &args)
{
    const std::string dir = freshDirectory();
    std::string command = quoted(GLIMRA_DEMO_EXE);
    for (const std::string &arg : args) command += " " + quoted(arg);
    command += " >" + quoted(dir + "/out") + " 2>" + quoted(dir + "/err") + " </dev/null";
    ToolRun run;
    const int raw = std::system(command.c_str());
    // The raw value is a wait status, not an exit code; -1 marks a command that did not exit
    // normally.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readAll(dir + "/out");
    run.err = readAll(dir + "/err");
    EXPECT_FALSE(hasSanitizerReport(run.err)) << "glimra-demo's standard error has a sanitizer report:\n" << run.err;
    return run;
}

bool fileExists(const std::string &path)
{
    struct stat info {};
    // An empty file counts as missing, so a test cannot take a created but unwritten output for a
    // result.
    return stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

}  // namespace glimra_demo::test
