// Read access to one slot picture, through which the encoder takes its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "Colour.h"

namespace sigil {

struct Extent {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A picture's pixels as they lie in memory, for sources that keep them so: a 32-bit word a
// pixel, rows `stride` words apart, every word a pixel of the picture (none is kNoPixel).
struct PixelRows {
    enum class Order {
        TColor,  // 0x00BBGGRR
        Xrgb,    // 0xAARRGGBB, alpha ignored
    };
    const std::uint32_t* first = nullptr;  // pixel (0, 0)
    std::size_t stride = 0;
    Order order = Order::TColor;
};

// Read access to one slot picture. Reading a slot that holds no picture gives it a white
// picture of its nominal size first, which then stays in the slot; that is why the reads are
// not const.
class PixelSource {
public:
    virtual ~PixelSource() = default;

    // False when the slot holds no picture or its picture holds no image data. Never creates
    // the white picture.
    virtual bool IsDefined() const = 0;

    virtual Extent Size() = 0;

    // The colour at column x, row y (0, 0 top-left), or kNoPixel outside the picture.
    virtual TColor PixelAt(std::int32_t x, std::int32_t y) = 0;

    // Reads out.size() pixels of row y from column x on, each as PixelAt would give it.
    // Sources with direct access to their rows override this; the default asks PixelAt.
    virtual void ReadRow(std::int32_t x, std::int32_t y, std::span<TColor> out);

    // The rows themselves, which lets the encoder convert them without a copy, valid until
    // the picture changes; nothing for sources that do not keep their pixels so.
    virtual std::optional<PixelRows> Rows() { return std::nullopt; }
};

}  // namespace sigil
