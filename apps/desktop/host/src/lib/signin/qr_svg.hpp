#pragma once
// QR images for the scan-to-sign-in flow: level M, smallest version, quiet zone of 4 modules,
// drawn as a single-line SVG of at least 220 px.
#include <string>
#include <string_view>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::signin {

/// The SVG document for the UTF-8 bytes of `data`; "data too long" past a version-40 symbol.
Result<std::string> render_qr_svg(std::string_view data);
/// The body of qr_svg.
Result<Json> qr_svg(HostContext& ctx, const std::string& data);

}  // namespace corvane::signin
