#include "Pictures.h"

#include <libdeflate.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "Artwork.h"
#include "BmpFile.h"
#include "Bmpresource.h"
#include "ByteOrder.h"
#include "DecoderMessages.h"
#include "Flattening.h"
#include "Natural_order.h"
#include "PictureChecks.h"
#include "PictureTexts.h"
#include "PlatformMessages.h"
#include "SvgDocument.h"

namespace sigil {

namespace {

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

LoadedPicture Failure(const QString& path, const QString& reason) {
    return {QImage(),
            FromStd(text::PictureLoadFailure(QFileInfo(path).fileName().toStdString(),
                                             reason.toStdString())),
            false, reason};
}

// A picture that does not come from a file.
LoadedPicture Refused(const QString& name, const QString& reason) {
    return {QImage(), "Cannot take " + name + ": " + reason, false, reason};
}

LoadedPicture Taken(QImage image, bool hasAlpha) { return {std::move(image), {}, hasAlpha, {}}; }

const QString kNotABitmap = FromStd(text::kNotABitmap);
const QString kOutOfMemory = FromStd(text::kOutOfMemory);
const QString kNoDrawing = FromStd(text::kNoDrawing);
const QString kNotAPicture = FromStd(text::kNotAPicture);

bool WithinSideLimit(QSize size) { return sigil::WithinSideLimit(size.width(), size.height()); }

QString TooLarge(qint64 width, qint64 height) { return FromStd(text::TooLarge(width, height)); }

QString Damaged(const char* detail) { return FromStd(text::BitmapDamaged(detail)); }

PictureBytes AsBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// Not filled before it is decoded into.
constexpr int kNoFill = -1;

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
    if (fill != kNoFill) image.fill(fill);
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
    if (info.size() == 0) return Failure(path, FromStd(text::kFileEmpty));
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
QByteArray SignedFormat(const QByteArray& bytes) {
    if (bytes.startsWith("BM")) return QByteArrayLiteral("bmp");
    if (IsPng(bytes)) return QByteArrayLiteral("png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return QByteArrayLiteral("gif");
    if (bytes.startsWith("\xff\xd8\xff")) return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("icns")) return QByteArrayLiteral("icns");
    if (IsGzip(bytes)) return QByteArrayLiteral("svgz");
    if (LooksLikeIco(AsBytes(bytes))) return QByteArrayLiteral("ico");
    return {};
}

QByteArray PictureFormat(const QByteArray& bytes) {
    if (QByteArray format = SignedFormat(bytes); !format.isEmpty()) return format;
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

constexpr int kMaxNesting = kMaxSvgNesting;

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
    // Qt ends the process when text is drawn with no fonts to be had.
    if (document.holdsText && !FontsAvailable()) {
        return Failure(name, QStringLiteral("it holds text, and no fonts are at hand to draw it."));
    }
    if (!document.embedded.empty() && nesting >= kMaxNesting) {
        return Failure(name, FromStd(text::NestedTooDeep()));
    }
    for (const QByteArray& embedded : document.embedded) {
        const LoadedPicture inner = LoadNested(embedded, name, vectorSize, nesting + 1);
        if (inner.image.isNull()) {
            return Failure(name, FromStd(text::PictureInsideRefused(inner.reason.toStdString())));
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
    if (!sigil::WithinSideLimit(structure.width, structure.height)) {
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
    if (!file.seek(0)) return Failure(path, FromStd(text::kCouldNotRead));
    CheckedFile again(file, length, checksum);
    LoadedPicture loaded = Decoded(again, checked.format, path, {}, messages);
    if (!again.SameAsChecked()) {
        return Failure(path, QStringLiteral("the file changed while it was read."));
    }
    return loaded;
}

// Mirrors the checks of LoadNested: a drawing is only drawn once it is sound.
bool NeedsFonts(const QByteArray& bytes, int nesting) {
    const QByteArray format = SignedFormat(bytes);
    if (!format.isEmpty() && !IsVectorFormat(format)) return false;
    const SvgDocument document = ReadSvgDocument(bytes);
    if (!document.problem.isEmpty()) return false;
    if (document.holdsText) return true;
    if (nesting >= kMaxNesting) return false;
    return std::any_of(document.embedded.begin(), document.embedded.end(),
                       [&](const QByteArray& inner) { return NeedsFonts(inner, nesting + 1); });
}

}  // namespace

bool FontsAvailable() {
    return qobject_cast<const QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool PictureNeedsFonts(const QString& path) {
    QFile file;
    if (OpenPictureFile(path, file) || file.size() > kMaxPictureFileBytes) return false;
    if (const QByteArray head = file.peek(8); head.startsWith("BM") || IsPng(head)) return false;
    return NeedsFonts(file.readAll(), 0);
}

LoadedPicture LoadPictureBytes(const QByteArray& bytes, const QString& name, QSize vectorSize) {
    return LoadNested(bytes, name, vectorSize, 0);
}

LoadedPicture LoadPictureFile(const QString& path, QSize vectorSize) {
    QFile file;
    if (std::optional<LoadedPicture> refused = OpenPictureFile(path, file)) return *refused;
    // A bitmap reads no more of its file than its pixels can take.
    if (file.peek(2) == "BM") return LoadBitmap(file, path);
    if (file.size() > kMaxPictureFileBytes) {
        return Failure(path, FromStd(text::FileTooLarge(file.size())));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != file.size()) {
        return Failure(path, FromStd(text::kCouldNotRead));
    }
    if (IsPng(bytes)) return LoadPngFile(std::move(bytes), file, path);
    return LoadPictureBytes(bytes, path, vectorSize);
}

qint64 DecodedBytesEstimate(const QString& path) {
    constexpr qint64 kLeast = 64 * 1024;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return kLeast;
    const QByteArray head = file.peek(static_cast<qint64>(kBmpHeadBytes));
    qint64 width = kMaxPictureSide, height = kMaxPictureSide;
    if (head.startsWith("BM")) {
        const BmpHeaders read = ReadBmpGeometry(AsBytes(head), file.size());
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
    const QByteArray head = device.peek(static_cast<qint64>(kBmpHeadBytes));
    const BmpHeaders read = ReadBmpGeometry(AsBytes(head), size);
    if (!read.geometry) return Failure(name, FromStd(read.reason));
    const QSize pixels(static_cast<int>(read.geometry->width),
                       static_cast<int>(read.geometry->height));
    QString failure;
    QImage dark;
    if (read.geometry->uncompressed()) {
        // Uncompressed data of the full length, which the headers' check found, covers every
        // pixel: decoded once, straight from the device, with no copy of the file in memory.
        // Qt's decoder writes each row it reads and stops at the first it cannot, so having
        // read to the data's end tells that every pixel was written, without filling the image
        // first (16 MB at the side limit).
        dark = DecodeOver(device, pixels, kNoFill, failure);
        if (dark.isNull()) return Failure(name, failure);
        if (device.pos() < read.geometry->pixelOffset + read.geometry->PixelBytesNeeded()) {
            return Failure(name, Damaged("not all of its pixels can be decoded"));
        }
    } else {
        // Compressed data may leave pixels alone, which a second decode over another
        // background shows; both read a copy of no more than the largest bitmap within the
        // pixel limit, since anything after that is never pixel data.
        const qint64 wanted = std::min<qint64>(size, read.geometry->headersEnd + kMaxPictureBytes);
        QByteArray bytes = device.read(wanted);
        if (bytes.size() != wanted) {
            return Failure(name, FromStd(text::kCouldNotRead));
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
