// The desktop log: logcat's brief line form, the ZELTO_LOG_TAGS filter and the ZELTO_LOG_FILE
// destination, seen from a program that logs through the real libzeltolog.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Wraps text in single quotes for the shell, so the spaces, tabs and asterisks of a filter reach
// the program unexpanded. A quote inside closes the string, adds an escaped quote and opens it
// again: a'b becomes 'a'\''b'.
std::string quoted(const std::string &text)
{
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A file that cannot be opened reads as an empty string, so callers cannot tell a missing file
// from an empty one.
std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string freshDirectory()
{
    // mkdtemp writes the unique suffix over the six X in place, so after the call this string is
    // the path of the new directory.
    std::string pattern = ::testing::TempDir() + "zeltolog_XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    return pattern;
}

// pid is all of the program's stdout less one final newline. With the "sink" argument the sink's
// lines follow the number in it.
struct Written {
    std::string pid, err;
};

// Runs log_writer with only the given log variables set ("" leaves one unset).
Written runWriter(const std::string &dir, const std::string &tags, const std::string &file,
                  const std::string &argument = "")
{
    // Both variables are dropped first, so settings inherited from the shell that runs the tests
    // cannot change the result.
    std::string command = "env -u ZELTO_LOG_TAGS -u ZELTO_LOG_FILE";
    if (!tags.empty()) command += " ZELTO_LOG_TAGS=" + quoted(tags);
    if (!file.empty()) command += " ZELTO_LOG_FILE=" + quoted(file);
    // The launcher and the argument stay unquoted: an empty one then adds no word to the command,
    // where a quoted empty string would pass an empty argument.
    command += " " LOG_WRITER_LAUNCHER " " + quoted(LOG_WRITER) + " " + argument + " >" + quoted(dir + "/out") + " 2>" + quoted(dir + "/err");
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::string pid = readAll(dir + "/out");
    if (!pid.empty() && pid.back() == '\n') pid.pop_back();
    return {pid, readAll(dir + "/err")};
}

// The lines log_writer writes, keyed by a short name, for a process id.
std::string line(const std::string &which, const std::string &pid)
{
    // The process id is padded to five columns, so 42 gives "(   42)". atoi stops at the first
    // character that is no digit, which lets a pid with sink lines after it work too.
    char padded[16];
    std::snprintf(padded, sizeof padded, "%5d", std::atoi(pid.c_str()));
    const std::string p(padded);
    if (which == "glimra-I") return "I/glimra(" + p + "): info 1\n";
    if (which == "glimra-E") return "E/glimra(" + p + "): error two\n";
    // The program ends this message with a newline of its own, yet the log line must have just
    // one.
    if (which == "engine-E") return "E/ZELTO_AISKIN(" + p + "): engine\n";
    if (which == "other-D") return "D/other(" + p + "): debug\n";
    if (which == "other-F") return "F/other(" + p + "): fatal\n";
    ADD_FAILURE() << which;
    return "";
}

// The results are compared as whole strings, so the names must be given in the order the program
// logs them.
std::string lines(const std::vector<std::string> &which, const std::string &pid)
{
    std::string text;
    for (const std::string &w : which) text += line(w, pid);
    return text;
}

const std::vector<std::string> kAll = {"glimra-I", "glimra-E", "engine-E", "other-D", "other-F"};

TEST(Log, TagFilterKeepsWhatLogcatWould)
{
    // A tag's own rule wins over "*". With "*:W other:V" the debug line of other stays although it
    // is below W, while the info line of glimra falls to the "*" rule.
    const struct {
        std::string tags;
        std::vector<std::string> kept;
    } cases[] = {
        {"", kAll},
        {"*:S", {}},
        {"glimra:E *:S", {"glimra-E"}},
        {"glimra:e *:s", {"glimra-E"}},
        // Tags without a rule and without "*" keep everything.
        {"glimra:I ZELTO_AISKIN:S", {"glimra-I", "glimra-E", "other-D", "other-F"}},
        {"*:W other:V", {"glimra-E", "engine-E", "other-D", "other-F"}},
        // A bare tag keeps all of its priorities.
        {"*:F other", {"other-D", "other-F"}},
        {"  glimra:I\t*:E  ", {"glimra-I", "glimra-E", "engine-E", "other-F"}},
        {"*:V ZELTO_AISKIN:F", {"glimra-I", "glimra-E", "other-D", "other-F"}},
    };
    for (const auto &c : cases) {
        const std::string dir = freshDirectory();
        const Written w = runWriter(dir, c.tags, "");
        ASSERT_FALSE(w.pid.empty());
        EXPECT_EQ(w.err, lines(c.kept, w.pid)) << "ZELTO_LOG_TAGS=\"" << c.tags << "\"";
    }
}

TEST(Log, MalformedTermsAreNamedAndSkipped)
{
    const std::string dir = freshDirectory();
    const Written w = runWriter(dir, "glimra:X other:VV :E other:D", "");
    // One notice per bad term, in the order of the terms, and all of them ahead of the first log
    // line.
    const std::string expect = "zeltolog: ZELTO_LOG_TAGS: ignored \"glimra:X\" (expected tag:P, P one of VDIWEFS)\n"
                               "zeltolog: ZELTO_LOG_TAGS: ignored \"other:VV\" (expected tag:P, P one of VDIWEFS)\n"
                               "zeltolog: ZELTO_LOG_TAGS: ignored \":E\" (expected tag:P, P one of VDIWEFS)\n";
    // other:D still counts; the rest keep everything.
    EXPECT_EQ(w.err, expect + lines(kAll, w.pid));
}

TEST(Log, FileNamedByTheEnvironmentGetsTheLinesAppended)
{
    const std::string dir = freshDirectory(), file = dir + "/library.log";
    const Written first = runWriter(dir, "", file);
    EXPECT_EQ(first.err, "");
    // The second run filters out the two lines of other, so the file must hold five lines and then
    // three, each group with its own process id.
    const Written second = runWriter(dir, "other:S", file);
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(readAll(file), lines(kAll, first.pid) + lines({"glimra-I", "glimra-E", "engine-E"}, second.pid));
}

TEST(Log, SinkTakesEveryMessageUnfilteredUntilRemoved)
{
    const std::string dir = freshDirectory();
    // This filter alone would let only the error of glimra through, so the other four messages in
    // the sink show that it is bypassed.
    const Written w = runWriter(dir, "*:S glimra:E", "", "sink");
    // The pid line, then the five messages in the sink, whatever the filter says; without a
    // final newline.
    const std::string out = readAll(dir + "/out");
    // Skips the pid line, which the program prints before it sets the sink.
    EXPECT_EQ(out.substr(out.find('\n') + 1), "sink 4 glimra [info 1]\nsink 6 glimra [error two]\n"
                                               "sink 6 ZELTO_AISKIN [engine]\nsink 3 other [debug]\nsink 7 other [fatal]\n");
    // Removed, the log and its filter are back.
    EXPECT_EQ(w.err, lines({"glimra-E"}, w.pid));
}

TEST(Log, FileThatCannotBeOpenedFallsBackToStderr)
{
    // The parent directory is never created, so opening the file must fail.
    const std::string dir = freshDirectory(), file = dir + "/no_such_dir/library.log";
    const Written w = runWriter(dir, "glimra:E *:S", file);
    // The filter still applies after the fallback: the notice comes first, then only the line that
    // passes.
    EXPECT_EQ(w.err, "zeltolog: cannot open ZELTO_LOG_FILE " + file + " (No such file or directory): logging to stderr\n" +
                         lines({"glimra-E"}, w.pid));
}

}  // namespace
