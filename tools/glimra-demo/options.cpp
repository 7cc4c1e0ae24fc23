#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <climits>
#include <map>
#include <vector>

#include "face_finder.h"

namespace glimra_demo {

namespace {

bool parseInt(const std::string &text, int32_t low, int32_t high, int32_t *value)
{
    if (text.empty()) return false;
    char *end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

bool parseSwitch(const std::string &text, bool *value)
{
    if (text == "on" || text == "1") return *value = true, true;
    if (text == "off" || text == "0") return *value = false, true;
    return false;
}

bool parseFormat(const std::string &text, int32_t *value)
{
    if (text == "nv21" || text == "NV21") return *value = kZEImageFormat_NV21, true;
    if (text == "nv12" || text == "NV12") return *value = kZEImageFormat_NV12, true;
    return false;
}

bool parseRegion(const std::string &text, int32_t *value)
{
    const int32_t region = fuseRegionFromText(text);
    if (region < 0) return false;
    *value = region;
    return true;
}

bool parseScore(const std::string &text, double *value)
{
    if (text.empty()) return false;
    char *end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !(parsed >= -10 && parsed <= 10)) return false;
    *value = parsed;
    return true;
}

using Parser = std::function<bool(const std::string &)>;

Parser intIn(int32_t low, int32_t high, int32_t *target)
{
    return [=](const std::string &text) { return parseInt(text, low, high, target); };
}

Parser text(std::string *target)
{
    return [=](const std::string &value) { return !value.empty() && (*target = value, true); };
}

// Options that take a value; the flags without one are handled in parseOptions.
std::map<std::string, Parser> valueOptions(Options *o)
{
    LibrarySettings *s = &o->settings;
    return {
        {"--soften", intIn(INT32_MIN, INT32_MAX, &s->softenLevel)},
        {"--soften-switch", [s](const std::string &t) { return parseSwitch(t, &s->softenSwitch); }},
        {"--despot", intIn(INT32_MIN, INT32_MAX, &s->despotLevel)},
        {"--color", intIn(INT32_MIN, INT32_MAX, &s->colorLevel)},
        {"--color-switch", [s](const std::string &t) { return parseSwitch(t, &s->colorSwitch); }},
        {"--white", intIn(INT32_MIN, INT32_MAX, &s->whiteLevel)},
        {"--color-region", [s](const std::string &t) { return parseRegion(t, &s->colorRegion); }},
        {"--white-region", [s](const std::string &t) { return parseRegion(t, &s->whiteRegion); }},
        {"--bindi", [s](const std::string &t) { return parseSwitch(t, &s->bindiProtect); }},
        {"--skin-mask", text(&s->skinMaskFile)},
        {"--body-mask", text(&s->bodyMaskFile)},
        {"--color-lut", text(&s->colorLutFile)},
        {"--white-lut", text(&s->whiteLutFile)},
        {"--temperature-lut", text(&s->temperatureLutFile)},
        {"--log-level", intIn(INT32_MIN, INT32_MAX, &s->logLevel)},
        {"--models", text(&s->modelDir)},
        {"--format", [s](const std::string &t) { return parseFormat(t, &s->format); }},
        {"--landmarks", text(&o->landmarkModel)},
        {"--upsample", intIn(0, 3, &o->upsample)},
        {"--min-score", [o](const std::string &t) { return parseScore(t, &o->minScore); }},
        {"--repeat", intIn(1, 100000, &o->repeat)},
        {"--frames", intIn(0, INT32_MAX, &o->maxFrames)},
    };
}

}  // namespace

int32_t fuseRegionFromText(const std::string &value)
{
    static const std::map<std::string, int32_t> names = {
        {"fullscale", kZElutFuseRegion_fullscale}, {"exceptbody", kZELutFuseRegion_exceptbody},
        {"exceptskin", kZElutFuseRegion_exceptskin}, {"body", kZElutFuseRegion_body},
        {"skin", kZElutFuseRegion_skin}};
    const auto named = names.find(value);
    if (named != names.end()) return named->second;
    int32_t number = -1;
    return parseInt(value, 0, 4, &number) ? number : -1;
}

bool parseOptions(int argc, char **argv, Options *options, std::string *error)
{
    options->settings.modelDir = GLIMRA_DEMO_MODEL_DIR;
    options->landmarkModel = kDefaultLandmarkModel;
    const std::map<std::string, Parser> parsers = valueOptions(options);
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        const size_t equals = arg.find('=');
        const bool inlineValue = arg.rfind("--", 0) == 0 && equals != std::string::npos;
        if (inlineValue) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        if (arg == "-h" || arg == "--help") {
            options->help = true;
        } else if (arg == "--overlay") {
            options->overlay = true;
        } else if (arg == "--zoom") {
            options->zoom = true;
        } else if (arg == "--live") {
            options->live = true;
        } else if (parsers.count(arg) != 0) {
            if (!inlineValue) {
                if (i + 1 >= argc) return *error = arg + " needs a value", false;
                value = argv[++i];
            }
            if (!parsers.at(arg)(value)) return *error = "bad value '" + value + "' for " + arg, false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return *error = "unknown option " + arg, false;
        } else {
            positional.push_back(arg);
        }
    }
    if (options->help) return true;
    if (positional.empty()) return *error = "no input picture or video given", false;
    if (positional.size() > 2) return *error = "more than one output given", false;
    options->input = positional[0];
    if (positional.size() == 2) options->output = positional[1];
    return true;
}

std::string usageText(const char *program)
{
    return std::string("usage: ") + program + " [options] INPUT [OUTPUT]\n" +
R"(
Finds the faces of a photo (PNG, JPEG) or of every frame of a video with dlib, gives the
library each face's rectangle, roll and 103-point outline, runs zeltoGlimraProcess on the
NV21 (or NV12) frame and writes the retouched result to OUTPUT (default:
INPUT's name + "_retouched.png", or ".avi" for a video) and a side-by-side picture
OUTPUT's name + "_before_after.png".

Library settings (what a camera host can set):
  --soften N             soften level (key 0x102), default 70
  --soften-switch on|off soften switch (key 0x101), default on
  --despot N             despot level (key 0x103), default 0
  --color N              skin colour level (key 0x202, 0-100), default 50: no change;
                         below or above 50 it moves toward the lower or the upper table
  --color-switch on|off  skin colour switch (key 0x201), default on
  --white N              skin white level (key 0x203, 0-100), default 0: no whitening
  --color-region R       region of the colour table (key 0x208), default fullscale
  --white-region R       region of the white table (key 0x209), default fullscale
                         R: fullscale, exceptbody, exceptskin, body, skin or 0-4
  --bindi on|off         forehead-spot protection (key 0x803), default off
  --skin-mask FILE       host skin mask from a grey picture (key 0x801)
  --body-mask FILE       host body mask from a grey picture (key 0x802)
  --color-lut FILE       host skin colour tables, raw bytes (key 0x205)
  --white-lut FILE       host skin white table, raw bytes (key 0x206)
  --temperature-lut FILE host temperature tables, raw bytes (key 0x207)
  --log-level N          the library's log level (0 silent, 1-2 errors, 3 also info)
  --models DIR           model directory, default the bundled one:
                         )" GLIMRA_DEMO_MODEL_DIR R"(
  --format nv21|nv12     frame format, default nv21

Tool:
  --landmarks FILE       dlib 68-point landmark model, default
                         )" + std::string(kDefaultLandmarkModel) + R"(
  --upsample N           double the picture N times (0-3) before detection, for small faces
  --min-score S          keep only detections scored above S (default 0, the detector's
                         own threshold; 0.1 to 0.3 drops doubtful faces)
  --repeat N             Process runs on a photo for the timing, default 10
  --frames N             process only the first N frames of a video
  --overlay              also write OUTPUT's name + "_overlay.png": the library's warped
                         face mask and the 103 points on the retouched picture
  --zoom                 before/after and overlay pictures of the largest face's region
                         only (the region the library retouches), enlarged
  --live                 process a video or a camera (/dev/videoN) at its frame rate with
                         the faces tracked, dropping frames rather than falling behind;
                         prints frames processed and dropped and the latency; writes
                         OUTPUT only when it is given
  -h, --help             this text
)";
}

}  // namespace glimra_demo
