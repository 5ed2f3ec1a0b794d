// PNG files of pictures for a page, from the pixel library's writer that the tool's extract and
// preview sheet use: the page's Copy puts a picture's exact pixels on the clipboard.
//   pngOfPicture({width, height, data}): data a Uint8Array or Uint8ClampedArray of exactly
//     width * height red, green, blue and alpha bytes, as a canvas holds them. The PNG's bytes,
//     its alpha kept when a pixel is less than opaque; null for anything else.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "JsValues.h"
#include "PngWriter.h"

namespace sigil {

namespace js {

val PngOf(const Picture& picture) {
    if (picture.empty()) return Null();
    const bool opaque = std::all_of(picture.pixels.begin(), picture.pixels.end(),
                                    [](Rgba pixel) { return AlphaOf(pixel) == 0xFF; });
    const std::vector<std::uint8_t> png =
        EncodePng(picture.view(), opaque ? PngAlpha::Ignored : PngAlpha::Kept, &AppendStoredZlib);
    return png.empty() ? Null() : Bytes(png);
}

}  // namespace js

namespace {

emscripten::val PngOfPicture(const emscripten::val& object) {
    const std::optional<Picture> picture = js::PictureFrom(object);
    return picture ? js::PngOf(*picture) : js::Null();
}

}  // namespace

EMSCRIPTEN_BINDINGS(sigilwork_png) { emscripten::function("pngOfPicture", &PngOfPicture); }

}  // namespace sigil
