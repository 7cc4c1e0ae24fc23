#include "aiskin/hnx_adapter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/log.h"
#include "image/neon.h"

namespace zelto {

namespace {

struct DeviceSettings {
    int32_t inferenceType;
    int32_t dataType;
};

// Inference type and host data type per device code; false for an unknown code.
bool deviceSettings(int32_t deviceCode, DeviceSettings *settings) {
    static const DeviceSettings kTable[] = {
        {7, HNX_DATA_UINT8}, {8, HNX_DATA_UINT8}, {6, HNX_DATA_UINT8},
        {11, HNX_DATA_UINT8}, {7, HNX_DATA_FLOAT32}};
    if (deviceCode < 0 || deviceCode > kFloatDevice) return false;
    *settings = kTable[deviceCode];
    return true;
}

uint64_t elementCount(const HnxTensor *tensor) {
    return uint64_t{hnxTensorGetBatch(tensor)} * hnxTensorGetHeight(tensor) *
           hnxTensorGetWidth(tensor) * hnxTensorGetChannel(tensor);
}

// Element count that the fetches convert (the batch is not part of it).
size_t imageCount(const HnxTensor *tensor) {
    return size_t{hnxTensorGetChannel(tensor)} * hnxTensorGetHeight(tensor) *
           hnxTensorGetWidth(tensor);
}

HnxTensor *createHostTensor(const HnxTensor *like, int32_t dataType) {
    return hnxTensorCreate(hnxTensorGetBatch(like), hnxTensorGetHeight(like),
                           hnxTensorGetWidth(like), hnxTensorGetChannel(like), 1, dataType, 1);
}

// Logs message, frees the host tensors made so far, the net and the handle; always null.
ModelHandle *failCreate(ModelHandle *handle, const char *message) {
    AISKIN_LOGE("%s", message);
    if (handle->hostInput != nullptr) hnxTensorDestroy(handle->hostInput);
    if (handle->hostOutput != nullptr) hnxTensorDestroy(handle->hostOutput);
    hnxNetDestroy(handle->net);
    delete handle;
    return nullptr;
}

ModelHandle *bindTensors(ModelHandle *handle, int32_t dataType, const char *inputNodeName,
                         const char *outputNodeName) {
    handle->inputNodeName = inputNodeName;
    handle->sessionInput = hnxSessionGetInputTensorByIndex(handle->session, 0);
    if (handle->sessionInput == nullptr) {
        return failCreate(handle, "Fail to hnxSessionGetInputTensorByIndex!");
    }
    handle->hostInput = createHostTensor(handle->sessionInput, dataType);
    if (handle->hostInput == nullptr) return failCreate(handle, "Fail to input hnxTensorCreate!");
    if (hnxTensorUpload(handle->sessionInput, handle->hostInput) != 0) {
        return failCreate(handle, "hnxTensorUpload error\n");
    }
    handle->outputNodeName = outputNodeName;
    handle->sessionOutput = hnxSessionGetOutputTensorByIndex(handle->session, 0);
    if (handle->sessionOutput == nullptr) {
        return failCreate(handle, "Fail to hnxSessionGetOutputTensorByIndex!");
    }
    handle->hostOutput = createHostTensor(handle->sessionOutput, dataType);
    if (handle->hostOutput == nullptr) return failCreate(handle, "Fail to output hnxTensorCreate!");
    if (hnxTensorUpload(handle->sessionOutput, handle->hostOutput) != 0) {
        return failCreate(handle, "Fail to hnxTensorUpload!\n");
    }
    return handle;
}

ModelHandle *openSession(ModelHandle *handle, const char *modelPath, const char *sessionName) {
    if (hnxNetLoadModelFromPath(handle->net, modelPath) != 0) {
        return failCreate(handle, "Fail to hnxNetLoadModelFromPath!");
    }
    handle->session = hnxNetCreateSession(handle->net, sessionName);
    if (handle->session == nullptr) return failCreate(handle, "Fail to hnxNetCreateSession!");
    if (hnxSessionGetInputTensorByIndex(handle->session, 0) == nullptr) {
        return failCreate(handle, "Fail to hnxSessionGetInputTensorByIndex!");
    }
    if (hnxSessionWarmup(handle->session) != 0) return failCreate(handle, "Fail to hnxSessionWarmup!");
    return handle;
}

// One output element: (q - zeroPoint) * scale * 255 as 13-bit fixed point, clamped to a byte.
// The doubling multiply of 4·d by the multiplier and the high half give M·d / 8192.
uint8_t dequantize(uint8_t q, int16_t zeroPoint, int16_t multiplier) {
    int32_t d = std::clamp(int32_t{q} - zeroPoint, -32768, 32767);
    int32_t d4 = std::clamp(d * 4, -32768, 32767);
    int64_t high = (int64_t{2} * d4 * multiplier) >> 16;
    return static_cast<uint8_t>(std::clamp<int64_t>(high, 0, 255));
}

// Every output byte depends on its tensor byte alone, so the fetch makes the 256 possible
// results once with dequantize and looks each element up. On Arm 16 elements take four
// lookups in the 64-byte quarters of the table (an index past a quarter leaves the byte as it
// is); elsewhere the vector translation of those lookups is slower than a plain loop.
void dequantizeAll(const uint8_t *src, uint8_t *dst, size_t count, int16_t zeroPoint, int16_t multiplier) {
    uint8_t table[256];
    bool unchanged = true;
    for (int q = 0; q < 256; ++q) {
        table[q] = dequantize(static_cast<uint8_t>(q), zeroPoint, multiplier);
        unchanged = unchanged && table[q] == q;
    }
    // A byte output of scale 1/255 and zero point 0 (the usual quantization of an image)
    // maps every value to itself.
    if (unchanged) {
        memcpy(dst, src, count);
        return;
    }
    size_t i = 0;
#if defined(__aarch64__)
    const uint8x16x4_t quarter[4] = {vld1q_u8_x4(table), vld1q_u8_x4(table + 64), vld1q_u8_x4(table + 128),
                                     vld1q_u8_x4(table + 192)};
    const uint8x16_t step = vdupq_n_u8(64);
    for (; i + 16 <= count; i += 16) {
        const uint8x16_t q0 = vld1q_u8(src + i);
        const uint8x16_t q1 = vsubq_u8(q0, step), q2 = vsubq_u8(q1, step), q3 = vsubq_u8(q2, step);
        uint8x16_t out = vqtbl4q_u8(quarter[0], q0);
        out = vqtbx4q_u8(out, quarter[1], q1);
        out = vqtbx4q_u8(out, quarter[2], q2);
        vst1q_u8(dst + i, vqtbx4q_u8(out, quarter[3], q3));
    }
#endif
    for (; i < count; ++i) dst[i] = table[src[i]];
}

uint8_t floatToByte(float v) {
    float scaled = static_cast<float>(double{v} * 255.0 + 0.5);
    if (!(scaled > 0.0f)) return 0;  // also NaN
    return static_cast<uint8_t>(std::min(scaled, 255.0f));
}

}  // namespace

ModelHandle *createModel(const char *outputNodeName, const char *modelPath,
                         const char *inputNodeName, int32_t deviceCode, int32_t frequencyHint,
                         const char *sessionName) {
    if (outputNodeName == nullptr || modelPath == nullptr || inputNodeName == nullptr) {
        return nullptr;
    }
    auto *handle = new (std::nothrow) ModelHandle();
    if (handle == nullptr) return nullptr;
    handle->net = hnxNetCreate();
    if (handle->net == nullptr) {
        AISKIN_LOGE("Fail to hnxNetCreate!");
        delete handle;
        return nullptr;
    }
    hnxNetSetAllocateOutput(handle->net, 0);
    hnxNetSetPowerMode(handle->net, deviceCode == 2 ? 2 : 1);
    hnxNetSetFrequencyHint(handle->net, frequencyHint);
    DeviceSettings settings{};
    if (!deviceSettings(deviceCode, &settings)) {
        return failCreate(handle, "Fail to hnxNetSetInferenceType!");
    }
    if (deviceCode == kFloatDevice) AISKIN_LOGE("6666 \n");
    hnxNetSetInferenceType(handle->net, settings.inferenceType);
    hnxNetSetThreadsNum(handle->net, 1);
    if (openSession(handle, modelPath, sessionName) == nullptr) return nullptr;
    try {
        return bindTensors(handle, settings.dataType, inputNodeName, outputNodeName);
    } catch (const std::bad_alloc &) {
        // Copying a node name ran out of memory: the tensors made so far go with the handle.
        return failCreate(handle, "Fail to bind the tensors, out of memory!");
    }
}

int32_t releaseModel(ModelHandle **handleSlot) {
    if (handleSlot == nullptr || *handleSlot == nullptr) return 0;
    ModelHandle *handle = *handleSlot;
    if (handle->hostInput != nullptr) hnxTensorDestroy(handle->hostInput);
    if (handle->hostOutput != nullptr) hnxTensorDestroy(handle->hostOutput);
    if (handle->session != nullptr) {
        hnxSessionCooldown(handle->session);
        hnxNetReleaseSession(handle->net, handle->session);
    }
    if (handle->net != nullptr) {
        hnxNetUnloadModel(handle->net);
        hnxNetDestroy(handle->net);
    }
    delete handle;
    *handleSlot = nullptr;
    return 0;
}

int32_t forwardModel(ModelHandle *handle, const uint8_t *bgr, float *staging, int32_t width,
                     int32_t height, int32_t channels, int32_t deviceCode) {
    if (handle == nullptr || bgr == nullptr) return -1;
    uint64_t count = elementCount(handle->hostInput);
    if (static_cast<int64_t>(count) != int64_t{width} * height * channels) {
        AISKIN_LOGE("hnxForwardProc input image shape error\n");
        return -1;
    }
    // The fetches write the whole output tensor into a buffer of the input's size.
    if (elementCount(handle->hostOutput) != count) {
        AISKIN_LOGE("hnxForwardProc output tensor shape error\n");
        return -1;
    }
    void *input = hnxTensorGetHostBuffer(handle->hostInput);
    if (input == nullptr) return -1;
    if (deviceCode == kFloatDevice) {
        if (staging == nullptr) return -1;
        for (uint64_t i = 0; i < count; ++i) staging[i] = static_cast<float>(bgr[i] / 255.0);
        memcpy(input, staging, count * sizeof(float));
    } else {
        memcpy(input, bgr, count);
    }
    if (hnxSessionRun(handle->session) != 0) {
        AISKIN_LOGE("hnxSessionRun error\n");
        return -1;
    }
    if (deviceCode == kFloatDevice && handle->hostOutput != nullptr &&
        hnxTensorDownload(handle->sessionOutput, handle->hostOutput) != 0) {
        AISKIN_LOGE("hnxTensorDownload error\n");
        return -1;
    }
    return 0;
}

int32_t fetchQuantizedOutput(ModelHandle *handle, uint8_t *out) {
    if (handle == nullptr || out == nullptr) return -1;
    size_t count = imageCount(handle->hostOutput);
    const auto *src = static_cast<const uint8_t *>(hnxTensorGetHostBuffer(handle->hostOutput));
    if (src == nullptr) return -1;
    float scale = 1.0f;
    int32_t zeroPoint = 0;
    if (hnxTensorGetZeroPoint(handle->sessionOutput, &zeroPoint) != 0 ||
        hnxTensorGetScale(handle->sessionOutput, &scale) != 0) {
        return -1;
    }
    AISKIN_LOGE("scale = %f, zeps = %d, dataAddr = %p\n", scale, -zeroPoint,
                static_cast<const void *>(src));
    // Scales up to about 0.0157 keep the multiplier inside 16 bits.
    auto multiplier = static_cast<int16_t>(static_cast<int32_t>(scale * 255.0f * 8192.0f + 0.5f));
    auto zero = static_cast<int16_t>(std::clamp(zeroPoint, -32768, 32767));
    dequantizeAll(src, out, count, zero, multiplier);
    return 0;
}

int32_t fetchFloatOutput(ModelHandle *handle, uint8_t *out) {
    if (handle == nullptr || out == nullptr) return -1;
    size_t count = imageCount(handle->hostOutput);
    const auto *src = static_cast<const float *>(hnxTensorGetHostBuffer(handle->hostOutput));
    if (src == nullptr) return -1;
    for (size_t i = 0; i < count; ++i) out[i] = floatToByte(src[i]);
    return 0;
}

}  // namespace zelto
