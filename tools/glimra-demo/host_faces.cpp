/*
 * Turns landmark sets into the flat arrays that ProcParam points at. hostFacesFrom appends to the
 * arrays in face order, so rects[i], rolls[i] and the i-th run of points, confidences and poses
 * belong to the same face. describe lends out the vectors' storage, so it has to be called again
 * after they change.
 */
#include "host_faces.h"

#include <cmath>

namespace glimra_demo {

HostFaces hostFacesFrom(const std::vector<Landmarks68> &faces, int width, int height)
{
    HostFaces host;
    for (const Landmarks68 &landmarks : faces) {
        const float roll = rollDegrees(landmarks);
        host.rects.push_back(faceRectFromLandmarks(landmarks, width, height));
        host.rolls.push_back(static_cast<int32_t>(std::lround(roll)));
        for (const cv::Point2f &q : outlineFromLandmarks(landmarks)) {
            host.points.push_back(static_cast<int32_t>(std::lround(q.x)));
            host.points.push_back(static_cast<int32_t>(std::lround(q.y)));
            host.confidences.push_back(1.0f);
        }
        // The roll is kept twice: 12.6 degrees is rounded to 13 in `rolls` but stays 12.6 here.
        host.poses.insert(host.poses.end(), {roll, 0.0f, 0.0f});
    }
    return host;
}

void HostFaces::describe(ProcParam *param)
{
    const int32_t faces = count();
    param->faceInfo.pFaceRects = rects.data();
    param->faceInfo.faceNum = faces;
    param->faceInfo.pRolls = rolls.data();
    param->faceOutline.i32FacesNum = faces;
    param->faceOutline.ppOutlines = points.data();
    param->faceOutline.i32OutlineNumOneFace = kOutlinePoints;
    param->faceOutline.pConfidences = confidences.data();
    param->faceOutline.iConfidenceNumOneFace = kOutlinePoints;
    param->faceOutline.pPoses = poses.data();
    param->faceOutline.iPoseNumOneFace = kPosesPerFace;
}

}  // namespace glimra_demo
