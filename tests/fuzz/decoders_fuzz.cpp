// libFuzzer target: the pixel library's bitmap and PNG decoders against the desktop's loader
// over arbitrary bytes, PNG image data inflated by zlib as a browser's stream inflates it. Its
// oracle is the desktop: the same pixels, or the same refusal in the same words. The desktop
// decodes PNGs with the pixel library's decoder itself, so a PNG is held to libpng as well:
// once its structure is sound, libpng takes it with the same pixels, or refuses it too.
#include <zlib.h>

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "BmpFile.h"
#include "DecoderMessages.h"
#include "PictureTexts.h"
#include "Pictures.h"
#include "PngFile.h"

namespace {

using sigil::PictureBytes;

// The desktop's picture as straight RGBA words, or its message.
std::pair<std::vector<sigil::Rgba>, std::string> Desktop(const sigil::LoadedPicture& loaded) {
    if (loaded.image.isNull()) return {{}, loaded.error.toStdString()};
    std::vector<sigil::Rgba> pixels;
    const bool opaque = loaded.image.format() == QImage::Format_RGB32;
    for (int y = 0; y < loaded.image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(loaded.image.constScanLine(y));
        for (int x = 0; x < loaded.image.width(); ++x) {
            pixels.push_back(opaque ? (row[x] | 0xFF000000u) : row[x]);
        }
    }
    return {pixels, {}};
}

std::pair<std::vector<sigil::Rgba>, std::string> Core(const sigil::DecodedPicture& decoded,
                                                      const std::string& name) {
    if (!decoded.reason.empty()) return {{}, sigil::text::PictureLoadFailure(name, decoded.reason)};
    return {decoded.picture.pixels, {}};
}

// The image data inflated as zlib inflates it for the desktop's decoder, row by row: what
// comes out before an error is kept.
sigil::DecodedPicture CorePng(const sigil::PngLayout& layout) {
    if (!layout.sound()) return {{}, layout.reason};
    std::vector<std::uint8_t> rows(layout.rowBytes);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) std::abort();
    stream.next_in = const_cast<Bytef*>(layout.imageData.data());
    stream.avail_in = static_cast<uInt>(layout.imageData.size());
    stream.next_out = rows.data();
    stream.avail_out = static_cast<uInt>(rows.size());
    while (stream.avail_out > 0 && inflate(&stream, Z_SYNC_FLUSH) == Z_OK) {
    }
    rows.resize(rows.size() - stream.avail_out);
    inflateEnd(&stream);
    return sigil::DecodePngPixels(layout, rows);
}

using Outcome = std::pair<std::vector<sigil::Rgba>, std::string>;

// Whether the image data is a zlib stream that ends whole, its checksum right. The core reads it
// no further than the last row, by design: what follows would have to be inflated, however far
// it goes, to be checked. libpng reads on to the end and refuses a stream damaged after the
// rows, which the core takes.
bool EndsWhole(const sigil::PngLayout& layout) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) std::abort();
    stream.next_in = const_cast<Bytef*>(layout.imageData.data());
    stream.avail_in = static_cast<uInt>(layout.imageData.size());
    std::array<std::uint8_t, 64 * 1024> sink{};
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = sink.data();
        stream.avail_out = static_cast<uInt>(sink.size());
        result = inflate(&stream, Z_NO_FLUSH);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

// libpng's pixels through Qt's reader, as straight RGBA words; a refusal is "refused".
Outcome Libpng(const QByteArray& bytes) {
    const sigil::DecoderMessages quiet;
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return {{}, "refused"};
    std::vector<sigil::Rgba> pixels;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        pixels.insert(pixels.end(), row, row + image.width());
    }
    return {pixels, {}};
}

// Says how the two differ, for the finding's log, and stops.
void ExpectSame(const Outcome& desktop, const Outcome& core) {
    if (desktop == core) return;
    std::fprintf(stderr, "desktop: \"%s\"\n   core: \"%s\"\n", desktop.second.c_str(),
                 core.second.c_str());
    for (std::size_t i = 0; i < std::min(desktop.first.size(), core.first.size()); ++i) {
        if (desktop.first[i] != core.first[i]) {
            std::fprintf(stderr, "pixel %zu: desktop %08X, core %08X\n", i, desktop.first[i],
                         core.first[i]);
            break;
        }
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const PictureBytes file(data, size);
    const std::string name = "fuzz";
    if (bytes.startsWith("BM")) {
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        const Outcome desktop = Desktop(sigil::LoadBitmap(device, QString::fromStdString(name)));
        const Outcome core = Core(sigil::DecodeBmp(file), name);
        // Run-length data that ends inside a run leaves Qt's last pixels what its stack held;
        // the core refuses it, as not all of its pixels are in the file.
        if (desktop.second.empty() &&
            core.second.ends_with("not all of its pixels can be decoded.")) {
            return 0;
        }
        ExpectSame(desktop, core);
        return 0;
    }
    if (!bytes.startsWith(
            QByteArrayView(sigil::kPngSignature.data(), std::ssize(sigil::kPngSignature))))
        return 0;
    const sigil::PngLayout layout = sigil::ReadPngLayout(file);
    // Qt reads 16-bit RGB with a key into memory it never writes in part; the core applies the
    // key, as the format means it.
    if (layout.sound() && layout.colourType == 2 && layout.bitDepth == 16 && layout.hasKey) {
        return 0;
    }
    const auto desktop =
        Desktop(sigil::LoadPictureBytes(bytes, QString::fromStdString(name), QSize(44, 44)));
    const auto core = Core(CorePng(layout), name);
    ExpectSame(desktop, core);
    // libpng reads every chunk to IEND and allocates what each claims: it is asked only of a
    // file whose every chunk lies within it, its checksums right, where the core, which reads
    // no further than the rows, must give its pixels.
    if (layout.sound() && sigil::CheckPngStructure(file).sound()) {
        const Outcome libpng = Libpng(bytes);
        if (!libpng.second.empty() && core.second.empty() && !EndsWhole(layout)) return 0;
        ExpectSame(libpng, core.second.empty() ? core : Outcome{{}, "refused"});
    }
    return 0;
}
