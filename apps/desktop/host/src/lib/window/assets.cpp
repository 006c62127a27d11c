/*
 * Turns a request path into a decompressed file with its MIME type and headers. The lookup yields
 * a pointer into the table, Brotli unpacks that entry into a fresh string, and the type comes from
 * the entry's own path rather than the request. An unknown path that falls back to the page is
 * therefore still labelled as HTML and gets the content policy.
 */
#include "lib/window/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace corvane::window {
namespace {

const EmbeddedAsset* exact(std::span<const EmbeddedAsset> table, std::string_view path) {
    auto it = std::find_if(table.begin(), table.end(), [&](const EmbeddedAsset& a) { return path == a.path; });
    return it == table.end() ? nullptr : &*it;
}

}  // namespace

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view request_path) {
    // With no "?" or "#" the search gives npos, and substr keeps the whole path.
    std::string path(request_path.substr(0, request_path.find_first_of("?#")));
    if (path.empty() || path == "/") path = "/index.html";
    if (path.front() != '/') path.insert(path.begin(), '/');
    // "/settings?tab=1" is tried as "/settings", "/settings.html" and "/settings/index.html", in
    // that order, before the page answers.
    for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
        if (auto* asset = exact(table, candidate)) return asset;
    }
    return exact(table, "/index.html");
}

Result<ServedAsset> serve_asset(std::span<const EmbeddedAsset> table, std::string_view request_path) {
    const EmbeddedAsset* asset = find_asset(table, request_path);
    if (!asset) return fail("no page in the embedded front end");
    std::string bytes(asset->size, '\0');
    // Goes in as the buffer's capacity and comes back as the number of bytes written, so comparing
    // it with asset->size below catches a stream that unpacks to less than the table declares.
    size_t decoded_size = bytes.size();
    auto status = BrotliDecoderDecompress(asset->compressed_size, asset->compressed, &decoded_size,
                                          reinterpret_cast<uint8_t*>(bytes.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset->size) {
        return fail(std::string("embedded file is damaged: ") + asset->path);
    }
    ServedAsset served{asset->path, mime_type_for(asset->path), std::move(bytes), {}};
    if (served.mime_type == "text/html") served.headers.emplace_back("Content-Security-Policy", kContentSecurityPolicy);
    return served;
}

std::string mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain"},
        {".wasm", "application/wasm"},
    }};
    // The comparison is case-sensitive: "/a.PNG" gets the fallback type.
    for (const auto& [extension, type] : kTypes) {
        if (path.ends_with(extension)) return std::string(type);
    }
    return "application/octet-stream";
}

}  // namespace corvane::window
