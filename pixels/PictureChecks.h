// Checks of a picture file's structure, made before any decoder sees its bytes: every length a
// container claims lies within the file, the file ends as its format ends (so a file cut short
// is told from a whole one), and the sides its headers give. Decoders trust those lengths and
// sides to size their buffers, and some take a cut file without a word.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sigil {

using PictureBytes = std::span<const std::uint8_t>;

struct StructureCheck {
    // What is wrong, in a few words to follow "Cannot load the picture NAME: "; empty when the
    // structure is sound.
    std::string problem;
    // The largest sides that any picture in the file claims; 0 where no header gives them.
    std::int64_t width = 0;
    std::int64_t height = 0;

    bool sound() const { return problem.empty(); }
};

// A PNG: the chunks from the signature to IEND, IHDR first.
StructureCheck CheckPngStructure(PictureBytes file);
// A GIF: the screen, every block and sub-block, up to the trailer.
StructureCheck CheckGifStructure(PictureBytes file);
// A JPEG: the segments, through the entropy-coded data, up to the end-of-image marker.
StructureCheck CheckJpegStructure(PictureBytes file);
// A Windows icon or cursor: the directory, and each image it names, an embedded PNG checked as
// a PNG file is.
StructureCheck CheckIcoStructure(PictureBytes file);
// An Apple icon container: its entries, few and within it, each embedded PNG checked as a PNG
// file is.
StructureCheck CheckIcnsStructure(PictureBytes file);

// The bytes have the directory of an icon or cursor that holds at least one image, which tells
// it from other files that begin with the same zeros (an uncompressed TGA, say).
bool LooksLikeIco(PictureBytes file);

// More entries than this in an icon container is no icon; the largest real ones hold about 20.
inline constexpr int kMaxIcnsEntries = 100;

}  // namespace sigil
