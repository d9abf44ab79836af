#pragma once
// An immutable picture (a button's state image, a list icon). Copies share
// the pixels; an empty picture draws nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Picture {
public:
    Picture() = default;
    // width x height pixels, 0xAARRGGBB, row by row.
    static Picture FromArgb(int width, int height, std::vector<std::uint32_t> pixels);
    // Any image file Qt reads; empty when it cannot be read.
    static Picture FromFile(const std::string& path);

    bool IsEmpty() const { return !m_data; }
    int Width() const;
    int Height() const;
    const std::vector<std::uint32_t>& Pixels() const;
    // Same pixels (the same loaded picture).
    bool SameAs(const Picture& other) const { return m_data == other.m_data; }

private:
    struct Data {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
    };
    std::shared_ptr<const Data> m_data;
};

} // namespace platform
