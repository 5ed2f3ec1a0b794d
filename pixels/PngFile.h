// PNG pictures in two steps, so that a front end may inflate the image data with a zlib of its
// own (a browser's): the file's checks and what its chunks say, then the pixels from the
// inflated rows, as the desktop's decoder gives them, with no gamma or colour management.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "BmpFile.h"
#include "PictureChecks.h"

namespace sigil {

// A PNG's image data past the chunks whose checksums are checked (see ReadPngLayout), followed a
// piece of the file at a time: the IDAT chunks' framing is read, their checksums are not, and
// the data ends at the first other chunk or with the file.
class PngDataFollower {
public:
    PngDataFollower() = default;
    PngDataFollower(std::uint64_t next, std::uint64_t fileSize);

    // Where in the file the next piece to follow begins; nothing is wanted once ended().
    std::uint64_t next() const { return next_; }
    bool ended() const { return ended_; }
    // Whether the data ended with the file rather than with another chunk.
    bool cutShort() const { return cutShort_; }
    // The image data in a piece of the file, of any length, that begins at next(), appended to
    // data.
    void Follow(PictureBytes piece, std::vector<std::uint8_t>& data);

private:
    std::uint64_t next_ = 0;
    std::uint64_t dataEnd_ = 0;  // past next_ inside a chunk's data: where that data ends
    std::uint64_t fileSize_ = 0;
    std::array<std::uint8_t, 8> framing_{};  // a chunk's length and type, as far as given
    std::size_t framingHeld_ = 0;
    bool ended_ = true;
    bool cutShort_ = false;
};

struct PngLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool interlaced = false;
    std::vector<Rgba> palette;  // PLTE's colours, with tRNS's alphas
    bool hasKey = false;        // tRNS of a grey or RGB picture: the samples that are see-through
    std::uint16_t key[3] = {0, 0, 0};
    std::vector<std::uint8_t> imageData;  // the IDAT chunks' data so far, one zlib stream
    std::size_t rowBytes = 0;             // the filtered rows' bytes, filter bytes among them
    PngDataFollower rest;                 // where the image data goes on past the bytes given
    std::string reason;                   // why the file is refused; then the rest is empty
    std::uint64_t wanted = 0;             // given too few bytes: how many to give instead

    bool sound() const { return reason.empty() && wanted == 0; }
    // Why the file is refused when its image data gives fewer bytes than its rows take or a
    // row is damaged: the file cut short, when its data ended with it.
    std::string DamageReason() const;
};

// The structure's checks, the side limit and the header's fields, and the chunks the pixels
// need, from a file's first bytes: all of it, or (from a front end that reads a file in parts)
// as many as wanted says, the rest followed with rest. The chunks before the image data are
// checked as a whole file's are; the image data's chunks are checked only within as many bytes
// as a picture of its sides can take (CheckedImageData), and past them followed no further
// than the rows go, so that data going on past the rows costs nothing to read. Nothing after
// it is read: neither zlib's checksum after the rows nor the chunks that follow, IEND among
// them, are needed for the pixels, and what follows may be as long as a file can be.
PngLayout ReadPngLayout(PictureBytes bytes, std::uint64_t fileSize);
inline PngLayout ReadPngLayout(PictureBytes file) { return ReadPngLayout(file, file.size()); }
// The image data from its first chunk whose checksums are checked: all that a picture whose
// filtered rows take rowBytes can need, its rows stored whole (deflate adds 5 bytes in 65 535)
// in chunks of any size, with room to spare.
std::uint64_t CheckedImageData(std::size_t rowBytes);

// The pixels from the inflated image data, which may run past the rows; refused when it holds
// fewer or a row's filter is unknown.
DecodedPicture DecodePngPixels(const PngLayout& layout, PictureBytes inflated);
// The same from rows given one at a time, so that they need not all be held: next fills its
// span with the next filtered row (its filter byte first) or says there is none. The pixels go
// to out, width x height words of 0xAARRGGBB. Gives why the file is refused, or nothing.
using PngRowSource = std::function<bool(std::span<std::uint8_t>)>;
std::string DecodePngRows(const PngLayout& layout, const PngRowSource& next, std::span<Rgba> out);

}  // namespace sigil
