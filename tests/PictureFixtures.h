// Picture files built byte by byte, sound or damaged in known ways, for the loader's tests.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

namespace sigil::testing {

// A temporary folder that a test writes its files into.
struct ScratchFolder {
    // The file's path; the test fails when it cannot be written.
    QString Write(const QString& name, const QByteArray& bytes) const;
    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

QByteArray Be32(std::uint32_t value);
QByteArray Le16(std::uint16_t value);
QByteArray Le32(std::uint32_t value);
std::uint32_t Crc32(const QByteArray& bytes);
// The signature a PNG file starts with, to build fixtures from.
QByteArray PngSignature();

// A picture as a file of the given format that Qt writes.
QByteArray Image(const QImage& image, const char* format, bool progressive = false);
// A picture of many colours.
QImage Plasma(int width, int height);
// A picture of one colour, pixel value 0 (black, or the first colour of an indexed format), for
// tests where only the size counts: a new QImage's memory is whatever was there before.
QImage Blank(int width, int height, QImage::Format format = QImage::Format_RGB32);

// A PNG chunk; length, when given, is what its header claims instead of the truth.
QByteArray Chunk(const char* type, const QByteArray& data, std::uint32_t length = 0,
                 bool goodCrc = true);
// A 44 x 44 PNG of Plasma, and the same with a chunk put in after its header, or before its
// end.
QByteArray Png();
QByteArray PngWith(const QByteArray& chunk, bool afterImageData = false);
// A 2049 x 1 PNG of 1-bit pixels, all 0: a column wider than a picture may be.
QByteArray TooWidePng();
// The 44 x 44 PNG with a byte of its image data changed, which its checksum then tells.
QByteArray BadImageData();

QByteArray Gzip(const QByteArray& bytes);
// A 44 x 44 drawing of the given elements.
QByteArray Svg(const QByteArray& body);
// A drawing of one picture, held as a data: URI of the given type.
QByteArray DataImage(const char* type, const QByteArray& bytes);

// A GIF of a 44-high screen with one 2-high frame at (10, 10): legal, and all a decoder needs.
QByteArray Gif(std::uint16_t screenWidth = 44, std::uint16_t frameWidth = 2);
// An Apple icon container of the given entries.
QByteArray Icns(const QByteArray& entries);
// An icon whose one entry, 256 x 256 by its directory, is the given image; claimed, when
// given, is the size its directory says instead of the truth.
QByteArray Ico(const QByteArray& image, std::uint32_t claimed = 0);
// A TIFF of 2 x 2 RGB pixels, uncompressed, with a private tag no reader knows, which libtiff
// warns of; cut short, its pixels end early.
QByteArray Tiff(bool cutShort);

}  // namespace sigil::testing
