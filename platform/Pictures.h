// Loading Windows bitmap files, and reading their pixels the way the encoder expects.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

#include "Types.h"

namespace sigil {

// Pictures larger than this in memory are refused before they are decoded.
inline constexpr qint64 kMaxPictureBytes = 256ll * 1024 * 1024;

struct LoadedPicture {
    QImage image;   // Format_RGB32; null when loading failed
    QString error;  // plain words naming the file and the reason, when loading failed
};

// Reads a .bmp file. Never throws; a failure leaves image null and says why in error.
LoadedPicture LoadBitmapFile(const QString& path);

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

// A white picture of the given size, as an empty slot receives when it is read.
QImage WhitePicture(int width, int height);

// File paths ordered by file name as a file dialog lists them: "icon2.bmp" before "icon10.bmp".
QStringList SortedByFileName(QStringList paths);

}  // namespace sigil
