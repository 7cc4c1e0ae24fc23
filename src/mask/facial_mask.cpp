#include "mask/facial_mask.h"

#include "core/log.h"

namespace zelto {

int FacialMask::init(int32_t width, int32_t height, PictureDump *dumper, WorkerPool *pool)
{
    mDumper = dumper;
    mPool = pool;
    mSmlWidth = width / 8;
    mSmlHeight = height / 8;
    return 0;
}

int FacialMask::setParam(int32_t key, const ParamData *data)
{
    if (data == nullptr) {
        GLM_LOGE("Invalid param, checkdata != nullptrfailed");
        return 3;
    }
    switch (key) {
    case kZezglm_mask_bindi_protect:
        // Read by the next init, which chooses the mask template.
        mBindiProtect = data->value > 0;
        return 0;
    case kZEzglm_host_skin_mask:
    case kZEzglm_host_body_mask: {
        const Image &mask = data->mask;
        if (!(mask.width > 0 && mask.height > 0 && mask.data[0])) {
            GLM_LOGE("Invalid param, checkmask->width > 0 && mask->height > 0 && mask->data[0]failed");
            return 3;
        }
        // Storing the host masks comes with the mask slots.
        return 0;
    }
    default:
        return 0;  // other keys of the mask range are ignored
    }
}

int FacialMask::uninit() { return 0; }

bool FacialMask::getFaceRoi(FaceRoi *out) const
{
    *out = mFaceRoi;
    return true;
}

const Image *FacialMask::getSkinMask() { return nullptr; }

const Image *FacialMask::getBodyMask() { return nullptr; }

bool FacialMask::getFaceMask(int32_t, int32_t, int32_t, int32_t, int32_t, Image *, int32_t) { return false; }

int FacialMask::updateFaceRoi(const Image *, const FaceInfo *) { return 0; }

int FacialMask::calcSkinMask(FrameContext *, const FaceOutline *, bool) { return 0; }

}  // namespace zelto
