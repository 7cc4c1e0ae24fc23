// libFuzzer entry over the model configuration parser: the input is the text of
// "RondoConfig.json" in a model directory.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "aiskin/model_config.h"

namespace {

// Writes each input to a file in a temporary directory, parses it from there, and gives the same
// bytes to the number and split helpers.
const std::string &configDir()
{
    static const std::string dir = [] {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/zelto_config_fuzz_XXXXXX";
        return std::string(mkdtemp(pattern) != nullptr ? pattern : "/tmp");
    }();
    // Registered once dir is built, so the handler runs before dir is destroyed and can still use
    // it.
    static const int cleanup = std::atexit([] {
        unlink((configDir() + "/RondoConfig.json").c_str());
        rmdir(configDir().c_str());
    });
    (void)cleanup;
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &dir = configDir();
    if (FILE *out = std::fopen((dir + "/RondoConfig.json").c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    zelto::AISkinModelConfig config{};
    zelto::parseAISkinModelJsonConfig(dir.c_str(), &config);
    zelto::leadingNumber(std::string(reinterpret_cast<const char *>(data), size));
    zelto::splitString(std::string(reinterpret_cast<const char *>(data), size), '.');
    return 0;
}
