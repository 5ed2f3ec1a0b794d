// The pixel library's PNG writer over QImages, its image data compressed by libdeflate at its
// fastest level, which compresses nearly twice as fast as zlib's.
#include "OpaquePng.h"

#include <libdeflate.h>

#include <memory>

#include "Artwork.h"
#include "PngWriter.h"

namespace sigil {

namespace {

constexpr int kFastestLevel = 1;

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

bool AppendLibdeflateZlib(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
        libdeflate_alloc_compressor(kFastestLevel));
    if (!compressor) return false;
    // Not a vector, which would zero the whole bound before the compressor writes a part of it.
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), bytes.size());
    const auto compressed = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
    const std::size_t written = libdeflate_zlib_compress(compressor.get(), bytes.data(),
                                                         bytes.size(), compressed.get(), bound);
    if (written == 0) return false;
    out.insert(out.end(), compressed.get(), compressed.get() + written);
    return true;
}

std::vector<std::uint8_t> EncodeAs(const QImage& picture, QImage::Format format, PngAlpha alpha) {
    if (picture.isNull()) return {};
    const QImage pixels = picture.convertToFormat(format);
    if (pixels.isNull()) return {};
    return EncodePng(ReadPixels(pixels), alpha, &AppendLibdeflateZlib);
}

}  // namespace

std::vector<std::uint8_t> OpaquePng(const QImage& picture) {
    return EncodeAs(picture, QImage::Format_RGB32, PngAlpha::Ignored);
}

std::vector<std::uint8_t> PngKeepingAlpha(const QImage& picture) {
    if (!picture.hasAlphaChannel()) return OpaquePng(picture);
    return EncodeAs(picture, QImage::Format_ARGB32, PngAlpha::Kept);
}

}  // namespace sigil
