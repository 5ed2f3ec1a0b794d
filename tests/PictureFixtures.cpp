/*
 * Builds picture files as byte arrays, which tests pass on directly or store through
 * ScratchFolder. PNGs start from images that Qt encodes and are then spliced or damaged; the GIF,
 * ICNS, ICO and TIFF files are joined field by field from the Be32, Le16 and Le32 helpers. Where a
 * builder takes a claimed length or size, 0 stands for the true one, so a claim of 0 cannot be
 * made.
 */
#include "PictureFixtures.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <QBuffer>
#include <QImageWriter>

#include "BmpFixtures.h"
#include "ByteOrder.h"
#include "Crc32.h"
#include "PictureChecks.h"

namespace sigil::testing {

// A failed write is recorded as a test failure, but the path is returned and the test runs on.
QString ScratchFolder::Write(const QString& name, const QByteArray& bytes) const {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(WriteFile(path, bytes)) << path.toStdString();
    return path;
}

QByteArray Be32(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    StoreBE32({reinterpret_cast<std::uint8_t*>(bytes.data()), 4}, 0, value);
    return bytes;
}

// Low byte first: 0x1234 becomes 34 12. Le32 likewise puts the low half first.
QByteArray Le16(std::uint16_t value) {
    return QByteArray(1, static_cast<char>(value & 0xFF)) + char(value >> 8);
}

QByteArray Le32(std::uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }

std::uint32_t Crc32(const QByteArray& bytes) {
    // The qualified name is needed: inside this namespace a plain Crc32 would find this function
    // instead.
    return sigil::Crc32({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size())});
}

QByteArray PngSignature() { return QByteArray(kPngSignature.data(), std::ssize(kPngSignature)); }

// A PNG chunk; length, when given, is what its header claims instead of the truth.
QByteArray Chunk(const char* type, const QByteArray& data, std::uint32_t length, bool goodCrc) {
    // The checksum covers type and data but not the length, so a chunk with a false length still
    // has a matching checksum.
    const QByteArray typed = type + data;
    return Be32(length != 0 ? length : static_cast<std::uint32_t>(data.size())) + typed +
           Be32(goodCrc ? Crc32(typed) : 0);
}

QByteArray Image(const QImage& image, const char* format, bool progressive) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << format;
    return buffer.data();
}

QImage Plasma(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // At 44 x 44 red and green reach only 215, so they never wrap and every pixel has its own
        // colour.
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 5, y * 5, (x * y) & 0xFF));
    }
    return image;
}

QImage Blank(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    image.fill(0);
    return image;
}

// The 44 x 44 PNG with a chunk put in after its header, or before its end.
QByteArray PngWith(const QByteArray& chunk, bool afterImageData) {
    const QByteArray png = Png();
    // The header chunk takes 25 bytes: length 4, type 4, data 13 and checksum 4.
    constexpr qsizetype kPngSignatureAndHeader = 8 + 25;
    // The closing chunk has no data and so takes 12 bytes; the new chunk goes right before it.
    const qsizetype at = afterImageData ? png.size() - 12 : kPngSignatureAndHeader;
    return png.left(at) + chunk + png.mid(at);
}

QByteArray Gzip(const QByteArray& bytes) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    // Room for the worst case, so compression cannot run out of space; the array is then cut to
    // the size really used.
    QByteArray out(static_cast<qsizetype>(libdeflate_gzip_compress_bound(
                       compressor, static_cast<std::size_t>(bytes.size()))),
                   '\0');
    out.resize(static_cast<qsizetype>(libdeflate_gzip_compress(
        compressor, bytes.constData(), static_cast<std::size_t>(bytes.size()), out.data(),
        static_cast<std::size_t>(out.size()))));
    libdeflate_free_compressor(compressor);
    return out;
}

QByteArray Svg(const QByteArray& body) {
    // The xlink prefix is declared here because DataImage's href uses it.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"44\" height=\"44\">" +
           body + "</svg>";
}

QByteArray DataImage(const char* type, const QByteArray& bytes) {
    return Svg("<image width=\"44\" height=\"44\" xlink:href=\"data:" + QByteArray(type) +
               ";base64," + bytes.toBase64() + "\"/>");
}

// A GIF of a 44 x 44 screen with one 2 x 2 frame at (10, 10): legal, and all a decoder needs.
QByteArray Gif(std::uint16_t screenWidth, std::uint16_t frameWidth) {
    // Byte strings containing zeros are given with their lengths, since a plain C string would end
    // at the first zero. The frame starts at column 10, so on a 44-wide screen a frameWidth above
    // 34 sticks out.
    return "GIF89a" + Le16(screenWidth) + Le16(44) + QByteArray("\x80\0\0", 3) +
           QByteArray("\0\0\0\xff\xff\xff", 6) + ',' + Le16(10) + Le16(10) + Le16(frameWidth) +
           Le16(2) + QByteArray("\0\x02\x02\x44\x01\0", 6) + ';';
}

QByteArray Icns(const QByteArray& entries) {
    // The length counts the 8 bytes of this header too; without entries it is 8.
    return "icns" + Be32(static_cast<std::uint32_t>(8 + entries.size())) + entries;
}

// An icon whose one entry, 256 x 256 by its directory, is the given image; claimed, when
// given, is the size its directory says instead of the truth.
QByteArray Ico(const QByteArray& image, std::uint32_t claimed) {
    // The image follows the 6-byte header and the single 16-byte directory entry, so at offset 22.
    // In that entry a width or height byte of 0 means 256.
    constexpr std::uint32_t kImageAt = 6 + 16;
    return Le16(0) + Le16(1) + Le16(1) + QByteArray(4, '\0') + Le16(1) + Le16(32) +
           Le32(claimed != 0 ? claimed : static_cast<std::uint32_t>(image.size())) +
           Le32(kImageAt) + image;
}

// A TIFF of 2 x 2 RGB pixels, uncompressed, with a private tag no reader knows.
QByteArray Tiff(bool cutShort) {
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    // TIFF wants its tags in ascending order. The zeros for 258 and 273 are filled in by the loop,
    // as both are offsets that depend on the number of entries.
    const Entry entries[] = {{256, 3, 2}, {257, 3, 2}, {258, 3, 0}, {259, 3, 1},  {262, 3, 2},
                             {273, 4, 0}, {277, 3, 3}, {278, 3, 2}, {279, 4, 12}, {65000, 3, 7}};
    const int count = std::size(entries);
    // Ten entries put bitsAt at 8 + 2 + 120 + 4 = 134, and pixelsAt at 140 after three 16-bit
    // values.
    const std::uint32_t bitsAt = 8 + 2 + count * 12 + 4, pixelsAt = bitsAt + 6;
    QByteArray tiff = QByteArray("II*\0", 4) + "\x08" + QByteArray(3, '\0') + Le16(count);
    for (const Entry& entry : entries) {
        const std::uint32_t value = entry.tag == 258   ? bitsAt
                                    : entry.tag == 273 ? pixelsAt
                                                       : entry.value;
        // Three 16-bit values do not fit an entry's 4-byte value field, so tag 258 holds their
        // offset instead.
        const std::uint32_t count = entry.tag == 258 ? 3 : 1;
        tiff += Le16(entry.tag) + Le16(entry.type) + Le32(count) + Le32(value);
    }
    tiff += QByteArray(4, '\0') + Le16(8) + Le16(8) + Le16(8) +
            QByteArray("\xff\0\0\xff\0\0\xff\0\0\xff\0\0", 12);
    // Drops the second of two 6-byte rows, while tag 279 still promises 12 bytes.
    return cutShort ? tiff.left(tiff.size() - 6) : tiff;
}

QByteArray BadImageData() {
    QByteArray png = Png();
    const qsizetype data = png.indexOf("IDAT") + 4;
    // XOR with a nonzero value is sure to change the byte, and the chunk's checksum is left as it
    // was.
    png[data + 10] = static_cast<char>(png[data + 10] ^ 0x55);
    return png;
}

// PngWith and BadImageData rely on the layout of this file: header chunk right after the
// signature, image data within, closing chunk last.
QByteArray Png() { return Image(Plasma(44, 44), "PNG"); }

QByteArray TooWidePng() { return Image(Blank(2049, 1, QImage::Format_Mono), "PNG"); }

}  // namespace sigil::testing
