/*
 * Packs a few small pages with brotli into an in-memory table and asks serve_asset for them by
 * request path. The lookup rows fix which entry answers a path, including the fallback to
 * /index.html. The remaining tests check what comes back with that entry: the unpacked bytes, the
 * MIME type and the headers. Damaged data and an empty table must give an error instead of an
 * asset.
 */
#include "lib/window/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::window {
namespace {

// A table like the generated one, over a few pages.
class AssetTable {
public:
    // The entries hold raw pointers into files_ and compressed_, so neither may change once the
    // second loop has run. A copied table would still point into the one it was copied from.
    explicit AssetTable(std::vector<std::pair<std::string, std::string>> files) : files_(std::move(files)) {
        for (auto& [path, content] : files_) {
            // BrotliEncoderCompress takes size as the room available and sets it to the bytes
            // written, so the buffer starts at the upper bound and is cut down before it is
            // stored.
            std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
            size_t size = out.size();
            BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, content.size(),
                                  reinterpret_cast<const uint8_t*>(content.data()), &size, out.data());
            out.resize(size);
            compressed_.push_back(std::move(out));
        }
        // The last field of an entry is the length before compression, 6 for "body{}", while the
        // third is the packed length.
        for (size_t i = 0; i < files_.size(); ++i) {
            entries_.push_back(
                {files_[i].first.c_str(), compressed_[i].data(), compressed_[i].size(), files_[i].second.size()});
        }
    }
    std::span<const EmbeddedAsset> entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> files_;
    std::vector<std::vector<unsigned char>> compressed_;
    std::vector<EmbeddedAsset> entries_;
};

const AssetTable& site() {
    // Built on the first call and kept until the process ends, so the pointers in its entries stay
    // good for all tests.
    static const AssetTable table({{"/index.html", "<!doctype html><p>page"},
                                   {"/assets/index-CLPALTUk.js", "console.log(1)"},
                                   {"/assets/index-B-MSVpp_.css", "body{}"},
                                   {"/about.html", "about"},
                                   {"/docs/index.html", "docs"}});
    return table;
}

struct LookupCase {
    const char* request;
    const char* served;
};

class AssetLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(AssetLookup, FallsBackToThePage) {
    auto asset = serve_asset(site().entries(), GetParam().request);
    ASSERT_TRUE(asset) << asset.error();
    EXPECT_EQ(asset->path, GetParam().served) << GetParam().request;
}

// The rows cover the steps of the lookup: a query is dropped, a missing leading slash is supplied,
// and a path without its own entry is tried with .html or as a folder with index.html. "/docs"
// thus finds "/docs/index.html", while "/assets/missing.js" matches nothing and gets
// "/index.html".
INSTANTIATE_TEST_SUITE_P(Table, AssetLookup,
                         testing::Values(LookupCase{"", "/index.html"}, LookupCase{"/", "/index.html"},
                                         LookupCase{"/index.html", "/index.html"},
                                         LookupCase{"/assets/index-CLPALTUk.js", "/assets/index-CLPALTUk.js"},
                                         LookupCase{"/assets/index-CLPALTUk.js?v=2", "/assets/index-CLPALTUk.js"},
                                         LookupCase{"/about", "/about.html"}, LookupCase{"/docs", "/docs/index.html"},
                                         LookupCase{"/settings/profile", "/index.html"},
                                         LookupCase{"/assets/missing.js", "/index.html"},
                                         LookupCase{"assets/index-B-MSVpp_.css", "/assets/index-B-MSVpp_.css"}));

TEST(AssetServe, DecompressesWithTheMimeTypeOfTheEntry) {
    // The request has no extension, so text/html can only come from the entry that was served in
    // its place.
    auto page = serve_asset(site().entries(), "/unknown/path");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->bytes, "<!doctype html><p>page");
    EXPECT_EQ(page->mime_type, "text/html");
    EXPECT_EQ(serve_asset(site().entries(), "/assets/index-CLPALTUk.js")->mime_type, "text/javascript");
    EXPECT_EQ(serve_asset(site().entries(), "/assets/index-B-MSVpp_.css")->bytes, "body{}");
    EXPECT_EQ(mime_type_for("/x.woff2"), "font/woff2");
    EXPECT_EQ(mime_type_for("/x.unknown"), "application/octet-stream");
}

TEST(AssetServe, PagesCarryTheContentPolicyOtherFilesDoNot) {
    auto page = serve_asset(site().entries(), "/");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->headers.size(), 1u);
    EXPECT_EQ(page->headers[0].first, "Content-Security-Policy");
    const std::string& policy = page->headers[0].second;
    // The closing semicolon is part of the search text, so a further source added to one of these
    // directives makes the test fail.
    for (const char* directive : {"script-src 'self';", "frame-src 'none';", "object-src 'none';", "base-uri 'none';",
                                  "connect-src 'self' http://127.0.0.1:*;"}) {
        EXPECT_NE(policy.find(directive), std::string::npos) << directive;
    }
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
    EXPECT_TRUE(serve_asset(site().entries(), "/assets/index-CLPALTUk.js")->headers.empty());
}

TEST(AssetServe, ReportsADamagedEntryAndAMissingPage) {
    const unsigned char junk[] = {1, 2, 3};
    // Three bytes that are no brotli stream, with a claimed unpacked length of 10.
    EmbeddedAsset broken{"/index.html", junk, sizeof junk, 10};
    EXPECT_FALSE(serve_asset(std::span(&broken, 1), "/"));
    // With an empty table even the fallback page is absent, which must be an error too.
    EXPECT_FALSE(serve_asset({}, "/"));
}

}  // namespace
}  // namespace corvane::window
