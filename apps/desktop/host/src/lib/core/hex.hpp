#pragma once
// Bytes as lowercase hexadecimal digits, two per byte (passwords, sign-in states).
#include <cstdint>
#include <span>
#include <string>

namespace corvane {

inline std::string to_hex(std::span<const std::uint8_t> bytes) {
    constexpr const char* kDigits = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

}  // namespace corvane
