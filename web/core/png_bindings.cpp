// PNG files of pictures for a page, from the pixel library's writer that the tool's extract and
// preview sheet use: the page's Copy puts a picture's exact pixels on the clipboard.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "PictureTexts.h"
#include "PngWriter.h"

namespace sigil {

namespace {

using emscripten::val;

std::optional<int> SideOf(const val& side) {
    return side.isNumber() ? PictureSide(side.as<double>()) : std::nullopt;
}

// pngOfPicture({width, height, data}): data a Uint8Array or Uint8ClampedArray of exactly
// width * height red, green, blue and alpha bytes, as a canvas holds them. The PNG's bytes,
// its alpha kept when a pixel is less than opaque; null for anything else.
val PngOfPicture(const val& picture) {
    if (picture.isNull() || picture.isUndefined()) return val::null();
    const std::optional<int> width = SideOf(picture["width"]);
    const std::optional<int> height = SideOf(picture["height"]);
    const val data = picture["data"];
    if (!width || !height || data.isNull() || data.isUndefined()) return val::null();
    if (!val::global("Uint8Array")["prototype"].call<bool>("isPrototypeOf", data) &&
        !val::global("Uint8ClampedArray")["prototype"].call<bool>("isPrototypeOf", data)) {
        return val::null();
    }
    const std::size_t count = static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height);
    const val length = data["length"];
    if (!length.isNumber() || length.as<double>() != static_cast<double>(4 * count)) {
        return val::null();
    }
    std::vector<std::uint8_t> bytes(4 * count);
    val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", data);
    std::vector<Rgba> pixels(count);
    bool opaque = true;
    for (std::size_t at = 0; at < count; ++at) {
        const std::uint8_t* pixel = &bytes[4 * at];
        pixels[at] = MakeRgba(pixel[0], pixel[1], pixel[2], pixel[3]);
        opaque = opaque && pixel[3] == 0xFF;
    }
    const ConstPixelView view{pixels.data(), *width, *height, static_cast<std::size_t>(*width)};
    const std::vector<std::uint8_t> png =
        EncodePng(view, opaque ? PngAlpha::Ignored : PngAlpha::Kept, &AppendStoredZlib);
    if (png.empty()) return val::null();
    return val(emscripten::typed_memory_view(png.size(), png.data())).call<val>("slice");
}

}  // namespace

EMSCRIPTEN_BINDINGS(sigilwork_png) { emscripten::function("pngOfPicture", &PngOfPicture); }

}  // namespace sigil
