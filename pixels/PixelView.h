// Pictures as the pixel rules see them: rows of 32-bit words 0xAARRGGBB with straight (not
// premultiplied) alpha, the top row first. A view owns nothing; whoever holds the pixels (a
// QImage of Format_ARGB32 or Format_RGB32, say) lends them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Colour.h"

namespace sigil {

using Rgba = std::uint32_t;

constexpr int AlphaOf(Rgba pixel) { return static_cast<int>(pixel >> 24); }
constexpr int RedOf(Rgba pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
constexpr int GreenOf(Rgba pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
constexpr int BlueOf(Rgba pixel) { return static_cast<int>(pixel & 0xFF); }

constexpr Rgba MakeRgba(int red, int green, int blue, int alpha = 255) {
    return (static_cast<Rgba>(alpha) << 24) | (static_cast<Rgba>(red) << 16) |
           (static_cast<Rgba>(green) << 8) | static_cast<Rgba>(blue);
}

// 0x00BBGGRR; alpha is dropped.
constexpr TColor ColourOf(Rgba pixel) {
    return static_cast<TColor>(RedOf(pixel)) | (static_cast<TColor>(GreenOf(pixel)) << 8) |
           (static_cast<TColor>(BlueOf(pixel)) << 16);
}
constexpr Rgba RgbaOf(TColor colour, int alpha = 255) {
    return MakeRgba(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                    static_cast<int>((colour >> 16) & 0xFF), alpha);
}

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Rows `stride` words apart, each of `width` pixels.
struct ConstPixelView {
    const Rgba* first = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;

    PixelSize size() const { return {width, height}; }
    const Rgba* row(int y) const { return first + static_cast<std::size_t>(y) * stride; }
};

struct PixelView {
    Rgba* first = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;

    PixelSize size() const { return {width, height}; }
    Rgba* row(int y) const { return first + static_cast<std::size_t>(y) * stride; }
    operator ConstPixelView() const { return {first, width, height, stride}; }
};

}  // namespace sigil
