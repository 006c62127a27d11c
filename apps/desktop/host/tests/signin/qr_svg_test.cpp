/*
 * Verifies the QR drawing at two levels. parse() reads the SVG back into a list of dark modules,
 * checking the markup strictly on the way, and the size and format tests then reason about that
 * list. The round trip treats the drawing as a picture instead: it is rasterised and scanned by
 * outside programs, and the decoded bytes must equal the input. Sizes, the capacity limit and the
 * error-correction level are each checked on their own, since a scan alone would not reveal a
 * wrong choice there.
 */
#include "lib/signin/qr_svg.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <tuple>
#include <vector>

#include "platform/process.hpp"
#include "support/temp_files.hpp"

namespace corvane::signin {
namespace {

struct Module {
    int column, row;
    // Orders by row first and then column, which is the order the modules must be drawn in; the
    // sets use the same order to find duplicates.
    bool operator<(const Module& o) const { return std::tie(row, column) < std::tie(o.row, o.column); }
};

struct ParsedSvg {
    // Width of the whole image, while unit is the side of one module, both in SVG user units.
    int size = 0;
    int unit = 0;
    std::vector<Module> dark;  ///< in the order drawn
};

// Reads the document back, checking that every path piece has the one allowed shape.
ParsedSvg parse(const std::string& svg) {
    ParsedSvg parsed;
    std::smatch head;
    EXPECT_TRUE(std::regex_search(svg, head, std::regex(R"re(width="(\d+)")re")));
    parsed.size = std::stoi(head[1]);
    std::string w = head[1];
    std::string prefix =
        R"(<?xml version="1.0" standalone="yes"?><svg xmlns="http://www.w3.org/2000/svg" version="1.1" width=")" + w +
        R"(" height=")" + w + R"(" viewBox="0 0 )" + w + " " + w +
        R"(" shape-rendering="crispEdges"><rect x="0" y="0" width=")" + w + R"(" height=")" + w +
        R"(" fill="#fff"/><path fill="#000" d=")";
    // The expected head is built from the width alone, so a height, view box or background of
    // another size fails here.
    EXPECT_EQ(svg.substr(0, prefix.size()), prefix);
    EXPECT_EQ(svg.substr(svg.size() - 9), R"("/></svg>)");
    std::string d = svg.substr(prefix.size(), svg.size() - 9 - prefix.size());

    // One square per piece: "M32 32h8v8H32V32" starts at the corner, goes right and down by 8,
    // then back to the starting column and row. The checks in the loop tie the six numbers
    // together, so a rectangle or an open shape does not pass.
    std::regex piece(R"(M(\d+) (\d+)h(\d+)v(\d+)H(\d+)V(\d+))");
    std::size_t covered = 0;
    for (auto it = std::sregex_iterator(d.begin(), d.end(), piece); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        // Each piece must start where the one before it ended, because the iterator would silently
        // skip text that does not match. The check after the loop does the same for the tail.
        EXPECT_EQ(m.position(), static_cast<long>(covered)) << "gap before piece " << m.str();
        covered = static_cast<std::size_t>(m.position() + m.length());
        int x = std::stoi(m[1]), y = std::stoi(m[2]), u = std::stoi(m[3]);
        EXPECT_EQ(m[4], m[3]);
        EXPECT_EQ(m[5], m[1]);
        EXPECT_EQ(m[6], m[2]);
        parsed.unit = u;
        // Takes off the quiet zone of 4 modules: with a unit of 8, x = 32 gives 32 / 8 - 4 =
        // column 0.
        parsed.dark.push_back({x / u - 4, y / u - 4});
        // The division above rounds, so a module off the grid would go unnoticed without this.
        EXPECT_EQ(x % u, 0);
        EXPECT_EQ(y % u, 0);
    }
    EXPECT_EQ(covered, d.size()) << "path data holds something else";
    return parsed;
}

struct SizeCase {
    int version;
    std::size_t bytes;  ///< lower-case letters go in byte mode; this many need that version at level M
    int unit;
    // Follows from the other two: a version has 17 + 4 * version modules a side, plus 4 of margin
    // at each edge. Version 1 gives (21 + 8) * 8 = 232 and version 40 gives (177 + 8) * 2 = 370.
    int size;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << "version " << c.version << ", " << c.bytes << " bytes"; }

class QrSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(QrSizes, PicksTheSmallestVersionAndTheModuleSize) {
    const auto& c = GetParam();
    auto svg = render_qr_svg(std::string(c.bytes, 'a'));
    ASSERT_TRUE(svg.ok()) << svg.error();
    ParsedSvg parsed = parse(*svg);
    EXPECT_EQ(parsed.size, c.size);
    EXPECT_EQ(parsed.unit, c.unit);

    // One piece per dark module, row by row and left to right, inside the symbol.
    const int modules = 17 + 4 * c.version;
    EXPECT_TRUE(std::is_sorted(parsed.dark.begin(), parsed.dark.end()));
    // Equal neighbours still count as sorted, so the set is what catches a module drawn twice.
    std::set<Module> unique(parsed.dark.begin(), parsed.dark.end());
    EXPECT_EQ(unique.size(), parsed.dark.size());
    for (const auto& m : parsed.dark) {
        ASSERT_TRUE(m.column >= 0 && m.column < modules && m.row >= 0 && m.row < modules);
    }
    // The finder pattern's corners: dark at (0,0) and (6,6), light at (7,7).
    EXPECT_TRUE(unique.count({0, 0}) && unique.count({6, 6}) && !unique.count({7, 7}));
    // The range check above rules out a larger version, and this module rules out a smaller one.
    EXPECT_TRUE(unique.count({modules - 1, 0})) << "the top right finder sets the width";
}

// No bytes at all still makes a version 1 symbol. 14 and 2331 are the most bytes that versions 1
// and 40 hold at level M.
INSTANTIATE_TEST_SUITE_P(Qr, QrSizes,
                         ::testing::Values(SizeCase{1, 0, 8, 232}, SizeCase{1, 14, 8, 232}, SizeCase{3, 40, 6, 222},
                                           SizeCase{5, 80, 5, 225}, SizeCase{10, 200, 4, 260},
                                           SizeCase{40, 2331, 2, 370}));

TEST(Qr, FailsJustPastTheVersion40Capacity) {
    auto svg = render_qr_svg(std::string(2332, 'a'));
    ASSERT_FALSE(svg.ok());
    EXPECT_EQ(svg.error(), "data too long");
}

// The format bits carry the error-correction level; a short text leaves room for a higher level,
// which must not be taken.
TEST(Qr, HoldsLevelMEvenWhenTheVersionHasRoom) {
    ParsedSvg parsed = parse(*render_qr_svg("HI"));
    std::set<Module> dark(parsed.dark.begin(), parsed.dark.end());
    // Bits 14 and 13 of the format information sit at row 8, columns 0 and 1.
    int level = (dark.count({0, 8}) << 1 | dark.count({1, 8})) ^ 0b10;  // masked with 0x5412's top bits
    // A dark module reads as 1. Level M's 00 is drawn as 10 after masking, so column 0 is dark,
    // column 1 is light, and 2 ^ 2 gives 0.
    EXPECT_EQ(level, 0) << "level M is 00";
}

struct RoundTripCase {
    const char* name;
    std::string text;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class QrRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(QrRoundTrip, ScansBackToTheText) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test body, so nothing below runs there.
    GTEST_SKIP() << "the rasteriser and decoder (rsvg-convert, zbarimg) are Linux programs; the Linux build "
                    "checks the same drawing";
#endif
    testing::TempFolder temp;
    auto svg = render_qr_svg(GetParam().text);
    ASSERT_TRUE(svg.ok()) << svg.error();
    testing::write_file(temp / "code.svg", *svg);

    auto png = platform::run_captured({.argv = {"rsvg-convert", "-o", temp / "code.png", temp / "code.svg"}});
    ASSERT_TRUE(png.ok()) << png.error();
    // A program that starts and then fails shows up in its exit code, not in ok(), so both are
    // checked.
    ASSERT_EQ(png->code, 0) << png->err;
    // The comparison below is byte for byte. --raw leaves out the symbol type in front of the
    // data, and binary mode keeps the bytes as encoded, which the Chinese text needs.
    auto scan = platform::run_captured({.argv = {"zbarimg", "--quiet", "--raw", "-Sbinary", temp / "code.png"}});
    ASSERT_TRUE(scan.ok()) << scan.error();
    ASSERT_EQ(scan->code, 0) << scan->err;
    EXPECT_EQ(scan->out, GetParam().text);
}

// The last argument names each test after its case; GoogleTest accepts only letters, digits and
// underscores there, so case names hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Qr, QrRoundTrip,
    ::testing::Values(RoundTripCase{"Ascii", "HELLO corvane 123"},
                      RoundTripCase{"Chinese", "支付宝扫码登录：请在手机上确认"},
                      RoundTripCase{
                          "LongUrl",
                          "https://openauth.alipay.example/oauth2/publicAppAuthorize.htm?app_id=2021000000000000"
                          "&scope=auth_user&redirect_uri=https%3A%2F%2Fsvc.example%2Fapi%2Fauth%2Falipay%2F"
                          "callback&state=" +
                              std::string(300, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::signin
