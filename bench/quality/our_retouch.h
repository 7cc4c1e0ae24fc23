// The library as a camera host drives it: one handle (glimra-demo's session) opened for a
// frame size and a soften level with the colour left neutral (skin colour 50, white 0) and
// the default models, then zeltoGlimraProcess per frame with the faces' records.
#pragma once

#include <string>
#include <vector>

#include "glimra_session.h"
#include "host_faces.h"
#include "outline_mapping.h"
#include "yuv_frame.h"

namespace quality {

class OurRetouch {
public:
    // Exits the program when the library refuses the settings.
    OurRetouch(int width, int height, int level, const std::vector<glimra_demo::Landmarks68> &faces);

    // Copies `in` into `out` and retouches `out` in place.
    void run(const glimra_demo::YuvFrame &in, glimra_demo::YuvFrame *out);

private:
    glimra_demo::GlimraSession session_;
    glimra_demo::HostFaces faces_;
};

}  // namespace quality
