/*
 * Turns a command line into an Options record, finds the default model directory and builds the
 * help text. A table maps an option's name to a small parser that already holds a pointer to the
 * field it fills, so parseOptions only splits arguments, looks up the name and hands over the
 * value. A parser answers with an empty string on success or with a phrase saying what it
 * expected, which parseOptions puts into the error message. Because the parsers write straight
 * into the caller's record, that record must outlive the table, and after a failure it may already
 * hold some of the new values.
 */
#include "options.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "face_finder.h"

namespace glimra_demo {

namespace {

// Reads a whole decimal number within low to high, both included. `value` is written only on
// success, so a caller's default survives a refused text.
bool parseInt(const std::string &text, int32_t low, int32_t high, int32_t *value)
{
    // strtol on an empty text stops at the terminator and returns 0, which the check of `end`
    // below would take for a valid number.
    if (text.empty()) return false;
    char *end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // A long can be wider than 32 bits, so the range is checked before the narrowing cast. ERANGE
    // in errno catches numbers too big even for a long, and a leftover character refuses texts
    // such as "12px" or "40.5".
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

// Each parser below stores a good value and returns "", or returns what it expected.
using Expected = std::string;

Expected parseSwitch(const std::string &text, bool *value)
{
    // The comma operator stores the value first and then yields the empty string that means
    // success. The same form is used in the parsers below.
    if (text == "on" || text == "1") return *value = true, "";
    if (text == "off" || text == "0") return *value = false, "";
    return "on, off, 1 or 0";
}

Expected parseFormat(const std::string &text, int32_t *value)
{
    // Only the all-lower and all-upper spellings match; a mixed "Nv21" is refused.
    if (text == "nv21" || text == "NV21") return *value = kZEImageFormat_NV21, "";
    if (text == "nv12" || text == "NV12") return *value = kZEImageFormat_NV12, "";
    return "nv21 or nv12";
}

Expected parseRegion(const std::string &text, int32_t *value)
{
    // The result goes through a local so that the -1 for an unknown region never reaches the
    // setting.
    const int32_t region = fuseRegionFromText(text);
    if (region < 0) return "fullscale, exceptbody, exceptskin, body, skin or 0 to 4";
    *value = region;
    return "";
}

Expected parseScore(const std::string &text, double *value)
{
    char *end = nullptr;
    // For an empty text strtod is not called and `end` stays null. The next line must therefore
    // test for empty before it looks at *end.
    const double parsed = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    // The range test is written as a negated "inside" rather than as two "outside" tests because
    // strtod also reads "nan". Comparisons with NaN are false, so this form refuses it.
    if (text.empty() || *end != '\0' || !(parsed >= -10 && parsed <= 10)) return "a number from -10 to 10";
    *value = parsed;
    return "";
}

using Parser = std::function<Expected(const std::string &)>;

// Builds a parser for a bounded whole number. INT32_MIN and INT32_MAX stand for "no limit" and
// also choose the wording: intIn(0, 3, ...) expects "a whole number from 0 to 3", intIn(0,
// INT32_MAX, ...) "a whole number from 0".
Parser intIn(int32_t low, int32_t high, int32_t *target)
{
    const Expected expected = low == INT32_MIN ? "a whole number"
                              : high == INT32_MAX ? "a whole number from " + std::to_string(low)
                                                  : "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    // Captures by value, since the limits and the phrase are locals that end with this call. Of
    // `target` only the pointer is copied, so the parsed number still lands in the caller's field.
    return [=](const std::string &text) { return parseInt(text, low, high, target) ? "" : expected; };
}

// RRGGBB in hexadecimal, with or without a leading '#'.
Parser colour(int32_t *target)
{
    return [=](const std::string &value) -> Expected {
        // Drops one leading '#' at most; a second one stays in the digits and fails the
        // hexadecimal test.
        const std::string digits = !value.empty() && value[0] == '#' ? value.substr(1) : value;
        const bool hex = std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(c) != 0; });
        // all_of is true for an empty range, so it is the length test that refuses "" and "#". The
        // digit test keeps out "0xB428", which has six characters and which strtol in base 16
        // would accept. Six digits reach at most 0xFFFFFF, so the cast cannot overflow.
        if (digits.size() != 6 || !hex) return "a colour RRGGBB in hexadecimal";
        *target = static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 16));
        return "";
    };
}

// Takes a non-empty text as it is. The file or directory is not opened here, so a wrong path is
// not noticed during parsing.
Parser text(std::string *target)
{
    return [=](const std::string &value) { return value.empty() ? "a path" : (*target = value, ""); };
}

// Options that take a value; the flags without one are handled in parseOptions.
std::map<std::string, Parser> valueOptions(Options *o)
{
    // The lambdas below copy this pointer, which points into *o; moving or destroying the Options
    // while the map is in use would leave them dangling.
    LibrarySettings *s = &o->settings;
    return {
        {"--soften", intIn(INT32_MIN, INT32_MAX, &s->softenLevel)},
        {"--soften-switch", [s](const std::string &t) { return parseSwitch(t, &s->softenSwitch); }},
        {"--despot", intIn(INT32_MIN, INT32_MAX, &s->despotLevel)},
        {"--under-eye", intIn(INT32_MIN, INT32_MAX, &s->underEyeLevel)},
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
        {"--face-slim", intIn(INT32_MIN, INT32_MAX, &s->faceSlim)},
        {"--eye-enlarge", intIn(INT32_MIN, INT32_MAX, &s->eyeEnlarge)},
        {"--nose-slim", intIn(INT32_MIN, INT32_MAX, &s->noseSlim)},
        {"--chin", intIn(INT32_MIN, INT32_MAX, &s->chin)},
        {"--lip-color", colour(&s->lipColor)},
        {"--lip", intIn(INT32_MIN, INT32_MAX, &s->lipLevel)},
        {"--blush-color", colour(&s->blushColor)},
        {"--blush", intIn(INT32_MIN, INT32_MAX, &s->blushLevel)},
        {"--teeth", intIn(INT32_MIN, INT32_MAX, &s->teethLevel)},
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

// Names are tried first and must match exactly, in lower case. Other texts are read as a number,
// so "3" gives 3 while "5", "Skin" and "" give -1.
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

// Walks the arguments once, from left to right, so when an option is repeated the last value wins.
bool parseOptions(int argc, char **argv, Options *options, std::string *error)
{
    // These two defaults are set before the loop so that --models and --landmarks can replace
    // them.
    options->settings.modelDir = defaultModelDir();
    options->landmarkModel = kDefaultLandmarkModel;
    const std::map<std::string, Parser> parsers = valueOptions(options);
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        const size_t equals = arg.find('=');
        // Only arguments starting with "--" are split, so a picture named "a=b.png" stays whole.
        // The cut is at the first '=', so "--skin-mask=a=b.png" gives the path "a=b.png".
        const bool inlineValue = arg.rfind("--", 0) == 0 && equals != std::string::npos;
        if (inlineValue) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        if (arg == "-h" || arg == "--help") {
            // The loop goes on after this, so a bad option later on the line is still reported as
            // an error instead of showing the help.
            options->help = true;
        } else if (arg == "--verbose") {
            options->verbose = true;
        } else if (arg == "--zoom") {
            options->zoom = true;
        } else if (arg == "--live") {
            options->live = true;
        } else if (parsers.count(arg) != 0) {
            if (!inlineValue) {
                if (i + 1 >= argc) return *error = arg + " needs a value", false;
                // The next argument is taken whatever it looks like, which lets "--chin -20" pass
                // a negative number. The ++i keeps it from being read again as an option.
                value = argv[++i];
            }
            const Expected expected = parsers.at(arg)(value);
            if (!expected.empty()) return *error = "bad value '" + value + "' for " + arg + ": expected " + expected, false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return *error = "unknown option " + arg, false;
        } else {
            positional.push_back(arg);
        }
    }
    // Must come before the count of positional arguments, or "--help" alone would fail for want of
    // an input.
    if (options->help) return true;
    if (positional.empty()) return *error = "no input picture or video given", false;
    if (positional.size() > 2) return *error = "more than one output given", false;
    options->input = positional[0];
    // Without a second name `output` keeps its old value, empty in a fresh Options.
    if (positional.size() == 2) options->output = positional[1];
    return true;
}

std::string defaultModelDir()
{
    char program[PATH_MAX];
    // readlink does not write a terminator, so one byte is held back for the '\0' added below. It
    // returns -1 on failure, which skips the whole search for an installed directory.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length > 0) {
        program[length] = '\0';
        const std::string path(program);
        // Keeps the path up to and including its last '/', so "/opt/bin/glimra-demo" gives
        // "/opt/bin/" followed by the configured directory.
        const std::string beside = path.substr(0, path.find_last_of('/') + 1) + GLIMRA_DEMO_INSTALLED_MODEL_DIR;
        char installed[PATH_MAX];
        // realpath fails when the directory does not exist and otherwise gives a plain absolute
        // path. Opening one known file in it as well keeps a directory without the models from
        // being chosen.
        if (realpath(beside.c_str(), installed) != nullptr && std::ifstream(std::string(installed) + "/RondoConfig.json").good()) {
            return installed;
        }
    }
    return GLIMRA_DEMO_MODEL_DIR;
}

// The text is one raw string, opened twice to insert the model directory found at run time and the
// landmark model's path. The other defaults and the ranges are typed by hand, so a changed default
// in LibrarySettings or Options, or a changed limit in valueOptions, must be repeated here.
std::string usageText(const char *program)
{
    return std::string("usage: ") + program + " [options] INPUT [OUTPUT]\n" +
R"(
Finds the faces of a photo (PNG, JPEG) or of every frame of a video with dlib, gives the
library each face's rectangle, roll and 103-point outline, runs zeltoGlimraProcess on the
NV21 (or NV12) frame and writes the retouched result to OUTPUT (default:
INPUT's name + "_retouched.png", or ".avi" for a video), a side-by-side picture
OUTPUT's name + "_before_after.png" and the library's log to OUTPUT's name + "_library.log".

Library settings (what a camera host can set). Levels take any whole number and go to the
library as given; the range is what the library works with.
  --soften N             soften level (key 0x102), 0-100, default 70
  --soften-switch on|off soften switch (key 0x101), default on
  --despot N             spot removal level (key 0x103), 0-100, default 0: off; higher
                         levels take fainter spots and fill them more fully
  --under-eye N          under-eye lightening level (key 0x105), 0-100, default 0: off
  --color N              skin colour level (key 0x202), 0-100, default 50: no change;
                         below or above 50 it moves toward the lower or the upper table
  --color-switch on|off  skin colour switch (key 0x201), default on
  --white N              skin white level (key 0x203), 0-100, default 0: no whitening
  --color-region R       region of the colour table (key 0x208), default fullscale
  --white-region R       region of the white table (key 0x209), default fullscale
                         R: fullscale, exceptbody, exceptskin, body, skin or 0-4
  --bindi on|off         forehead-spot protection (key 0x803), default off
  --skin-mask FILE       host skin mask from a grey picture of any size (key 0x801), default none
  --body-mask FILE       host body mask from a grey picture of any size (key 0x802), default none
  --color-lut FILE       host skin colour tables, raw bytes (key 0x205), default the built-in ones
  --white-lut FILE       host skin white table, raw bytes (key 0x206), default the built-in one
  --temperature-lut FILE host temperature tables, raw bytes (key 0x207), default none
  --face-slim N          face slim (key 0x1001), 0-100, default 0: cheeks and jaw drawn in
  --eye-enlarge N        eye enlarge (key 0x1002), 0-100, default 0
  --nose-slim N          nose slim (key 0x1003), 0-100, default 0: the nose's wings drawn in
  --chin N               chin (key 0x1004), -100 (shorter) to 100 (longer), default 0
  --lip-color RRGGBB     lip colour (key 0x2001), default B4283C
  --lip N                lip colour opacity (key 0x2002), 0-100, default 0: no lip colour
  --blush-color RRGGBB   blush colour (key 0x2003), default E8707A
  --blush N              blush level (key 0x2004), 0-100, default 0: no blush
  --teeth N              teeth whitening (key 0x2005), 0-100, default 0: none
  --log-level N          the library's log level (InitParam), default 0: 0 silent, 1-2 errors,
                         3 and above also info (the engine's ZELTO_AISKIN lines come at every level)
  --models DIR           model directory (InitParam modelDir), default )" + defaultModelDir() + R"(
  --format nv21|nv12     frame format, default nv21

Tool:
  --landmarks FILE       dlib 68-point landmark model, default
                         )" + std::string(kDefaultLandmarkModel) + R"(
  --upsample N           double the picture N times (0-3) before detection, for small faces;
                         default 0
  --min-score S          keep only detections scored above S (-10 to 10, default 0, the
                         detector's own threshold; 0.1 to 0.3 drops doubtful faces)
  --repeat N             Process runs on a photo for the timing, 1-100000, default 10
  --frames N             process only the first N frames of a video, default 0: all
  --zoom                 before/after picture of the largest face's region only (the region
                         the library retouches), enlarged; default off
  --verbose              the library's log on standard error instead of the log file
  --live                 process a video or a camera (/dev/videoN) at its frame rate with
                         the faces tracked, dropping frames rather than falling behind;
                         prints frames processed and dropped and the latency; writes
                         OUTPUT only when it is given; default off
  -h, --help             this text

The library's log goes to the file named by ZELTO_LOG_FILE when that is set, and
ZELTO_LOG_TAGS filters it as logcat does (for example "glimra:E *:S"). The library's threads
keep this process's scheduling; ZELTO_GLIMRA_KEEP_SCHEDULING=0 gives them the real-time
policy and processors 4 to 7, as on a phone (with the rights to). Exit status: 0 done,
1 a file could not be read or written, 2 a bad command line, 4 the models did not load.
)";
}

}  // namespace glimra_demo
