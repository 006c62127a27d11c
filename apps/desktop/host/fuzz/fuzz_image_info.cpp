// The local service's image header reader: any bytes, whole or cut short, are read within their
// bounds, and what it reads is one of the four formats with a size of at least 1×1. The reader
// lives in the service, so this harness compiles its file into itself.
#include "fuzz_support.hpp"
#include "../../../../services/vantorix-local/src/image_info.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto info = vx::read_image_info(bytes);
    if (!info) return 0;
    FUZZ_CHECK(info->width > 0 && info->height > 0);
    FUZZ_CHECK(info->media_type == "image/png" || info->media_type == "image/jpeg" || info->media_type == "image/gif" ||
               info->media_type == "image/webp");
    return 0;
}
