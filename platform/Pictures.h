// Loading pictures of every format Qt reads (bitmaps with checks of their own, drawings at the
// size they are wanted), and reading their pixels the way the encoder expects.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "Colour.h"
#include "Pdb_reader.h"
#include "PictureTexts.h"
#include "Pixel_source.h"

namespace sigil {

// While this lives, Qt finds no image plugins and reads pictures with its built-in readers
// (PNG, BMP, and a few more) alone. Qt reads a picture of a format it is told, or that its name
// says, by first asking every plugin whether it reads that format, which loads them all: at
// start-up, 12 M instructions, a sixth of the program's way to its first window. When this
// ends, the plugins come back: Qt then reads their metadata again, which is cheap. Plugins Qt
// has found already stay found, so this helps only before the first picture is read.
class WithoutImagePlugins {
public:
    WithoutImagePlugins() : paths_(QCoreApplication::libraryPaths()) {
        QCoreApplication::setLibraryPaths({});
    }
    ~WithoutImagePlugins() { QCoreApplication::setLibraryPaths(paths_); }
    WithoutImagePlugins(const WithoutImagePlugins&) = delete;
    WithoutImagePlugins& operator=(const WithoutImagePlugins&) = delete;

private:
    QStringList paths_;
};

struct LoadedPicture {
    QImage image;   // Format_RGB32, or Format_ARGB32 when hasAlpha; null when loading failed
    QString error;  // plain words naming the file and the reason, when loading failed
    // Not a bitmap, and at least one pixel is less than opaque.
    bool hasAlpha = false;
    QString reason;  // the reason alone, when loading failed
};

// Reads a Windows bitmap from an open device; name is what messages call it. Never throws; a
// failure leaves image null and says why in error. A picture is taken only when every one of
// its pixels could be decoded.
LoadedPicture LoadBitmap(QIODevice& device, const QString& name);

// Reads a picture of a format Sigilwork reads (PictureTexts.h), telling the format by the
// file's content: a bitmap as LoadBitmap does, any other under the same limit of its sides, its
// structure checked before it is decoded and refused when a decoder finds it damaged. A
// vector picture (SVG) is drawn at the largest size within vectorSize that keeps its shape,
// and only when it refers to no other file. A PNG is decoded from its file, read again, and
// refused when it changed after its checks.
LoadedPicture LoadPictureFile(const QString& path, QSize vectorSize);
// The same from a file's bytes; name is what messages call it.
LoadedPicture LoadPictureBytes(const QByteArray& bytes, const QString& name, QSize vectorSize);

// A picture file opened once for everything asked of it before and while it is decoded
// (PictureNeedsFonts, DecodedBytesEstimate, LoadPictureFile), each of which would open it again
// given only its path. file is null when the file cannot be read at all, and refused says why.
struct PictureFile {
    QString path;
    std::unique_ptr<QFile> file;
    std::optional<LoadedPicture> refused;
};
PictureFile OpenPicture(const QString& path);
LoadedPicture LoadPictureFile(PictureFile& picture, QSize vectorSize);

// Qt draws text only with its fonts, which only its GUI application gives.
bool FontsAvailable();
// Whether loading the file draws text: it is a drawing, or holds one, with text in it (a
// drawing with text is refused while FontsAvailable() is false); or a drawing refused by its
// checks before anything is drawn, which loading it refuses too.
enum class FontNeed { None, Fonts, Refused };
FontNeed PictureNeedsFonts(const QString& path);
FontNeed PictureNeedsFonts(PictureFile& picture);

// About how many bytes decoding the file takes, from its header alone: a bitmap's and a PNG's
// sides; the largest picture for any other format, and a little for a file that will be
// refused at once. For sharing out memory among decodes that run at once.
qint64 DecodedBytesEstimate(const QString& path);
qint64 DecodedBytesEstimate(PictureFile& picture);

// Some pixel of the picture has alpha below the given value (255: is less than opaque).
bool AnyAlphaBelow(const QImage& image, int alpha);

// A picture from elsewhere (the clipboard, say) as a loaded file of another format than BMP
// would give it, under the same limit. name is what a message calls it.
LoadedPicture PictureFromImage(const QImage& image, const QString& name);

// The colour of an RGB32 pixel as 0x00BBGGRR; alpha is ignored, as a screen read ignores it.
inline TColor ToTColor(QRgb pixel) {
    return static_cast<TColor>(qRed(pixel)) | (static_cast<TColor>(qGreen(pixel)) << 8) |
           (static_cast<TColor>(qBlue(pixel)) << 16);
}

inline QRgb ToQRgb(TColor colour, int alpha = 255) {
    return qRgba(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, alpha);
}

inline QColor ToQColor(TColor colour) { return QColor::fromRgb(ToQRgb(colour)); }

// PixelAt and ReadRow over an RGB32 image: kNoPixel outside it.
TColor ImagePixelAt(const QImage& image, std::int32_t x, std::int32_t y);
void ReadImageRow(const QImage& image, std::int32_t x, std::int32_t y, std::span<TColor> out);

// A bitmap of an icon pack as a picture: each 5-6-5 pixel widened to 8 bits a channel, which
// the encoder turns back into the same 5-6-5 value. Given its slot's transparent value, the
// picture is ARGB32 and those pixels are fully transparent; else RGB32.
QImage PackPicture(const DecodedBitmap& bitmap,
                   std::optional<std::uint16_t> seeThrough = std::nullopt);

// The rows of an RGB32 image as the encoder reads them.
inline PixelRows ImageRows(const QImage& image) {
    return {reinterpret_cast<const std::uint32_t*>(image.constBits()),
            static_cast<std::size_t>(image.bytesPerLine()) / 4, PixelRows::Order::Xrgb};
}

// A white picture of the given size, as an empty slot receives when it is read.
QImage WhitePicture(int width, int height);

// "*.bmp", "*.png", ...: a pattern for every name a picture of those formats goes by.
QStringList PictureNamePatterns();
// The name ends in one of those.
bool HasPictureName(const QString& path);

// File paths ordered by file name as a file dialog lists them: "icon2.bmp" before "icon10.bmp".
QStringList SortedByFileName(QStringList paths);

}  // namespace sigil
