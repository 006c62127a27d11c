#pragma once
// The embedded front end: a table of request paths and Brotli-compressed bytes, generated at
// build time, and the lookup that serves any unknown path as the page.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/core/result.hpp"

namespace corvane::window {

struct EmbeddedAsset {
    const char* path;  ///< "/index.html", "/assets/..."
    const unsigned char* compressed;
    std::size_t compressed_size;
    std::size_t size;  ///< decompressed
};

struct ServedAsset {
    std::string path;  ///< the table entry that answered
    std::string mime_type;
    std::string bytes;
    /// Response headers beyond the content type: the content policy on pages.
    std::vector<std::pair<std::string, std::string>> headers;
};

/// What a page of the app may load and run: its own scripts and styles, the engine on loopback
/// (the event stream is read by the page itself), no frames, plugins or foreign forms. Model and
/// tool text is never markup, so an injected script or frame has nothing to run with.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "font-src 'self' data:; connect-src 'self' http://127.0.0.1:*; frame-src 'none'; child-src 'none'; "
    "worker-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

/// The table compiled into the app (generated source).
std::span<const EmbeddedAsset> embedded_assets();

/// Finds the entry for a request path: the path, + ".html", + "/index.html", then "/index.html".
/// The query and fragment are ignored; nullptr only when the table has no page at all.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view request_path);

/// Looks the path up and decompresses the entry.
Result<ServedAsset> serve_asset(std::span<const EmbeddedAsset> table, std::string_view request_path);

/// MIME type by file extension, "application/octet-stream" when unknown.
std::string mime_type_for(std::string_view path);

}  // namespace corvane::window
