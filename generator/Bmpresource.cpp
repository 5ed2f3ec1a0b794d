/*
 * Builds an icon slot's record in one block of memory, laid out as low-density bitmap, filler,
 * separator, then high-density bitmap. MakeIconRecord takes the offsets from IconRecordLayout,
 * allocates the block and has WriteIconRecord fill it part by part. Both bitmap writers set their
 * header first, then hand the rest of their bytes to CopyPixels565, which centres or crops the
 * source and pads what it leaves uncovered. The pixels then go through the active 5-6-5 kernels,
 * straight from the source's memory when it offers its rows, else through a buffer filled by
 * ReadRow.
 */
#include "Bmpresource.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "ByteOrder.h"
#include "Centring.h"
#include "Pixel565.h"

namespace sigil {

namespace {

std::uint16_t BitmapFlags(bool transparent) {
    return transparent ? bitmap::kFlagDirectColor | bitmap::kFlagHasTransparency
                       : bitmap::kFlagDirectColor;
}

void FillPixels(std::span<std::uint8_t> dest, std::int64_t count, std::uint16_t pixel) {
    for (std::int64_t i = 0; i < count; ++i)
        StoreBE16(dest, static_cast<std::size_t>(2 * i), pixel);
}

// Pixels read and converted in one run: several whole rows of any icon.
constexpr std::size_t kRunPixels = 1024;
// CopyRows relies on this: a row longer than the run would overflow its buffer, and a full-width
// one would make rowsPerRun 0, so that its loop never advanced.
static_assert(kMaxIconSide <= static_cast<std::int32_t>(kRunPixels), "a row fits a run");

// CopyRows passes what ReadRow delivered to the kernel unchanged, so both must use the same word
// for a missing pixel.
static_assert(kNoPixelWord == kNoPixel, "the kernels mark no pixel as the encoder does");

// The source's own rows, every word a pixel, converted into dest: rows that lie back to back
// in the source and in dest make one run.
void CopyRowsInPlace(std::span<std::uint8_t> dest, std::size_t destRowBytes, const PixelRows& rows,
                     std::int64_t sx, std::int64_t width, std::int64_t sy0, std::int64_t count) {
    const auto w = static_cast<std::size_t>(width);
    // The dest stride is in bytes and the source stride in pixels. With w = 32, destRowBytes = 64
    // and stride = 32 neither side has a gap between rows; a cropped or padded picture has one and
    // goes row by row.
    const bool oneRun = 2 * w == destRowBytes && rows.stride == w;
    const Pixel565Kernels& kernels = Active565Kernels();
    // The order says how the source's words hold their channels, so each order needs its own
    // kernel.
    const auto convert = rows.order == PixelRows::Order::TColor ? kernels.tColor : kernels.xrgb;
    const std::uint32_t* start =
        rows.first + static_cast<std::size_t>(sy0) * rows.stride + static_cast<std::size_t>(sx);
    if (oneRun) {
        convert(start, w * static_cast<std::size_t>(count), dest.data());
        return;
    }
    for (std::int64_t r = 0; r < count; ++r) {
        const std::span<std::uint8_t> out =
            dest.subspan(static_cast<std::size_t>(r) * destRowBytes);
        convert(start + static_cast<std::size_t>(r) * rows.stride, w, out.data());
    }
}

// Source rows sy0 ... sy0 + rows - 1 from column sx on, width pixels of each, read through
// ReadRow and converted into dest, whose rows are destRowBytes apart. Rows back to back in
// dest are read into one run, so that a picture that fills the target's width is converted in
// long runs rather than row by row.
void CopyRows(std::span<std::uint8_t> dest, std::size_t destRowBytes, PixelSource& source,
              std::int64_t sx, std::int64_t width, std::int64_t sy0, std::int64_t rows,
              std::uint16_t pad) {
    // Left unset: the kernel is given just the batch * w pixels that the ReadRow calls below were
    // asked for.
    std::array<TColor, kRunPixels> run;
    // Swapped once here, so that the pad is already in the byte order of the record.
    const std::uint16_t filePad = BigEndian16(pad);
    const Pixel565Kernels& kernels = Active565Kernels();
    const auto w = static_cast<std::size_t>(width);
    // A width of 22 that fills the target gives 1024 / 22 = 46 rows a run. A narrower picture
    // takes one row at a time, since a longer run would spill over the padding between its rows.
    const std::size_t rowsPerRun = 2 * w == destRowBytes ? kRunPixels / w : 1;
    for (std::int64_t done = 0; done < rows;) {
        const std::size_t batch =
            std::min<std::size_t>(rowsPerRun, static_cast<std::size_t>(rows - done));
        for (std::size_t r = 0; r < batch; ++r) {
            source.ReadRow(static_cast<std::int32_t>(sx),
                           static_cast<std::int32_t>(sy0 + done + static_cast<std::int64_t>(r)),
                           std::span<TColor>(run.data() + r * w, w));
        }
        const std::span<std::uint8_t> out =
            dest.subspan(static_cast<std::size_t>(done) * destRowBytes);
        kernels.markedTColor(run.data(), batch * w, filePad, out.data());
        done += static_cast<std::int64_t>(batch);
    }
}

// Zeroes the header, then sets the fields both bitmap versions share.
void WriteCommonHeader(std::span<std::uint8_t> header, std::size_t headerBytes, std::int32_t width,
                       std::int32_t height, bool transparent, std::uint8_t version) {
    // Fields that neither this function nor its caller sets stay zero, so this must come before
    // any other store into the header.
    std::fill_n(header.begin(), headerBytes, std::uint8_t{0});
    StoreBE16(header, bitmap::kWidth, static_cast<std::uint16_t>(width));
    StoreBE16(header, bitmap::kHeight, static_cast<std::uint16_t>(height));
    StoreBE16(header, bitmap::kRowBytes, static_cast<std::uint16_t>(2 * width));
    StoreBE16(header, bitmap::kFlags, BitmapFlags(transparent));
    header[bitmap::kPixelSize] = bitmap::kPixelSize16;
    header[bitmap::kVersion] = version;
}

}  // namespace

std::optional<RecordLayout> IconRecordLayout(std::int32_t width, std::int32_t height) {
    // Checked before any arithmetic: up to 512 x 512 the products below fit 32 bits, and
    // separatorOffset / 4 is at most 131096 / 4 = 32774, which fits its 16-bit field.
    if (width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide) {
        return std::nullopt;
    }
    RecordLayout layout;
    layout.lowWidth = width / 2;
    layout.lowHeight = height / 2;
    layout.lowPixelBytes = static_cast<std::uint32_t>(width * height) / 2;
    // Rounded up because the low-density header stores this offset in units of 4 bytes. For 15 x
    // 15: 225 / 2 = 112, and 112 + 24 + 3 = 139 rounds down to 136.
    layout.separatorOffset = (layout.lowPixelBytes + bitmap_v2::kHeaderBytes + 3) & ~3u;
    layout.length = layout.separatorOffset + separator::kBytes + bitmap_v3::kHeaderBytes +
                    2u * static_cast<std::uint32_t>(width * height);
    return layout;
}

void CopyPixels565(std::span<std::uint8_t> dest, std::int32_t tw, std::int32_t th,
                   PixelSource* source, TColor padColour) {
    const std::int64_t rowBytes = 2 * std::int64_t{tw};
    // A target without pixels, such as the 0 x 0 low-density half of a 1 x 1 icon, or a dest too
    // small for the whole picture is left untouched, and the caller is not told.
    if (tw <= 0 || th <= 0 || static_cast<std::int64_t>(dest.size()) < rowBytes * th) return;
    if (!source) {
        FillPixels(dest, std::int64_t{tw} * th, ColorToRGB565(kWhite));
        return;
    }
    const Extent extent = source->Size();
    // A negative extent counts as empty; the whole target then takes the pad.
    const std::int64_t sw = std::max<std::int32_t>(extent.width, 0);
    const std::int64_t sh = std::max<std::int32_t>(extent.height, 0);
    const std::int64_t dx = CentredOffset(tw, sw);
    const std::int64_t dy = CentredOffset(th, sh);
    const std::uint16_t pad = ColorToRGB565(padColour);
    // The picture covers columns x0 up to, not including, x1 of the target. A 20-wide source in a
    // 32-wide target has dx = 6 and covers 6 to 26; a 48-wide one has dx = -8 and covers 0 to 32,
    // starting at its own column x0 - dx = 8. Using x0 as the lower bound for x1 keeps the width
    // from going negative.
    const std::int64_t x0 = std::clamp<std::int64_t>(dx, 0, tw);
    const std::int64_t x1 = std::clamp<std::int64_t>(dx + sw, x0, tw);

    const std::int64_t y0 = std::clamp<std::int64_t>(dy, 0, th);
    const std::int64_t y1 = std::clamp<std::int64_t>(dy + sh, y0, th);
    const auto row = [&](std::int64_t y) {
        return dest.subspan(static_cast<std::size_t>(y * rowBytes),
                            static_cast<std::size_t>(rowBytes));
    };
    // Rows above and below the picture, and the columns left and right of it, take the pad.
    const bool padded = y0 > 0 || y1 < th || x0 > 0 || x1 < tw;
    // When the picture covers the whole target, padded is false and the loop ends at once, so no
    // pixel is written twice.
    for (std::int64_t y = 0; padded && y < th; ++y) {
        if (y < y0 || y >= y1) {
            FillPixels(row(y), tw, pad);
        } else {
            FillPixels(row(y), x0, pad);
            FillPixels(row(y).subspan(static_cast<std::size_t>(2 * x1)), tw - x1, pad);
        }
    }
    if (y1 > y0 && x1 > x0) {
        // From the picture's first pixel in the target to the end of the target.
        const std::span<std::uint8_t> first =
            dest.subspan(static_cast<std::size_t>(y0 * rowBytes + 2 * x0));
        // Rows held in memory are converted where they lie. They need no pad, as each of their
        // words is a pixel; other sources may mark missing pixels, which CopyRows replaces with
        // the pad.
        if (const std::optional<PixelRows> rows = source->Rows()) {
            CopyRowsInPlace(first, static_cast<std::size_t>(rowBytes), *rows, x0 - dx, x1 - x0,
                            y0 - dy, y1 - y0);
            return;
        }
        CopyRows(first, static_cast<std::size_t>(rowBytes), *source, x0 - dx, x1 - x0, y0 - dy,
                 y1 - y0, pad);
    }
}

void WriteLowDensityBitmap(std::span<std::uint8_t> dest, std::int32_t w, std::int32_t h,
                           std::uint32_t nextDepthBytes, PixelSource* lowSource, bool transparent,
                           TColor colour) {
    using namespace bitmap_v2;
    WriteCommonHeader(dest, kHeaderBytes, w, h, transparent, kVersion2);
    // Counted in 4-byte units from the start of this bitmap, so nextDepthBytes must be a multiple
    // of 4: 536 is stored as 134.
    StoreBE16(dest, kNextDepthOffset, static_cast<std::uint16_t>(nextDepthBytes / 4));
    dest[kRedBits] = 5;
    dest[kGreenBits] = 6;
    dest[kBlueBits] = 5;
    // A TColor keeps red in its lowest byte: 0xC08040 gives red 0x40, green 0x80 and blue 0xC0.
    dest[kTransparentRed] = static_cast<std::uint8_t>(colour);
    dest[kTransparentGreen] = static_cast<std::uint8_t>(colour >> 8);
    dest[kTransparentBlue] = static_cast<std::uint8_t>(colour >> 16);
    // The transparent colour is also the pad, so the area around a smaller picture is transparent
    // too when the flag is set.
    CopyPixels565(dest.subspan(kHeaderBytes), w, h, lowSource, colour);
}

void WriteHighDensityBitmap(std::span<std::uint8_t> dest, std::int32_t width, std::int32_t height,
                            PixelSource* highSource, bool transparent, TColor colour) {
    using namespace bitmap_v3;
    WriteCommonHeader(dest, kHeaderBytes, width, height, transparent, kVersion3);
    dest[kHeaderSize] = kHeaderBytes;
    dest[kPixelFormat] = kPixelFormat565BigEndian;
    StoreBE16(dest, kDensity, kHighDensity);
    // Here the colour is stored as a 5-6-5 pixel value, not as three channels. It goes through the
    // same conversion as the pad, so padded pixels match it exactly.
    StoreBE32(dest, kTransparentValue, ColorToRGB565(colour));
    CopyPixels565(dest.subspan(kHeaderBytes), width, height, highSource, colour);
}

void WriteIconRecord(std::span<std::uint8_t> bytes, const RecordLayout& layout, std::int32_t width,
                     std::int32_t height, PixelSource* highSource, PixelSource* lowSource,
                     bool transparent, TColor colour) {
    WriteLowDensityBitmap(bytes, layout.lowWidth, layout.lowHeight, layout.separatorOffset,
                          lowSource, transparent, colour);
    // The filler runs from the end of the low-density pixels, which for odd sizes lies before
    // (W * H) / 2, so that no byte of the record is left unset.
    const std::size_t lowEnd =
        bitmap_v2::kHeaderBytes + 2u * static_cast<std::size_t>(layout.lowWidth * layout.lowHeight);
    // For 15 x 15 the low-density bitmap is 7 x 7, so its pixels end at 24 + 98 = 122 and the
    // filler covers bytes 122 to 135, up to the separator at 136.
    std::fill(bytes.begin() + lowEnd, bytes.begin() + layout.separatorOffset, std::uint8_t{0});

    const std::span<std::uint8_t> marker = bytes.subspan(layout.separatorOffset, separator::kBytes);
    std::fill(marker.begin(), marker.end(), std::uint8_t{0});
    marker[separator::kPixelSize] = separator::kMarkerPixelSize;
    marker[separator::kVersion] = separator::kVersion1;

    // The high-density bitmap follows the separator directly and takes the rest of the record.
    WriteHighDensityBitmap(bytes.subspan(layout.separatorOffset + separator::kBytes), width, height,
                           highSource, transparent, colour);
}

bool MakeIconRecord(std::int32_t width, std::int32_t height, PixelSource* highSource,
                    PixelSource* lowSource, bool transparent, TColor colour, IconRecord& record) {
    const std::optional<RecordLayout> layout = IconRecordLayout(width, height);
    if (!layout) return false;
    // The record is changed only after both the layout and the allocation have succeeded, so on
    // false it keeps what it held.
    RecordBlock block = AllocateRecordBlock(layout->length);
    if (!block) return false;
    WriteIconRecord({block.get(), layout->length}, *layout, width, height, highSource, lowSource,
                    transparent, colour);
    record.length = layout->length;
    record.block = std::move(block);
    return true;
}

}  // namespace sigil
