#include "Pictures.h"

#include <libdeflate.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "Artwork.h"
#include "Bmpresource.h"
#include "ByteOrder.h"
#include "DecoderMessages.h"
#include "Flattening.h"
#include "Natural_order.h"
#include "PictureChecks.h"
#include "PlatformMessages.h"
#include "SvgDocument.h"

namespace sigil {

namespace {

LoadedPicture Failure(const QString& path, const QString& reason) {
    return {QImage(), "Cannot load the picture " + text::QuotedFileName(path) + ": " + reason,
            false, reason};
}

// A picture that does not come from a file.
LoadedPicture Refused(const QString& name, const QString& reason) {
    return {QImage(), "Cannot take " + name + ": " + reason, false, reason};
}

LoadedPicture Taken(QImage image, bool hasAlpha) { return {std::move(image), {}, hasAlpha, {}}; }

const QString kNotABitmap = QStringLiteral("it is not a Windows bitmap (.bmp) picture.");
const QString kOutOfMemory = QStringLiteral("there is not enough memory to load it.");
const QString kNoDrawing = QStringLiteral("the drawing has no size or content.");
const QString kNotAPicture = QStringLiteral(
    "it is not a picture in any format Sigilwork reads (BMP, PNG, SVG, JPEG, GIF, WebP, TIFF, "
    "ICO, PNM, XPM and the other formats of Qt's image plugins).");

// Pictures of other formats than BMP are held to the same sides.
bool WithinSideLimit(qint64 width, qint64 height) {
    return width <= kMaxPictureSide && height <= kMaxPictureSide;
}
bool WithinSideLimit(QSize size) { return WithinSideLimit(size.width(), size.height()); }

QString TooLarge(qint64 width, qint64 height) {
    return QString(
               "at %1 x %2 pixels the picture is larger than the %3 x %3 pixels a picture "
               "may have.")
        .arg(width)
        .arg(height)
        .arg(kMaxPictureSide);
}

QString Damaged(const char* detail) {
    return QStringLiteral("the bitmap is damaged or incomplete: %1.").arg(detail);
}

// The fields of a bitmap's file header and of its info header, which follows it, by their
// offset from the start of the file.
namespace bmp {
constexpr int kFileHeaderBytes = 14;
constexpr int kDataOffset = 10;  // 4: where the pixel data starts
constexpr int kInfoSize = 14;    // 4: the info header's size, which tells its kind
// The OS/2 1.x header of 12 bytes.
constexpr int kCoreWidth = 18;     // 2
constexpr int kCoreHeight = 20;    // 2
constexpr int kCorePlanes = 22;    // 2
constexpr int kCoreBitCount = 24;  // 2
// Every larger header.
constexpr int kWidth = 18;        // 4, signed
constexpr int kHeight = 22;       // 4, signed; negative for rows from the top
constexpr int kPlanes = 26;       // 2: 1
constexpr int kBitCount = 28;     // 2
constexpr int kCompression = 30;  // 4
constexpr int kColoursUsed = 46;  // 4: palette entries, 0 for all the depth allows

constexpr quint32 kCoreHeaderBytes = 12;
constexpr quint32 kInfoHeaderBytes = 40;
constexpr quint32 kUncompressed = 0, kBitFields = 3, kAlphaBitFields = 6;
// The headers' largest size and the largest palette, which is all that is read before decoding.
constexpr int kHeadBytes = kFileHeaderBytes + 124 + 256 * 4 + 16;
}  // namespace bmp

PictureBytes AsBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

quint32 Little32(const QByteArray& bytes, int offset) { return LoadLE32(AsBytes(bytes), offset); }
quint16 Little16(const QByteArray& bytes, int offset) { return LoadLE16(AsBytes(bytes), offset); }

// What a bitmap's headers say, checked before any pixel is decoded.
struct BmpGeometry {
    qint64 width = 0;
    qint64 height = 0;
    int bitCount = 0;
    quint32 compression = 0;
    qint64 pixelOffset = 0;
    qint64 headersEnd = 0;  // after the info header, its colour masks and its palette

    bool uncompressed() const {
        return compression == bmp::kUncompressed || compression == bmp::kBitFields ||
               compression == bmp::kAlphaBitFields;
    }
    // Only for sizes within the pixel limit, which keeps this from overflowing.
    qint64 PixelBytesNeeded() const { return ((width * bitCount + 31) / 32) * 4 * height; }
};

struct GeometryOrReason {
    std::optional<BmpGeometry> geometry;
    QString reason;
};

// The most palette entries a depth can use; above 8 bits a palette is only a hint of 256 at most.
qint64 MostColours(int depth) { return depth <= 8 ? (qint64{1} << depth) : 256; }

bool KnownInfoSize(quint32 size) {
    for (quint32 known : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        if (size == known) return true;
    }
    return false;
}

// An info header's fields, with what is needed to find where the headers end.
struct BmpInfo {
    BmpGeometry geometry;
    int planes = 0;
    int paletteEntryBytes = 4;
    qint64 coloursUsed = 0;
    qint64 masksBytes = 0;  // colour masks that follow the info header
};

// head holds at least the file header and an info header of infoSize bytes.
BmpInfo ReadBmpInfo(const QByteArray& head, quint32 infoSize) {
    BmpInfo info;
    BmpGeometry& geometry = info.geometry;
    geometry.pixelOffset = Little32(head, bmp::kDataOffset);
    if (infoSize == bmp::kCoreHeaderBytes) {
        geometry.width = Little16(head, bmp::kCoreWidth);
        geometry.height = Little16(head, bmp::kCoreHeight);
        info.planes = Little16(head, bmp::kCorePlanes);
        geometry.bitCount = Little16(head, bmp::kCoreBitCount);
        info.paletteEntryBytes = 3;
        return info;
    }
    geometry.width = static_cast<qint32>(Little32(head, bmp::kWidth));
    geometry.height =
        std::abs(static_cast<qint64>(static_cast<qint32>(Little32(head, bmp::kHeight))));
    info.planes = Little16(head, bmp::kPlanes);
    geometry.bitCount = Little16(head, bmp::kBitCount);
    geometry.compression = Little32(head, bmp::kCompression);
    info.coloursUsed = Little32(head, bmp::kColoursUsed);
    // A 40-byte header keeps its colour masks after it; larger ones hold them inside.
    if (infoSize == bmp::kInfoHeaderBytes) {
        if (geometry.compression == bmp::kBitFields) info.masksBytes = 12;
        if (geometry.compression == bmp::kAlphaBitFields) info.masksBytes = 16;
    }
    return info;
}

// Why the depth, the size or the palette's length is none a bitmap we take can have.
std::optional<QString> WhyNotPixels(const BmpInfo& info) {
    const BmpGeometry& geometry = info.geometry;
    const int depth = geometry.bitCount;
    if (info.planes != 1 ||
        (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)) {
        return Damaged("its colour depth is not one a bitmap can have");
    }
    if (geometry.width <= 0 || geometry.height == 0) return Damaged("it has no pixels");
    if (geometry.width > kMaxPictureSide || geometry.height > kMaxPictureSide) {
        return TooLarge(geometry.width, geometry.height);
    }
    if (info.coloursUsed > MostColours(depth)) {
        return Damaged("its palette holds more colours than its depth can use");
    }
    return std::nullopt;
}

// Why the palette and the pixel data do not lie within a file of fileSize bytes.
std::optional<QString> WhyNotWithinFile(const BmpGeometry& geometry, qint64 fileSize) {
    if (geometry.headersEnd > fileSize) return Damaged("it ends inside its palette");
    if (geometry.pixelOffset < geometry.headersEnd || geometry.pixelOffset >= fileSize) {
        return Damaged("its pixel data does not start after its headers");
    }
    if (geometry.uncompressed() && fileSize < geometry.pixelOffset + geometry.PixelBytesNeeded()) {
        return Damaged("its pixel data is cut short");
    }
    return std::nullopt;
}

// head holds the file's first bytes (up to bmp::kHeadBytes), fileSize its whole length.
GeometryOrReason ReadBmpGeometry(const QByteArray& head, qint64 fileSize) {
    if (!head.startsWith("BM")) return {std::nullopt, kNotABitmap};
    if (head.size() < bmp::kFileHeaderBytes + 4) {
        return {std::nullopt, Damaged("it ends inside its headers")};
    }
    const quint32 infoSize = Little32(head, bmp::kInfoSize);
    // A file that merely starts with "BM" has no header size that a bitmap can have.
    if (!KnownInfoSize(infoSize)) return {std::nullopt, kNotABitmap};
    if (head.size() < bmp::kFileHeaderBytes + static_cast<int>(infoSize)) {
        return {std::nullopt, Damaged("it ends inside its headers")};
    }
    BmpInfo info = ReadBmpInfo(head, infoSize);
    if (std::optional<QString> why = WhyNotPixels(info)) return {std::nullopt, *why};
    const int depth = info.geometry.bitCount;
    const qint64 paletteEntries =
        depth <= 8 && info.coloursUsed == 0 ? MostColours(depth) : info.coloursUsed;
    info.geometry.headersEnd = bmp::kFileHeaderBytes + infoSize + info.masksBytes +
                               paletteEntries * info.paletteEntryBytes;
    if (std::optional<QString> why = WhyNotWithinFile(info.geometry, fileSize)) {
        return {std::nullopt, *why};
    }
    return {info.geometry, QString()};
}

// Decodes into an image filled with the given byte first, so that no pixel holds memory the
// decoder left alone; two such decodes tell whether every pixel was decoded.
QImage DecodeOver(QIODevice& device, QSize size, int fill, QString& failure) {
    QImageReader reader(&device, "bmp");
    // The format is known: left to guess as well, Qt would load every image plugin to ask it.
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kMaxPictureBytes / (1024 * 1024));
    if (!reader.canRead()) {
        failure = kNotABitmap;
        return {};
    }
    // The reader's size has a negative height for rows from the top; the headers' is the real.
    QImage image(size, reader.imageFormat());
    if (image.isNull()) {
        failure = kOutOfMemory;
        return {};
    }
    image.fill(fill);
    if (!reader.read(&image)) {
        failure = reader.error() == QImageReader::UnsupportedFormatError
                      ? kNotABitmap
                      : Damaged("its pixel data cannot be decoded");
        return {};
    }
    return image;
}

bool SamePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    const qsizetype rowBytes = (static_cast<qsizetype>(a.width()) * a.depth() + 7) / 8;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(rowBytes))) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// Opens a file to read a picture from, or says why it cannot be one: only a regular file that
// is not empty is ever read, so that a FIFO or a device never holds up the program.
std::optional<LoadedPicture> OpenPictureFile(const QString& path, QFile& file) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return Failure(path, QStringLiteral("the file does not exist or cannot be opened."));
    }
    if (!info.isFile()) return Failure(path, QStringLiteral("it is not a regular file."));
    if (info.size() == 0) return Failure(path, QStringLiteral("the file is empty."));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Failure(path,
                       QStringLiteral("the file cannot be opened: %1.").arg(file.errorString()));
    }
    return std::nullopt;
}

bool IsPng(const QByteArray& bytes) { return bytes.startsWith("\x89PNG\r\n\x1a\n"); }

// The picture format of a file's content. Qt's own detection loads every image plugin to ask
// it first, which costs more than decoding an icon, and takes anything that begins with the
// zeros of an icon's header (an uncompressed TGA, say) for one; so the formats with a
// signature are told by it, and the icon's directory must hold an image.
QByteArray PictureFormat(const QByteArray& bytes) {
    if (bytes.startsWith("BM")) return QByteArrayLiteral("bmp");
    if (IsPng(bytes)) return QByteArrayLiteral("png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return QByteArrayLiteral("gif");
    if (bytes.startsWith("\xff\xd8\xff")) return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("icns")) return QByteArrayLiteral("icns");
    if (IsGzip(bytes)) return QByteArrayLiteral("svgz");
    if (LooksLikeIco(AsBytes(bytes))) return QByteArrayLiteral("ico");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    return format == "ico" || format == "cur" ? QByteArray() : format;
}

StructureCheck CheckStructure(const QByteArray& format, PictureBytes bytes) {
    if (format == "png") return CheckPngStructure(bytes);
    if (format == "gif") return CheckGifStructure(bytes);
    if (format == "jpeg") return CheckJpegStructure(bytes);
    if (format == "ico") return CheckIcoStructure(bytes);
    if (format == "icns") return CheckIcnsStructure(bytes);
    return {};
}

// Drawings hold pictures as data: URIs, which may be drawings again; this many levels is far
// more than any drawing needs.
constexpr int kMaxNesting = 4;

bool IsVectorFormat(const QByteArray& format) { return format == "svg" || format == "svgz"; }

// As the slot keeps a picture: RGB32, or ARGB32 when some pixel is not opaque.
LoadedPicture SlotReady(const QImage& image, const QString& name) {
    if (image.hasAlphaChannel()) {
        QImage withAlpha = image.convertToFormat(QImage::Format_ARGB32);
        if (withAlpha.isNull()) return Failure(name, kOutOfMemory);
        if (AnyAlphaBelow(withAlpha, 255)) return Taken(std::move(withAlpha), true);
    }
    QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    if (opaque.isNull()) return Failure(name, kOutOfMemory);
    return Taken(std::move(opaque), false);
}

LoadedPicture LoadNested(const QByteArray& bytes, const QString& name, QSize vectorSize,
                         int nesting);

// A drawing's own checks, then those of every picture it holds: each must load as a file
// would. Gives the XML to render, or why the drawing is refused.
std::optional<LoadedPicture> CheckDrawing(const QByteArray& bytes, const QString& name,
                                          QSize vectorSize, int nesting, QByteArray& xml) {
    SvgDocument document = ReadSvgDocument(bytes);
    if (!document.problem.isEmpty()) return Failure(name, document.problem);
    if (!document.embedded.empty() && nesting >= kMaxNesting) {
        return Failure(
            name, QStringLiteral("it holds pictures nested more than %1 deep.").arg(kMaxNesting));
    }
    for (const QByteArray& embedded : document.embedded) {
        const LoadedPicture inner = LoadNested(embedded, name, vectorSize, nesting + 1);
        if (inner.image.isNull()) {
            return Failure(name, QStringLiteral("a picture inside it is refused: ") + inner.reason);
        }
    }
    xml = std::move(document.xml);
    return std::nullopt;
}

// Decodes a picture whose structure was checked, from the device; messages holds what the
// decoders said meanwhile.
LoadedPicture Decoded(QIODevice& device, QByteArray format, const QString& name, QSize vectorSize,
                      const DecoderMessages& messages) {
    const bool vector = IsVectorFormat(format);
    if (vector) format = QByteArrayLiteral("svg");  // inflated already
    if (format == "tiff") CollectTiffMessages();
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kMaxPictureBytes / (1024 * 1024));
    const QSize size = reader.size();
    if (vector) {
        if (size.isEmpty()) return Failure(name, kNoDrawing);
        // Drawn from its vector data at the size it is wanted, not at a size of its own.
        reader.setScaledSize(size.scaled(vectorSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    } else if (size.isValid() && !WithinSideLimit(size)) {
        return Failure(name, TooLarge(size.width(), size.height()));
    }
    QImage image;
    const bool read = reader.read(&image);
    if (const std::optional<QString> damage = messages.Damage()) {
        return Failure(
            name,
            QStringLiteral("the picture is damaged or incomplete (%1).").arg(damage->trimmed()));
    }
    if (!read) {
        return Failure(name, QString("it cannot be decoded as %1: %2.")
                                 .arg(QString::fromLatin1(format.toUpper()), reader.errorString()));
    }
    if (image.isNull()) return Failure(name, vector ? kNoDrawing : kOutOfMemory);
    if (!WithinSideLimit(image.size())) {
        return Failure(name, TooLarge(image.width(), image.height()));
    }
    return SlotReady(image, name);
}

// A picture's checks before it is decoded: its format, its structure and its sides; for a
// drawing, those of every picture it holds as well. Gives the format, or why it is refused.
struct Checked {
    QByteArray format;
    QByteArray drawing;  // a drawing's XML, which is decoded in place of its bytes
    std::optional<LoadedPicture> refused;
};

Checked CheckPicture(const QByteArray& bytes, QByteArray format, const QString& name,
                     QSize vectorSize, int nesting) {
    const StructureCheck structure = CheckStructure(format, AsBytes(bytes));
    if (!structure.sound()) {
        return {{}, {}, Failure(name, QString::fromStdString(structure.problem))};
    }
    if (!WithinSideLimit(structure.width, structure.height)) {
        return {{}, {}, Failure(name, TooLarge(structure.width, structure.height))};
    }
    QByteArray drawing;
    if (IsVectorFormat(format)) {
        if (auto refused = CheckDrawing(bytes, name, vectorSize, nesting, drawing)) {
            return {{}, {}, std::move(refused)};
        }
    }
    return {std::move(format), std::move(drawing), std::nullopt};
}

LoadedPicture LoadNested(const QByteArray& bytes, const QString& name, QSize vectorSize,
                         int nesting) {
    // Whatever the decoders say stays off the terminal; what means damage refuses the picture.
    const DecoderMessages messages;
    QByteArray format = PictureFormat(bytes);
    if (format.isEmpty()) return Failure(name, kNotAPicture);
    // Bitmaps keep their own checks, and their alpha, if any, is ignored.
    if (format == "bmp") {
        QBuffer bitmap;
        bitmap.setData(bytes);
        bitmap.open(QIODevice::ReadOnly);
        return LoadBitmap(bitmap, name);
    }
    const Checked checked = CheckPicture(bytes, std::move(format), name, vectorSize, nesting);
    if (checked.refused) return *checked.refused;
    QBuffer buffer;
    buffer.setData(IsVectorFormat(checked.format) ? checked.drawing : bytes);
    buffer.open(QIODevice::ReadOnly);
    return Decoded(buffer, checked.format, name, vectorSize, messages);
}

// A file read again for its decoder, which sees no more than the bytes that were checked and
// must be given the same bytes: their length and checksum are compared once it is done.
class CheckedFile final : public QIODevice {
public:
    CheckedFile(QFile& file, qint64 length, std::uint32_t checksum)
        : file_(file), length_(length), checksum_(checksum) {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }

    // Reads what the decoder left, then tells whether every byte was the one checked.
    bool SameAsChecked() {
        std::array<char, 16 * 1024> rest{};
        while (delivered_ < length_) {
            if (readData(rest.data(), rest.size()) <= 0) return false;
        }
        return checksum_ == running_;
    }

protected:
    qint64 readData(char* data, qint64 most) override {
        if (delivered_ == length_) return -1;  // the end of what was checked
        const qint64 got = file_.read(data, std::min(most, length_ - delivered_));
        if (got <= 0) return -1;  // the file is shorter than it was
        running_ = libdeflate_crc32(running_, data, static_cast<std::size_t>(got));
        delivered_ += got;
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile& file_;
    qint64 length_;
    std::uint32_t checksum_;
    std::uint32_t running_ = 0;
    qint64 delivered_ = 0;
};

// A PNG is decoded from its file, read again once its bytes are checked, rather than from
// those bytes, so that a large one never holds its file and its pixels at once.
LoadedPicture LoadPngFile(QByteArray bytes, QFile& file, const QString& path) {
    const DecoderMessages messages;
    const Checked checked = CheckPicture(bytes, QByteArrayLiteral("png"), path, {}, 0);
    if (checked.refused) return *checked.refused;
    const qint64 length = bytes.size();
    const std::uint32_t checksum =
        libdeflate_crc32(0, bytes.constData(), static_cast<std::size_t>(length));
    bytes = QByteArray();
    if (!file.seek(0)) return Failure(path, QStringLiteral("the file could not be read."));
    CheckedFile again(file, length, checksum);
    LoadedPicture loaded = Decoded(again, checked.format, path, {}, messages);
    if (!again.SameAsChecked()) {
        return Failure(path, QStringLiteral("the file changed while it was read."));
    }
    return loaded;
}

}  // namespace

LoadedPicture LoadPictureBytes(const QByteArray& bytes, const QString& name, QSize vectorSize) {
    return LoadNested(bytes, name, vectorSize, 0);
}

LoadedPicture LoadPictureFile(const QString& path, QSize vectorSize) {
    QFile file;
    if (std::optional<LoadedPicture> refused = OpenPictureFile(path, file)) return *refused;
    // A bitmap reads no more of its file than its pixels can take.
    if (file.peek(2) == "BM") return LoadBitmap(file, path);
    if (file.size() > kMaxPictureFileBytes) {
        return Failure(path, QStringLiteral("at %1 MB the file is larger than any picture "
                                            "Sigilwork takes (%2 MB).")
                                 .arg(file.size() / (1024 * 1024))
                                 .arg(kMaxPictureFileBytes / (1024 * 1024)));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != file.size()) {
        return Failure(path, QStringLiteral("the file could not be read."));
    }
    if (IsPng(bytes)) return LoadPngFile(std::move(bytes), file, path);
    return LoadPictureBytes(bytes, path, vectorSize);
}

qint64 DecodedBytesEstimate(const QString& path) {
    constexpr qint64 kLeast = 64 * 1024;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return kLeast;
    const QByteArray head = file.peek(bmp::kHeadBytes);
    qint64 width = kMaxPictureSide, height = kMaxPictureSide;
    if (head.startsWith("BM")) {
        const GeometryOrReason read = ReadBmpGeometry(head, file.size());
        if (!read.geometry) return kLeast;  // refused before anything is decoded
        width = read.geometry->width, height = read.geometry->height;
    } else if (head.startsWith("\x89PNG\r\n\x1a\n") && head.size() >= 24) {
        // The sides in IHDR, which comes first.
        width = LoadBE32(AsBytes(head), 16), height = LoadBE32(AsBytes(head), 20);
    }
    return std::clamp(
        4 * std::min<qint64>(width, kMaxPictureSide) * std::min<qint64>(height, kMaxPictureSide),
        kLeast, qint64{kMaxPictureBytes});
}

LoadedPicture LoadBitmap(QIODevice& device, const QString& name) {
    const qint64 size = device.size();
    const GeometryOrReason read = ReadBmpGeometry(device.peek(bmp::kHeadBytes), size);
    if (!read.geometry) return Failure(name, read.reason);
    const QSize pixels(static_cast<int>(read.geometry->width),
                       static_cast<int>(read.geometry->height));
    QString failure;
    QImage dark;
    if (read.geometry->uncompressed()) {
        // Uncompressed data of the full length, which the headers' check found, covers every
        // pixel: decoded once, straight from the device, with no copy of the file in memory.
        dark = DecodeOver(device, pixels, 0x00, failure);
        if (dark.isNull()) return Failure(name, failure);
    } else {
        // Compressed data may leave pixels alone, which a second decode over another
        // background shows; both read a copy of no more than the largest bitmap within the
        // pixel limit, since anything after that is never pixel data.
        const qint64 wanted = std::min<qint64>(size, read.geometry->headersEnd + kMaxPictureBytes);
        QByteArray bytes = device.read(wanted);
        if (bytes.size() != wanted) {
            return Failure(name, QStringLiteral("the file could not be read."));
        }
        QBuffer copy(&bytes);
        copy.open(QIODevice::ReadOnly);
        dark = DecodeOver(copy, pixels, 0x00, failure);
        if (dark.isNull()) return Failure(name, failure);
        copy.seek(0);
        const QImage light = DecodeOver(copy, pixels, 0xFF, failure);
        if (light.isNull()) return Failure(name, failure);
        if (!SamePixels(dark, light)) {
            return Failure(name, Damaged("not all of its pixels can be decoded"));
        }
    }
    QImage image = dark.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return Failure(name, kOutOfMemory);
    return Taken(std::move(image), false);
}

LoadedPicture PictureFromImage(const QImage& image, const QString& name) {
    if (image.isNull()) return Refused(name, QStringLiteral("it holds no picture."));
    if (!WithinSideLimit(image.size())) {
        return Refused(name, TooLarge(image.width(), image.height()));
    }
    LoadedPicture taken = SlotReady(image, name);
    if (taken.image.isNull()) return Refused(name, kOutOfMemory);
    return taken;
}

bool AnyAlphaBelow(const QImage& image, int alpha) {
    if (!image.hasAlphaChannel()) return false;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    return AnyAlphaBelow(ReadPixels(pixels), alpha);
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

QImage PackPicture(const DecodedBitmap& bitmap, std::optional<std::uint16_t> seeThrough) {
    QImage image(bitmap.width, bitmap.height,
                 seeThrough ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!image.isNull()) BitmapPixels(bitmap, WritePixels(image), seeThrough);
    return image;
}

QImage WhitePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

namespace {

// Asked once: each asking reads every image plugin's metadata again.
const QList<QByteArray>& PictureSuffixes() {
    static const QList<QByteArray> suffixes = QImageReader::supportedImageFormats();
    return suffixes;
}

}  // namespace

QStringList PictureNamePatterns() {
    QStringList patterns;
    for (const QByteArray& format : PictureSuffixes()) {
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    }
    return patterns;
}

bool HasPictureName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return !suffix.isEmpty() && PictureSuffixes().contains(suffix.toLatin1());
}

namespace {

// Qt's digits and case folding, for the order of generator/Natural_order.h.
struct QtChars {
    bool IsDigit(char16_t unit) const { return QChar(unit).isDigit(); }
    char16_t Folded(char16_t unit) const { return QChar(unit).toCaseFolded().unicode(); }
};

std::u16string_view Units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

bool NaturallyBefore(const QString& a, const QString& b) {
    return sigil::NaturallyBefore(Units(a), Units(b), QtChars{});
}

}  // namespace

QStringList SortedByFileName(QStringList paths) {
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return NaturallyBefore(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });
    return paths;
}

}  // namespace sigil
