// PNG pictures in two steps, so that a front end may inflate the image data with a zlib of its
// own (a browser's): the file's checks and what its chunks say, then the pixels from the
// inflated rows, as the desktop's decoder gives them, with no gamma or colour management.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "BmpFile.h"
#include "PictureChecks.h"

namespace sigil {

struct PngLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool interlaced = false;
    std::vector<Rgba> palette;  // PLTE's colours, with tRNS's alphas
    bool hasKey = false;        // tRNS of a grey or RGB picture: the samples that are see-through
    std::uint16_t key[3] = {0, 0, 0};
    std::vector<std::uint8_t> imageData;  // the IDAT chunks' data, one zlib stream
    std::size_t rowBytes = 0;             // the filtered rows' bytes, filter bytes among them
    std::string reason;                   // why the file is refused; then the rest is empty

    bool sound() const { return reason.empty(); }
};

// The structure's checks, the side limit and the header's fields, and the chunks the pixels
// need.
PngLayout ReadPngLayout(PictureBytes file);

// The pixels from the inflated image data, which may run past the rows; refused when it holds
// fewer or a row's filter is unknown.
DecodedPicture DecodePngPixels(const PngLayout& layout, PictureBytes inflated);
// The same from rows given one at a time, so that they need not all be held: next fills its
// span with the next filtered row (its filter byte first) or says there is none. The pixels go
// to out, width x height words of 0xAARRGGBB. Gives why the file is refused, or nothing.
using PngRowSource = std::function<bool(std::span<std::uint8_t>)>;
std::string DecodePngRows(const PngLayout& layout, const PngRowSource& next, std::span<Rgba> out);

}  // namespace sigil
