// Runs the glimra-demo program and keeps its exit status, standard output and errors; a
// sanitizer report in its errors fails the calling test.
#pragma once

#include <string>
#include <vector>

namespace glimra_demo::test {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

ToolRun runTool(const std::vector<std::string> &args);

// A new empty directory for one test's files.
std::string freshDirectory();

bool fileExists(const std::string &path);

}  // namespace glimra_demo::test
