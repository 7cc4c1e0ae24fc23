/*
 * Loads the JSON model configuration into the two entries and, independently of that, compares the
 * runtime's version with the required one. The parse builds the path, reads the file into memory,
 * turns it into a tree and checks the top-level fields before filling an entry from each model
 * object present. Strings are copied into the entries, because the tree is freed when the parse
 * returns. A failing step logs or simply returns -1, and the owning pointers release the file,
 * buffer and tree on each path.
 */
#include "aiskin/model_config.h"

#include <cjson/cJSON.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/log.h"
#include "hnx.h"

namespace zelto {

namespace {

constexpr size_t kConfigPathSize = 256;
constexpr char kConfigName[] = "RondoConfig.json";
constexpr char kRequiredVersion[] = "1.0.10";
constexpr char kFormatError[] = "JsonConfig File's format is not correct!\n";
constexpr char kFileFormatError[] = "FaceBeautyPreviewAISkinConfig.json file format is not correct!\n";

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(FILE *file) const { fclose(file); }
};
struct JsonDeleter {
    void operator()(cJSON *json) const { cJSON_Delete(json); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// cJSON_Print allocates the text, so it has to go back through cJSON_free; when printing fails,
// only the log line is lost.
void logPrinted(const cJSON *json, bool infoTag) {
    char *text = cJSON_Print(json);
    if (text == nullptr) return;
    if (infoTag) {
        GLM_LOGI("%s", text);
    } else {
        AISKIN_LOGE("json: %s\n", text);
    }
    cJSON_free(text);
}

// Item column of row row of node_info, or null when either is missing.
const cJSON *nodeInfoItem(const cJSON *nodeInfo, int row, int column) {
    // cJSON_GetArrayItem returns null for a null array, so a missing row passes through the outer
    // call without a check of its own.
    return cJSON_GetArrayItem(cJSON_GetArrayItem(nodeInfo, row), column);
}

// Row 0 holds the two node names, rows 1 and 2 their value in column 1. The first value is divided
// by 1e9, so 2500000000 is stored as 2.5; the second is kept as an integer.
int32_t parseNodeInfo(const cJSON *nodeInfo, ModelEntry *entry) {
    const cJSON *input = nodeInfoItem(nodeInfo, 0, 0);
    const cJSON *output = nodeInfoItem(nodeInfo, 0, 1);
    if (!cJSON_IsString(input) || !cJSON_IsString(output)) return -1;
    entry->inputNodeName = input->valuestring;
    entry->outputNodeName = output->valuestring;
    const cJSON *value1 = nodeInfoItem(nodeInfo, 1, 1);
    if (value1 == nullptr) return -1;
    entry->nodeInfo1Value = static_cast<float>(value1->valuedouble / 1000000000.0);
    const cJSON *value2 = nodeInfoItem(nodeInfo, 2, 1);
    if (value2 == nullptr) return -1;
    entry->nodeInfo2Value = value2->valueint;
    return 0;
}

int32_t parseModelEntry(const cJSON *model, const char *modelDir, ModelEntry *entry) {
    if (infoLogOn()) logPrinted(model, true);
    const cJSON *name = cJSON_GetObjectItem(model, "model_name");
    if (!cJSON_IsString(name)) {
        AISKIN_LOGE(kFormatError);
        return -1;
    }
    entry->modelPath = std::string(modelDir) + "/" + name->valuestring;
    AISKIN_LOGE("read modelFile %s \n", entry->modelPath.c_str());
    // powerlevel is optional: without it the entry keeps the value it came in with.
    const cJSON *power = cJSON_GetObjectItem(model, "powerlevel");
    if (power != nullptr) entry->powerlevel = power->valueint;
    const cJSON *nodeInfo = cJSON_GetObjectItem(model, "node_info");
    if (nodeInfo == nullptr || parseNodeInfo(nodeInfo, entry) != 0) {
        AISKIN_LOGE(kFormatError);
        return -1;
    }
    return 0;
}

int32_t parseTree(const cJSON *root, const char *modelDir, AISkinModelConfig *config) {
    logPrinted(root, false);
    const cJSON *version = cJSON_GetObjectItem(root, "version");
    if (!cJSON_IsString(version)) {
        AISKIN_LOGE(kFormatError);
        return -1;
    }
    const cJSON *device = cJSON_GetObjectItem(root, "device");
    // "release data" only has to exist; its content is not read.
    if (cJSON_GetObjectItem(root, "release data") == nullptr || device == nullptr) {
        AISKIN_LOGE(kFileFormatError);
        return -1;
    }
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails just
    // as 5 does. The accepted codes 0 to 4 are the ones createModel has settings for.
    if (static_cast<uint32_t>(device->valueint) > 4) {
        AISKIN_LOGE("FaceBeautyPreviewAISkinConfig.json file is invalide, device is error!\n");
        return -1;
    }
    for (ModelEntry &entry : config->entries) entry.device = device->valueint;
    const cJSON *model01 = cJSON_GetObjectItem(root, "model01");
    // Either model may be absent; its entry then gets the device alone and the parse still
    // succeeds.
    if (model01 != nullptr && parseModelEntry(model01, modelDir, &config->entries[0]) != 0) {
        return -1;
    }
    const cJSON *model02 = cJSON_GetObjectItem(root, "model02");
    return model02 != nullptr ? parseModelEntry(model02, modelDir, &config->entries[1]) : 0;
}

// Reads the whole file; an empty result means the file was empty or unreadable.
bool readFile(FILE *file, std::unique_ptr<char[]> *bytes, size_t *count) {
    if (fseek(file, 0, SEEK_END) != 0) return false;
    long size = ftell(file);
    // Covers an empty file as well as ftell's -1, before the size is cast to unsigned for the
    // allocation.
    if (size <= 0) return false;
    bytes->reset(new (std::nothrow) char[static_cast<size_t>(size)]);
    if (*bytes == nullptr) {
        AISKIN_LOGE("parseAISkinModelJsonConfig out of memory!\n");
        return false;
    }
    rewind(file);
    *count = fread(bytes->get(), 1, static_cast<size_t>(size), file);
    return true;
}

size_t digitCount(int32_t value) { return std::to_string(value).size(); }

// leadingNumber of the text from position skip on, 0 when the text is shorter than that.
int32_t partAt(const std::string &text, size_t skip) {
    // substr throws when the start lies past the end, hence the test; a start equal to the size
    // gives an empty text, which reads as 0.
    return skip <= text.size() ? leadingNumber(text.substr(skip)) : 0;
}

}  // namespace

int32_t parseAISkinModelJsonConfig(const char *modelDir, AISkinModelConfig *config) {
    if (modelDir == nullptr || config == nullptr) return -1;
    char path[kConfigPathSize];
    int length = snprintf(path, sizeof(path), "%s/%s", modelDir, kConfigName);
    // snprintf returns the length the full path would need, so 256 or more means it was cut; 255
    // characters still fit beside the terminator.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path)) {
        AISKIN_LOGE("AISkinModel Config path %s/%s is longer than %zu characters!\n", modelDir,
                    kConfigName, kConfigPathSize - 1);
        return -1;
    }
    AISKIN_LOGE("read jsonfile %s \n", path);
    FilePtr file(fopen(path, "rb"));
    if (file == nullptr) {
        AISKIN_LOGE("AISkinModel Config File %s is not exist!\n", path);
        return -1;
    }
    std::unique_ptr<char[]> bytes;
    size_t count = 0;
    if (!readFile(file.get(), &bytes, &count)) return -1;
    // The buffer has no terminating zero, so the parser must be given the number of bytes read.
    JsonPtr root(cJSON_ParseWithLength(bytes.get(), count));
    if (root == nullptr) {
        AISKIN_LOGE(kFileFormatError);
        return -1;
    }
    return parseTree(root.get(), modelDir, config);
}

// Compares part by part as numbers, since as text "9" would sort after "10". For the required
// 1.0.10 the minor part starts at 2 and the patch at 4: a runtime 1.0.9 gives 9 against 10 and
// fails, 1.2.0 already passes on the minor part, and 1.0 has no patch, counts as 0 and fails.
bool checkRuntimeVersion() {
    const char *runtime = hnxGetVersion();
    if (runtime == nullptr) return false;
    const std::string required = kRequiredVersion;
    const std::string actual = runtime;
    int32_t major = leadingNumber(required);
    int32_t actualMajor = leadingNumber(actual);
    if (major != actualMajor) return actualMajor > major;
    // Both texts are cut where the required version's minor and patch parts start.
    size_t minorAt = digitCount(major) + 1;
    int32_t minor = partAt(required, minorAt);
    int32_t actualMinor = partAt(actual, minorAt);
    if (minor != actualMinor) return actualMinor > minor;
    size_t patchAt = minorAt + digitCount(minor) + 1;
    return partAt(actual, patchAt) >= partAt(required, patchAt);
}

int32_t leadingNumber(const std::string &text) {
    // strtol stops at the first '.', like at any other character that is not a digit.
    long value = strtol(text.c_str(), nullptr, 10);
    // Where long has 64 bits, a plain cast could wrap a huge number to a small or negative one, so
    // it is clamped first.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Empty parts are kept: "a..b" split at '.' gives "a", "", "b", and an empty text gives one empty
// part.
std::vector<std::string> splitString(const std::string &text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // After a trailing separator start equals the text's size, which substr accepts, adding an
    // empty last part.
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace zelto
