#include "Pictures.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <optional>

namespace sigil {

namespace {

QString Quoted(const QString& path) { return "\"" + QFileInfo(path).fileName() + "\""; }

QString ReasonFor(QImageReader::ImageReaderError error) {
    switch (error) {
        case QImageReader::FileNotFoundError:
            return QStringLiteral("the file does not exist or cannot be opened.");
        case QImageReader::DeviceError:
            return QStringLiteral("the file could not be read.");
        case QImageReader::UnsupportedFormatError:
            return QStringLiteral("it is not a Windows bitmap (.bmp) picture.");
        default:
            return QStringLiteral("the bitmap is damaged or incomplete.");
    }
}

LoadedPicture Failure(const QString& path, const QString& reason) {
    return {QImage(), "Cannot load the picture " + Quoted(path) + ": " + reason};
}

quint32 Little32(const QByteArray& bytes, int offset) {
    quint32 value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return value;
}

quint16 Little16(const QByteArray& bytes, int offset) {
    return static_cast<quint16>(static_cast<quint8>(bytes[offset]) |
                                (static_cast<quint8>(bytes[offset + 1]) << 8));
}

// What a bitmap's headers say of its size, read before any pixel is decoded.
struct BmpGeometry {
    qint64 width = 0;
    qint64 height = 0;
    int bitCount = 0;
    bool uncompressed = false;  // only then is the length of the pixel data known
    qint64 pixelOffset = 0;

    // Call only for sizes that passed the memory limit, which keeps this from overflowing.
    qint64 PixelBytesNeeded() const { return ((width * bitCount + 31) / 32) * 4 * height; }
};

std::optional<BmpGeometry> ReadBmpGeometry(QFile& file) {
    const QByteArray head = file.read(54);
    if (head.size() < 26 || !head.startsWith("BM")) return std::nullopt;
    BmpGeometry geometry;
    geometry.pixelOffset = Little32(head, 10);
    const quint32 infoSize = Little32(head, 14);
    int bitCount = 0;
    quint32 compression = 0;
    if (infoSize == 12) {
        geometry.width = Little16(head, 18);
        geometry.height = Little16(head, 20);
        bitCount = Little16(head, 24);
    } else if (infoSize >= 40 && head.size() >= 54) {
        geometry.width = static_cast<qint32>(Little32(head, 18));
        geometry.height = static_cast<qint32>(Little32(head, 22));
        bitCount = Little16(head, 28);
        compression = Little32(head, 30);
    } else {
        return std::nullopt;
    }
    geometry.width = std::abs(geometry.width);
    geometry.height = std::abs(geometry.height);
    constexpr quint32 kUncompressed = 0, kBitFields = 3;
    geometry.uncompressed = compression == kUncompressed || compression == kBitFields;
    geometry.bitCount = bitCount;
    return geometry;
}

}  // namespace

LoadedPicture LoadBitmapFile(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        return Failure(path, ReasonFor(QImageReader::FileNotFoundError));
    }
    if (info.size() == 0) return Failure(path, QStringLiteral("the file is empty."));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Failure(path, ReasonFor(QImageReader::FileNotFoundError));
    }
    const bool bitmapSignature = file.peek(2) == "BM";
    const std::optional<BmpGeometry> geometry = ReadBmpGeometry(file);
    if (!geometry) {
        // A bitmap's signature with headers that are cut short or unknown is a damaged bitmap.
        return Failure(path, ReasonFor(bitmapSignature ? QImageReader::InvalidDataError
                                                       : QImageReader::UnsupportedFormatError));
    }
    // Compared by division, since the header's sizes may be anything.
    if (geometry->width > 0 && geometry->height > kMaxPictureBytes / 4 / geometry->width) {
        return Failure(path, QString("at %1 x %2 pixels the picture is too large to load.")
                                 .arg(geometry->width)
                                 .arg(geometry->height));
    }
    // The decoder fills a short file's missing rows with black; such a file is refused.
    if (geometry->uncompressed && geometry->bitCount > 0 &&
        info.size() < geometry->pixelOffset + geometry->PixelBytesNeeded()) {
        return Failure(path, ReasonFor(QImageReader::InvalidDataError));
    }
    file.seek(0);

    QImageReader reader(&file, "bmp");
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(static_cast<int>(kMaxPictureBytes / (1024 * 1024)));
    if (!reader.canRead()) return Failure(path, ReasonFor(QImageReader::UnsupportedFormatError));
    QImage image = reader.read();
    if (image.isNull()) return Failure(path, ReasonFor(reader.error()));
    return {image.convertToFormat(QImage::Format_RGB32), QString()};
}

TColor ImagePixelAt(const QImage& image, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return kNoPixel;
    return ToTColor(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
}

void ReadImageRow(const QImage& image, std::int32_t x, std::int32_t y, std::span<TColor> out) {
    std::fill(out.begin(), out.end(), kNoPixel);
    if (y < 0 || y >= image.height()) return;
    const std::int64_t first = std::max<std::int64_t>(x, 0);
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{x} + out.size(), image.width());
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (std::int64_t column = first; column < last; ++column) {
        out[static_cast<std::size_t>(column - x)] = ToTColor(row[column]);
    }
}

QImage WhitePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

namespace {

// Runs of digits compare by their value, everything else without regard to case.
bool NaturallyBefore(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype startA = i, startB = j;
            while (i < a.size() && a[i].isDigit()) ++i;
            while (j < b.size() && b[j].isDigit()) ++j;
            QStringView digitsA = QStringView(a).mid(startA, i - startA);
            QStringView digitsB = QStringView(b).mid(startB, j - startB);
            while (digitsA.size() > 1 && digitsA[0] == u'0') digitsA = digitsA.mid(1);
            while (digitsB.size() > 1 && digitsB[0] == u'0') digitsB = digitsB.mid(1);
            if (digitsA.size() != digitsB.size()) return digitsA.size() < digitsB.size();
            if (const int order = digitsA.compare(digitsB); order != 0) return order < 0;
            continue;
        }
        const QChar charA = a[i].toCaseFolded(), charB = b[j].toCaseFolded();
        if (charA != charB) return charA < charB;
        ++i, ++j;
    }
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b;
}

}  // namespace

QStringList SortedByFileName(QStringList paths) {
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return NaturallyBefore(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });
    return paths;
}

}  // namespace sigil
