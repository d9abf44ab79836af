/*
 * A small value type with three 8-bit channels that compares by content.
 */
#pragma once
// An RGB colour of the controls.

#include <cstdint>

namespace platform {

struct Color {
    constexpr Color() = default;
    // The casts keep the low eight bits, so 256 becomes 0.
    constexpr Color(int red, int green, int blue)
        : r(static_cast<std::uint8_t>(red)), g(static_cast<std::uint8_t>(green)), b(static_cast<std::uint8_t>(blue)) {}
    std::uint8_t r = 0, g = 0, b = 0;
    // Red is highest: Color(0, 255, 0) gives 0x00FF00.
    constexpr std::uint32_t Rgb() const { return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b; }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

} // namespace platform
