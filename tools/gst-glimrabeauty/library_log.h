// The library's log as the element sees it: every message goes to the host's print function
// (the element's debug category), and the messages that an Init prints on the calling
// thread can be gathered, to tell whether its models loaded and, if not, why.
#pragma once

#include <string>
#include <vector>

#include "glimra_engine.h"

namespace glimra_element {

void routeLibraryLog(GlimraLogPrint print);

// Gathers the library's messages printed on this thread while it lives; one at a time in
// the process (the engine holds a lock around each Init).
class InitMessages {
public:
    InitMessages();
    ~InitMessages();
    InitMessages(const InitMessages &) = delete;
    InitMessages &operator=(const InitMessages &) = delete;

    // True when the soften engine reported its models loaded.
    bool modelsLoaded() const;
    // What the model configuration and the inference runtime reported wrong, in order.
    std::string problems() const;

    void add(const char *tag, const char *message);

private:
    std::vector<std::string> aiskin_;
    bool loaded_ = false;
};

}  // namespace glimra_element
