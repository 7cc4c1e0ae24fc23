/*
 * Opens one library session at a fixed frame size and soften level, converts the landmarks to face
 * records once, and hands those same records to every frame, so the faces must stay where they
 * were.
 */
#include "our_retouch.h"

#include <cstdio>
#include <cstdlib>

namespace quality {

OurRetouch::OurRetouch(int width, int height, int level, const std::vector<glimra_demo::Landmarks68> &faces)
    : faces_(glimra_demo::hostFacesFrom(faces, width, height))
{
    glimra_demo::LibrarySettings settings;
    settings.modelDir = ZELTO_SOURCE_DIR "/models/default";
    settings.softenLevel = level;
    settings.colorLevel = 50;
    settings.whiteLevel = 0;
    std::string error;
    if (!session_.open(settings, width, height, &error)) {
        std::fprintf(stderr, "library: %s\n", error.c_str());
        std::exit(1);
    }
}

void OurRetouch::run(const glimra_demo::YuvFrame &in, glimra_demo::YuvFrame *out)
{
    out->copyFrom(in);
    double ms = 0;
    const int32_t result = session_.process(out->image(), &faces_, &ms);
    // Ends the program, so that no failed frame is measured as ours.
    if (result != 0) {
        std::fprintf(stderr, "zeltoGlimraProcess returned %d\n", result);
        std::exit(1);
    }
}

}  // namespace quality
