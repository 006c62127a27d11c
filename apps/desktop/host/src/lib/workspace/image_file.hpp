#pragma once
// Images dropped on the window: which of the composer's image types a file is by its first bytes
// (a name says nothing), and the body of read_image_file, which hands the page one image's bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

/// The composer's limit for one image.
inline constexpr std::uint64_t kImageSizeLimit = std::uint64_t{10} * 1024 * 1024;

/// "image/png", "image/jpeg", "image/gif" or "image/webp" when `head` starts as a file of that
/// type does; nothing otherwise.
std::optional<std::string> image_type_of(std::string_view head);

/// One image file by its absolute path: {mime, size, data} with the bytes as base64. Refuses a
/// link, anything but a regular file, a file over kImageSizeLimit and bytes of no image type.
Result<Json> read_image_file(HostContext& ctx, const std::string& path);

}  // namespace corvane::workspace
