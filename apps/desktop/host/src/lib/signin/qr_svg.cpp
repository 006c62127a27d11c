/*
 * Turns text into a QR symbol and draws it as SVG, one small square per dark module over a white
 * background. The text is first split into segments, then encoded, then scaled by a whole number
 * of pixels per module; encoding errors come back as a failed result instead of an exception.
 */
#include "lib/signin/qr_svg.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <qrcodegen/qrcodegen.hpp>
#include <vector>

namespace corvane::signin {
namespace {

constexpr int kQuietZone = 4;
constexpr int kMinimumPixels = 220;

std::vector<qrcodegen::QrSegment> segments_for(std::string_view data) {
    // makeSegments reads a C string; text with a NUL byte goes in whole as one byte segment.
    if (data.find('\0') != std::string_view::npos)
        return {qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(data.begin(), data.end()))};
    return qrcodegen::QrSegment::makeSegments(std::string(data).c_str());
}

}  // namespace

Result<std::string> render_qr_svg(std::string_view data) {
    using qrcodegen::QrCode;
    std::optional<QrCode> code;
    try {
        // Level M held as asked: no boost to a higher level when the version has room.
        code.emplace(QrCode::encodeSegments(segments_for(data), QrCode::Ecc::MEDIUM, 1, 40, -1, false));
    } catch (const qrcodegen::data_too_long&) {
        // data_too_long is itself a std::exception, so it has to be caught first for the page to
        // get this fixed text.
        return fail("data too long");
    } catch (const std::exception& error) {
        return fail(error.what());
    }

    const int modules = code->getSize();
    const int total = modules + 2 * kQuietZone;
    // Rounds up so the image is never under the minimum: a 21-module symbol gives total 29, unit
    // (220 + 28) / 29 = 8 and a width of 232, where rounding down would give 7 and 203.
    const int unit = std::max(1, (kMinimumPixels + total - 1) / total);
    const std::string w = std::to_string(total * unit);
    const std::string u = std::to_string(unit);

    std::string svg;
    svg.reserve(256 + static_cast<std::size_t>(modules * modules) * 24);
    svg += R"(<?xml version="1.0" standalone="yes"?>)";
    svg += R"(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width=")" + w + R"(" height=")" + w +
           R"(" viewBox="0 0 )" + w + " " + w + R"(" shape-rendering="crispEdges">)";
    svg += R"(<rect x="0" y="0" width=")" + w + R"(" height=")" + w + R"(" fill="#fff"/>)";
    svg += R"(<path fill="#000" d=")";
    for (int row = 0; row < modules; ++row) {
        for (int column = 0; column < modules; ++column) {
            if (!code->getModule(column, row)) continue;
            const std::string x = std::to_string(unit * (column + kQuietZone));
            const std::string y = std::to_string(unit * (row + kQuietZone));
            // Draws the square clockwise from its top left corner and returns there with absolute
            // H and V. With unit 8, the module at row 0, column 0 becomes M32 32h8v8H32V32.
            svg.append("M").append(x).append(" ").append(y).append("h").append(u).append("v").append(u);
            svg.append("H").append(x).append("V").append(y);
        }
    }
    svg += R"("/></svg>)";
    return svg;
}

Result<Json> qr_svg(HostContext&, const std::string& data) {
    auto svg = render_qr_svg(data);
    if (!svg) return std::move(svg).take_error();
    return Json(std::move(*svg));
}

}  // namespace corvane::signin
