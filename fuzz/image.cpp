// One picture format per target (VANTOR_FUZZ_FORMAT): our own readers and the codec layer's
// libraries. The pixel limit is kept low so that a stated size the data cannot hold shows as a
// refusal, not as gigabytes of memory.
#include "platform/QorImageCodec.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int64_t kFuzzMaxPixels = int64_t(1) << 22;

bool DecodeCodec(const uint8_t* data, size_t size, const char* mime) {
    // Inputs of another signature belong to another target.
    if (QorImageCodec::DetectMimeType(data, size) != mime)
        return false;
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    return QorImageCodec::Decode(data, size, pixels, width, height, kFuzzMaxPixels);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string format = VANTOR_FUZZ_FORMAT;
    QorPicture picture;
    QorHdrPicture hdr;
    if (format == "tga")
        QorImageIO::DecodeTGA(data, size, picture, kFuzzMaxPixels);
    else if (format == "blp")
        QorImageIO::DecodeBLP(data, size, picture, kFuzzMaxPixels);
    else if (format == "hdr")
        QorImageIO::DecodeRadiance(data, size, hdr, kFuzzMaxPixels);
    else if (format == "exr")
        QorImageIO::DecodeEXR(data, size, hdr, kFuzzMaxPixels);
    else if (format == "ter")
        QorImageIO::DecodeTerragen(data, size, hdr, kFuzzMaxPixels);
    else
        DecodeCodec(data, size, ("image/" + format).c_str());
    return 0;
}
