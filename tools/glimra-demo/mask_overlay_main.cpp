// glimra-mask-overlay: a debugging picture of the library's face mask. Retouches a photo
// through the shared library as glimra-demo does, then runs the library's own mask module on
// the same frame size and outline and writes the retouched photo under the warped face mask
// with each face's rectangle and 103 points.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "face_finder.h"
#include "face_mask_probe.h"
#include "glimra_session.h"
#include "host_faces.h"
#include "options.h"
#include "pictures.h"
#include "yuv_frame.h"

using namespace glimra_demo;

namespace {

int fail(const std::string &message, int status = 1)
{
    std::fprintf(stderr, "glimra-mask-overlay: %s\n", message.c_str());
    return status;
}

const char kUsage[] =
    "usage: glimra-mask-overlay [--zoom] [--bindi] INPUT OUTPUT.png\n"
    "  --zoom   only the largest face's region (the region the library retouches), enlarged\n"
    "  --bindi  the face template with forehead-spot protection (key 0x803)\n"
    "Colour scale of the mask: blue 0 to red 255 (the retouch acts fully where it is red).\n";

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string error, positional[2];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--zoom") options.zoom = true;
        else if (arg == "--bindi") options.settings.bindiProtect = true;
        else if (arg == "-h" || arg == "--help") return std::printf("%s", kUsage), 0;
        else if (arg[0] == '-' || count == 2) return fail("unexpected argument " + arg + "\n" + kUsage, 2);
        else positional[count++] = arg;
    }
    if (count != 2) return fail(std::string("an input and an output picture are needed\n") + kUsage, 2);
    options.settings.modelDir = defaultModelDir();
    setenv("ZELTO_LOG_TAGS", "*:S", 0);  // the library's log only when the caller asks for it

    const cv::Mat read = cv::imread(positional[0], cv::IMREAD_COLOR);
    if (read.cols < 2 || read.rows < 2) return fail("cannot read the picture " + positional[0]);
    const cv::Mat bgr = evenSides(read).clone();
    FaceFinder finder;
    if (!finder.load(kDefaultLandmarkModel, &error)) return fail(error);
    HostFaces faces = hostFacesFrom(finder.find(bgr, 0, 3), bgr.cols, bgr.rows);

    GlimraSession session;
    if (!session.open(options.settings, bgr.cols, bgr.rows, &error)) return fail(error);
    YuvFrame frame(bgr.cols, bgr.rows, options.settings.format);
    frame.fromBgr(bgr);
    double ms = 0;
    if (session.process(frame.image(), &faces, &ms) != 0) return fail("zeltoGlimraProcess failed");

    const cv::Mat mask = libraryFaceMask(bgr.cols, bgr.rows, options.settings.bindiProtect, &faces);
    if (mask.empty() && faces.count() > 0) std::fprintf(stderr, "glimra-mask-overlay: the mask module gave no face mask\n");
    const cv::Rect region = options.zoom ? largestFaceRegion(faces, bgr.size()) : cv::Rect();
    if (!cv::imwrite(positional[1], overlayPicture(frame.toBgr(), mask, faces, region))) {
        return fail("cannot write " + positional[1]);
    }
    std::printf("%d face%s; wrote %s\n", faces.count(), faces.count() == 1 ? "" : "s", positional[1].c_str());
    return 0;
}
