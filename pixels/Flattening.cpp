/*
 * Turns pixels with alpha into opaque or fully clear ones, by comparing alpha with one threshold
 * and compositing the rest over a matte colour. ChooseKeyColour finds a 5-6-5 value that no
 * visible pixel takes, and Flatten writes the key it is given for the transparent pixels. Both
 * need the same matte, since the key is free only among colours composited over it.
 */
#include "Flattening.h"

#include <bitset>
#include <memory>

#include "Colour.h"

namespace sigil {

namespace {

// round(x / 255) for x >= 0.
int Div255(int x) { return (x + 127) / 255; }

constexpr std::uint16_t kGreenLowestBit = 1u << 5;  // of rrrrrggg gggbbbbb

// Runs over every pixel of a picture into a picture of the same size.
template <typename PerPixel>
void MapPixels(ConstPixelView in, PixelView out, PerPixel perPixel) {
    // Views of different sizes leave out untouched, with no error told.
    if (in.size() != out.size()) return;
    for (int y = 0; y < in.height; ++y) {
        const Rgba* from = in.row(y);
        Rgba* to = out.row(y);
        for (int x = 0; x < in.width; ++x) to[x] = perPixel(from[x]);
    }
}

}  // namespace

bool AnyAlphaBelow(ConstPixelView picture, int alpha) {
    for (int y = 0; y < picture.height; ++y) {
        const Rgba* row = picture.row(y);
        for (int x = 0; x < picture.width; ++x) {
            if (AlphaOf(row[x]) < alpha) return true;
        }
    }
    return false;
}

Rgba Composited(Rgba pixel, TColor matte) {
    const int alpha = AlphaOf(pixel);
    const Rgba under = RgbaOf(matte);
    // Alpha 128 with 200 over 0 gives (25600 + 127) / 255 = 100.
    const auto channel = [alpha](int over, int below) {
        return Div255(over * alpha + below * (255 - alpha));
    };
    return MakeRgba(channel(RedOf(pixel), RedOf(under)), channel(GreenOf(pixel), GreenOf(under)),
                    channel(BlueOf(pixel), BlueOf(under)));
}

void Flatten(ConstPixelView picture, PixelView out, std::optional<TColor> key, TColor matte) {
    const Rgba below = RgbaOf(key.value_or(matte));
    const bool keyed = key.has_value();
    const std::uint16_t key565 = keyed ? ColorToRGB565(*key) : 0;
    MapPixels(picture, out, [&](Rgba pixel) {
        if (AlphaOf(pixel) < kAlphaThreshold) return below;
        const Rgba shown = Composited(pixel, matte);
        if (!keyed) return shown;
        // Compared in 5-6-5, since several 8-bit colours share one value there: with key 0xF81F, a
        // pixel of that value becomes 0xF83F.
        const std::uint16_t value = ColorToRGB565(ColourOf(shown));
        return value == key565 ? RgbaOf(RGB565ToColor(value ^ kGreenLowestBit)) : shown;
    });
}

void ShowOnBox(ConstPixelView picture, PixelView out, TColor matte) {
    MapPixels(picture, out, [&](Rgba pixel) {
        return AlphaOf(pixel) < kAlphaThreshold ? Rgba{0} : Composited(pixel, matte);
    });
}

TColor ChooseKeyColour(std::span<const ConstPixelView> pictures, TColor matte) {
    // One bit for each 5-6-5 value, 8 KB, kept on the heap rather than the stack.
    auto used = std::make_unique<std::bitset<65536>>();
    for (const ConstPixelView& picture : pictures) {
        for (int y = 0; y < picture.height; ++y) {
            const Rgba* row = picture.row(y);
            for (int x = 0; x < picture.width; ++x) {
                // These become the key itself, so their colour takes up no value.
                if (AlphaOf(row[x]) < kAlphaThreshold) continue;
                used->set(ColorToRGB565(ColourOf(Composited(row[x], matte))));
            }
        }
    }
    for (const TColor candidate : kKeyCandidates) {
        const std::uint16_t value = ColorToRGB565(candidate);
        if (!used->test(value)) return RGB565ToColor(value);
    }
    // An int, because an unsigned 16-bit counter would wrap at zero and the loop would never end.
    for (int value = 0xFFFF; value >= 0; --value) {
        if (!used->test(static_cast<std::size_t>(value))) {
            return RGB565ToColor(static_cast<std::uint16_t>(value));
        }
    }
    return kKeyCandidates.front();  // two pictures of a slot never hold all 65 536 values
}

}  // namespace sigil
