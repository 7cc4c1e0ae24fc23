#include "library_log.h"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "zeltolog.h"

namespace glimra_element {
namespace {

std::atomic<GlimraLogPrint> gPrint{nullptr};
// The messages being gathered and the thread they come from. Not thread_local: dynamic TLS of
// a plugin opened at run time trips LeakSanitizer's scan of the threads at exit.
std::mutex gGatherLock;
InitMessages *gGathering = nullptr;
pthread_t gGatheringThread;

void sink(int prio, const char *tag, const char *message)
{
    {
        std::lock_guard<std::mutex> hold(gGatherLock);
        if (gGathering != nullptr && pthread_equal(gGatheringThread, pthread_self())) gGathering->add(tag, message);
    }
    if (GlimraLogPrint print = gPrint.load(std::memory_order_acquire)) print(prio, tag, message);
}

bool startsWith(const std::string &text, const char *start) { return text.compare(0, std::strlen(start), start) == 0; }

// One line with the runs of blanks (the runtime's messages hold tabs) made single spaces.
std::string tidy(const char *message)
{
    std::string line;
    for (const char *c = message; *c != '\0'; ++c) {
        const bool blank = *c == ' ' || *c == '\t' || *c == '\n';
        if (!blank) line += *c;
        else if (!line.empty() && line.back() != ' ') line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

}  // namespace

void routeLibraryLog(GlimraLogPrint print)
{
    gPrint.store(print, std::memory_order_release);
    zeltoLogSetSink(print != nullptr ? sink : nullptr);
}

InitMessages::InitMessages()
{
    std::lock_guard<std::mutex> hold(gGatherLock);
    gGathering = this;
    gGatheringThread = pthread_self();
}

InitMessages::~InitMessages()
{
    std::lock_guard<std::mutex> hold(gGatherLock);
    gGathering = nullptr;
}

void InitMessages::add(const char *tag, const char *message)
{
    if (std::strcmp(tag, "glimra") == 0 && std::strcmp(message, "aiskin soften init success") == 0) loaded_ = true;
    if (std::strcmp(tag, "ZELTO_AISKIN") == 0) aiskin_.push_back(tidy(message));
}

bool InitMessages::modelsLoaded() const { return loaded_; }

std::string InitMessages::problems() const
{
    // The engine's messages without its reports of what it reads and the configuration it
    // parsed, which say nothing wrong.
    std::string text;
    for (const std::string &line : aiskin_) {
        if (startsWith(line, "read ") || startsWith(line, "json:") || startsWith(line, "modelName ") ||
            startsWith(line, "Create Model")) {
            continue;
        }
        text += (text.empty() ? "" : "; ") + line;
    }
    return text;
}

}  // namespace glimra_element
