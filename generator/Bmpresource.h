// One icon slot as a Palm OS bitmap family record: a version 2 low-density bitmap, the
// family's density separator and a version 3 high-density bitmap, 16-bit RGB 5-6-5.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "Colour.h"
#include "Pdb_layout.h"
#include "Pixel_source.h"
#include "Reclist.h"

namespace sigil {

// Where the parts of a record of high-density size W x H lie.
struct RecordLayout {
    std::int32_t lowWidth = 0;
    std::int32_t lowHeight = 0;
    std::uint32_t lowPixelBytes = 0;    // (W * H) / 2
    std::uint32_t separatorOffset = 0;  // low pixels + 24, rounded up to a multiple of 4
    std::uint32_t length = 0;
};

// Sizes from 1 to this keep every header field within its 16 bits.
inline constexpr std::int32_t kMaxIconSide = 512;

// No layout for sizes outside 1..kMaxIconSide.
std::optional<RecordLayout> IconRecordLayout(std::int32_t width, std::int32_t height);

// Samples the source, centred, into tw x th big-endian pixels; where the source has no pixel
// the pad colour is used. A null source reads as an all-white picture.
void CopyPixels565(std::span<std::uint8_t> dest, std::int32_t tw, std::int32_t th,
                   PixelSource* source, TColor padColour);

// Header, direct colour block and pixels of the low-density member.
void WriteLowDensityBitmap(std::span<std::uint8_t> dest, std::int32_t w, std::int32_t h,
                           std::uint32_t nextDepthBytes, PixelSource* lowSource, bool transparent,
                           TColor colour);

// Version 3 header and pixels of the high-density member.
void WriteHighDensityBitmap(std::span<std::uint8_t> dest, std::int32_t width, std::int32_t height,
                            PixelSource* highSource, bool transparent, TColor colour);

// A slot's whole record into bytes, which are the layout's length; every byte is written.
void WriteIconRecord(std::span<std::uint8_t> bytes, const RecordLayout& layout, std::int32_t width,
                     std::int32_t height, PixelSource* highSource, PixelSource* lowSource,
                     bool transparent, TColor colour);

// False when the size has no layout or the block cannot be allocated.
bool MakeIconRecord(std::int32_t width, std::int32_t height, PixelSource* highSource,
                    PixelSource* lowSource, bool transparent, TColor colour, IconRecord& record);

}  // namespace sigil
