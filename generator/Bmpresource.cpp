#include "Bmpresource.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "ByteOrder.h"

namespace sigil {

namespace {

constexpr std::uint8_t kPixelSize16 = 16;
constexpr std::uint8_t kPixelFormat565BigEndian = 1;

std::uint16_t BitmapFlags(bool transparent) {
    return transparent ? kFlagDirectColor | kFlagHasTransparency : kFlagDirectColor;
}

// The 5-6-5 value already in file byte order, to be stored with one 16-bit copy.
std::uint16_t FileOrder565(TColor colour) {
    const std::uint16_t value = ColorToRGB565(colour);
    if constexpr (std::endian::native == std::endian::big) return value;
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

void FillPixels(std::uint8_t* dest, std::int64_t count, std::uint16_t filePixel) {
    for (std::int64_t i = 0; i < count; ++i) std::memcpy(dest + 2 * i, &filePixel, 2);
}

// Reads count pixels of source row sy from column sx0 on into dest, in chunks so that no
// buffer is allocated.
void CopyRow(std::uint8_t* dest, PixelSource& source, std::int64_t sx0, std::int64_t count,
             std::int64_t sy, std::uint16_t filePad) {
    std::array<TColor, 128> chunk;
    while (count > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, chunk.size()));
        source.ReadRow(static_cast<std::int32_t>(sx0), static_cast<std::int32_t>(sy),
                       std::span<TColor>(chunk.data(), n));
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint16_t pixel = chunk[i] == kNoPixel ? filePad : FileOrder565(chunk[i]);
            std::memcpy(dest + 2 * i, &pixel, 2);
        }
        dest += 2 * n;
        sx0 += static_cast<std::int64_t>(n);
        count -= static_cast<std::int64_t>(n);
    }
}

}  // namespace

std::optional<RecordLayout> IconRecordLayout(std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide) {
        return std::nullopt;
    }
    RecordLayout layout;
    layout.lowWidth = width / 2;
    layout.lowHeight = height / 2;
    layout.lowPixelBytes = static_cast<std::uint32_t>(width * height) / 2;
    layout.separatorOffset = (layout.lowPixelBytes + kBitmapHeaderBytes + 3) & ~3u;
    layout.length = layout.separatorOffset + kSeparatorBytes + kBitmapHeaderBytes +
                    2u * static_cast<std::uint32_t>(width * height);
    return layout;
}

std::uint16_t ColorToRGB565(TColor colour) {
    const std::uint32_t r = colour & 0xFF;
    const std::uint32_t g = (colour >> 8) & 0xFF;
    const std::uint32_t b = (colour >> 16) & 0xFF;
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void CopyPixels565(std::span<std::uint8_t> dest, std::int32_t tw, std::int32_t th,
                   PixelSource* source, TColor padColour) {
    const std::int64_t rowBytes = 2 * std::int64_t{tw};
    if (tw <= 0 || th <= 0 || static_cast<std::int64_t>(dest.size()) < rowBytes * th) return;
    if (!source) {
        FillPixels(dest.data(), std::int64_t{tw} * th, FileOrder565(kWhite));
        return;
    }
    const Extent extent = source->Size();
    const std::int64_t sw = std::max<std::int32_t>(extent.width, 0);
    const std::int64_t sh = std::max<std::int32_t>(extent.height, 0);
    // Division truncates toward zero: a picture one pixel larger than the target is not moved.
    const std::int64_t dx = (tw - sw) / 2;
    const std::int64_t dy = (th - sh) / 2;
    const std::uint16_t filePad = FileOrder565(padColour);
    const std::int64_t x0 = std::clamp<std::int64_t>(dx, 0, tw);
    const std::int64_t x1 = std::clamp<std::int64_t>(dx + sw, x0, tw);

    for (std::int64_t y = 0; y < th; ++y) {
        std::uint8_t* row = dest.data() + y * rowBytes;
        const std::int64_t sy = y - dy;
        if (sy < 0 || sy >= sh) {
            FillPixels(row, tw, filePad);
            continue;
        }
        FillPixels(row, x0, filePad);
        CopyRow(row + 2 * x0, *source, x0 - dx, x1 - x0, sy, filePad);
        FillPixels(row + 2 * x1, tw - x1, filePad);
    }
}

void WriteLowDensityBitmap(std::span<std::uint8_t> dest, std::int32_t w, std::int32_t h,
                           std::uint32_t nextDepthBytes, PixelSource* lowSource, bool transparent,
                           TColor colour) {
    std::uint8_t* header = dest.data();
    std::memset(header, 0, kBitmapHeaderBytes);
    StoreBE16(header + 0, static_cast<std::uint16_t>(w));
    StoreBE16(header + 2, static_cast<std::uint16_t>(h));
    StoreBE16(header + 4, static_cast<std::uint16_t>(2 * w));
    StoreBE16(header + 6, BitmapFlags(transparent));
    header[8] = kPixelSize16;
    header[9] = 2;  // version
    StoreBE16(header + 10, static_cast<std::uint16_t>(nextDepthBytes / 4));
    // Direct colour block: bit counts, then the transparent colour as red, green, blue.
    header[16] = 5;
    header[17] = 6;
    header[18] = 5;
    header[21] = static_cast<std::uint8_t>(colour);
    header[22] = static_cast<std::uint8_t>(colour >> 8);
    header[23] = static_cast<std::uint8_t>(colour >> 16);
    CopyPixels565(dest.subspan(kBitmapHeaderBytes), w, h, lowSource, colour);
}

void WriteHighDensityBitmap(std::span<std::uint8_t> dest, std::int32_t width, std::int32_t height,
                            PixelSource* highSource, bool transparent, TColor colour) {
    std::uint8_t* header = dest.data();
    std::memset(header, 0, kBitmapHeaderBytes);
    StoreBE16(header + 0, static_cast<std::uint16_t>(width));
    StoreBE16(header + 2, static_cast<std::uint16_t>(height));
    StoreBE16(header + 4, static_cast<std::uint16_t>(2 * width));
    StoreBE16(header + 6, BitmapFlags(transparent));
    header[8] = kPixelSize16;
    header[9] = 3;  // version
    header[10] = kBitmapHeaderBytes;
    header[11] = kPixelFormat565BigEndian;
    StoreBE16(header + 14, kHighDensity);
    StoreBE32(header + 16, ColorToRGB565(colour));
    CopyPixels565(dest.subspan(kBitmapHeaderBytes), width, height, highSource, colour);
}

bool MakeIconRecord(std::int32_t width, std::int32_t height, PixelSource* highSource,
                    PixelSource* lowSource, bool transparent, TColor colour, IconRecord& record) {
    const std::optional<RecordLayout> layout = IconRecordLayout(width, height);
    if (!layout) return false;
    RecordBlock block = AllocateRecordBlock(layout->length);
    if (!block) return false;
    const std::span<std::uint8_t> bytes(block.get(), layout->length);

    WriteLowDensityBitmap(bytes, layout->lowWidth, layout->lowHeight, layout->separatorOffset,
                          lowSource, transparent, colour);
    // The filler runs from the end of the low-density pixels, which for odd sizes lies before
    // (W * H) / 2, so that no byte of the record is left unset.
    const std::size_t lowEnd =
        kBitmapHeaderBytes + 2u * static_cast<std::size_t>(layout->lowWidth * layout->lowHeight);
    std::memset(block.get() + lowEnd, 0, layout->separatorOffset - lowEnd);

    std::uint8_t* separator = block.get() + layout->separatorOffset;
    std::memset(separator, 0, kSeparatorBytes);
    separator[8] = 0xFF;  // pixel size 255 marks the start of the high-density members
    separator[9] = 1;     // version 1

    WriteHighDensityBitmap(bytes.subspan(layout->separatorOffset + kSeparatorBytes), width, height,
                           highSource, transparent, colour);
    record.length = layout->length;
    record.block = std::move(block);
    return true;
}

}  // namespace sigil
