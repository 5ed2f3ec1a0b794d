// Checks of a picture file's structure, made before any decoder sees its bytes: every length a
// container claims lies within the file, the file ends as its format ends (so a file cut short
// is told from a whole one; a PNG file is read only as far as its pixels go, see PngFile.h),
// and the sides its headers give. Decoders trust those lengths and
// sides to size their buffers, and some take a cut file without a word.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PngFormat.h"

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
// A PNG file's chunks before its image data, checked as CheckPngStructure checks them, from the
// file's first bytes (all of them, or a part of a file of fileSize bytes): where its first IDAT
// chunk begins, 0 when IEND comes first; or, when the bytes stop short of it, how many of the
// file's first bytes to give instead.
struct PngHead {
    StructureCheck check;
    std::size_t imageDataAt = 0;
    std::uint64_t wanted = 0;
};
PngHead CheckPngHead(PictureBytes bytes, std::uint64_t fileSize);
// The checksums of the IDAT chunks that follow one another from at and end by checkedEnd,
// within the bytes given; empty when they are right.
std::string CheckPngImageData(PictureBytes bytes, std::size_t at, std::size_t checkedEnd);
// Why a PNG whose image data ends with its file before the last row is refused.
std::string PngCutShortProblem();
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
// The data of the container's first top-level entry of the given type, walking its entries as
// its reader does: in a table of contents right after the header, when there is one, and then
// in the file. Empty when the container is unsound, no such entry comes first, or the table
// disagrees with the entries it lists, since the reader would then find others.
PictureBytes IcnsEntryData(PictureBytes file, std::string_view type);

// A TIFF: the header and the first directory, which is the one picture read, within the file;
// its sides and tiles.
StructureCheck CheckTiffStructure(PictureBytes file);
// A portable bitmap, grey map or pixmap (P1 to P6): the header's sides and, for the binary
// kinds, pixel data of the length they take.
StructureCheck CheckPnmStructure(PictureBytes file);
// An X pixmap: the sides, colours and characters a pixel of its values line.
StructureCheck CheckXpmStructure(PictureBytes file);
// A WebP: every chunk within its RIFF container, an image chunk first, and the canvas's sides;
// for an animation, the first frame's too.
StructureCheck CheckWebpStructure(PictureBytes file);
// The first frame of an animated WebP as a still WebP of its own, and where it lies on the
// canvas: only that frame is ever shown, and a decoder of the whole animation keeps a canvas
// and a frame besides. Empty bytes for a still picture.
struct WebpFrame {
    std::vector<std::uint8_t> still;
    std::int64_t x = 0, y = 0;
};
WebpFrame FirstWebpFrame(PictureBytes file);

// The bytes have the directory of an icon or cursor that holds at least one image, which tells
// it from other files that begin with the same zeros (an uncompressed TGA, say).
bool LooksLikeIco(PictureBytes file);

// More entries than this in an icon container is no icon; the largest real ones hold about 20.
inline constexpr int kMaxIcnsEntries = 100;
// More scans than this in a JPEG is no photograph: each scan of a progressive one is a pass over
// every coefficient of the picture, and encoders write 10 or fewer (libjpeg's default script has
// 10 for colour, 6 for grey).
inline constexpr int kMaxJpegScans = 64;

}  // namespace sigil
