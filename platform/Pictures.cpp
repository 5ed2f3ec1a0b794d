#include "Pictures.h"

#include <libdeflate.h>
#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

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
#include "PngFile.h"
#include "SvgDocument.h"

namespace sigil {

namespace {

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Names the file as it was given: its base name alone may be another file's ("zero" for
// /dev/zero) or tell nothing of where it is.
LoadedPicture Failure(const QString& path, const QString& reason) {
    return {QImage(), FromStd(text::PictureLoadFailure(path.toStdString(), reason.toStdString())),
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

bool IsPng(const QByteArray& bytes) {
    return bytes.startsWith(QByteArrayView(kPngSignature.data(), std::ssize(kPngSignature)));
}

bool Holds(const QByteArray& head, const char* text) { return head.contains(text); }

// The picture format of a file's content, of those Sigilwork reads (PictureTexts.h lists them);
// empty for any other. Told by signatures, as the page tells them: Qt's own detection loads
// every image plugin to ask it, which costs more than decoding an icon, takes anything that
// begins with the zeros of an icon's header (an uncompressed TGA, say) for one, and would let
// formats through that are not on the list.
QByteArray PictureFormat(const QByteArray& bytes) {
    if (bytes.startsWith("BM")) return QByteArrayLiteral("bmp");
    if (IsPng(bytes)) return QByteArrayLiteral("png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return QByteArrayLiteral("gif");
    if (bytes.startsWith("\xff\xd8\xff")) return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("icns")) return QByteArrayLiteral("icns");
    if (IsGzip(bytes)) return QByteArrayLiteral("svgz");
    if (LooksLikeIco(AsBytes(bytes))) return QByteArrayLiteral("ico");
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return QByteArrayLiteral("webp");
    if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4))) {
        return QByteArrayLiteral("tiff");
    }
    if (bytes.size() > 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
        QByteArrayView(" \t\r\n#").contains(bytes[2])) {
        // Qt's reader of each kind: bitmaps, grey maps, pixmaps.
        return "p" + QByteArray(1, "bgp"[(bytes[1] - '1') % 3]) + "m";
    }
    if (bytes.startsWith("/* XPM")) return QByteArrayLiteral("xpm");
    const QByteArray head = bytes.left(64);
    if (Holds(head, "<?xml") || Holds(head, "<svg") || Holds(head, "<!--") ||
        Holds(head, "<!DOCTYPE svg")) {
        return QByteArrayLiteral("svg");
    }
    return {};
}

StructureCheck CheckStructure(const QByteArray& format, PictureBytes bytes) {
    if (format == "png") return CheckPngStructure(bytes);
    if (format == "gif") return CheckGifStructure(bytes);
    if (format == "jpeg") return CheckJpegStructure(bytes);
    if (format == "ico") return CheckIcoStructure(bytes);
    if (format == "icns") return CheckIcnsStructure(bytes);
    if (format == "webp") return CheckWebpStructure(bytes);
    if (format == "tiff") return CheckTiffStructure(bytes);
    if (format == "pbm" || format == "pgm" || format == "ppm") return CheckPnmStructure(bytes);
    if (format == "xpm") return CheckXpmStructure(bytes);
    return {};
}

constexpr int kMaxNesting = kMaxSvgNesting;

bool IsVectorFormat(const QByteArray& format) { return format == "svg" || format == "svgz"; }

// As the slot keeps a picture: RGB32, or ARGB32 when some pixel is not opaque. A picture of
// ARGB32 whose pixels are all opaque is taken as RGB32 in place, with no copy, when it is the
// only holder of its pixels.
LoadedPicture SlotReady(QImage image, const QString& name) {
    if (image.hasAlphaChannel()) {
        QImage withAlpha = image.convertToFormat(QImage::Format_ARGB32);
        image = QImage();
        if (withAlpha.isNull()) return Failure(name, kOutOfMemory);
        if (AnyAlphaBelow(withAlpha, 255)) return Taken(std::move(withAlpha), true);
        withAlpha.reinterpretAsFormat(QImage::Format_RGB32);
        return Taken(std::move(withAlpha), false);
    }
    QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    if (opaque.isNull()) return Failure(name, kOutOfMemory);
    return Taken(std::move(opaque), false);
}

LoadedPicture LoadNested(const QByteArray& bytes, const QString& name, QSize vectorSize,
                         int nesting);
LoadedPicture DecodedPng(QByteArray bytes, const QString& name);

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
    return SlotReady(std::move(image), name);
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

// Of an animated WebP only the first frame is ever shown: it alone is decoded, as a still
// picture, and put in its place on a see-through canvas. Qt's decoder of the animation would
// keep the canvas and a frame besides. Nothing for a still picture.
std::optional<LoadedPicture> FirstFrameOnly(const QByteArray& bytes, const QString& name,
                                            const DecoderMessages& messages) {
    const WebpFrame frame = FirstWebpFrame(AsBytes(bytes));
    if (frame.still.empty()) return std::nullopt;
    QBuffer still;
    still.setData(reinterpret_cast<const char*>(frame.still.data()),
                  static_cast<qsizetype>(frame.still.size()));
    still.open(QIODevice::ReadOnly);
    LoadedPicture loaded = Decoded(still, QByteArrayLiteral("webp"), name, {}, messages);
    const StructureCheck canvas = CheckWebpStructure(AsBytes(bytes));
    const QSize sides(static_cast<int>(canvas.width), static_cast<int>(canvas.height));
    if (loaded.image.isNull() || (frame.x == 0 && frame.y == 0 && loaded.image.size() == sides)) {
        return loaded;
    }
    if (frame.x + loaded.image.width() > sides.width() ||
        frame.y + loaded.image.height() > sides.height()) {
        return Failure(name, QStringLiteral("the picture is damaged: its first frame does not "
                                            "fit its canvas."));
    }
    QImage placed(sides, QImage::Format_ARGB32);
    if (placed.isNull()) return Failure(name, kOutOfMemory);
    placed.fill(Qt::transparent);
    const QImage picture = loaded.image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        std::memcpy(placed.scanLine(static_cast<int>(frame.y) + y) + 4 * frame.x,
                    picture.constScanLine(y), 4 * static_cast<std::size_t>(picture.width()));
    }
    return SlotReady(std::move(placed), name);
}

LoadedPicture LoadNested(const QByteArray& bytes, const QString& name, QSize vectorSize,
                         int nesting) {
    // Whatever the decoders say stays off the terminal; what means damage refuses the picture.
    const DecoderMessages messages;
    QByteArray format = PictureFormat(bytes);
    if (format.isEmpty()) return Failure(name, kNotAPicture);
    if (format == "png") return DecodedPng(bytes, name);
    // Bitmaps keep their own checks, and their alpha, if any, is ignored.
    if (format == "bmp") {
        QBuffer bitmap;
        bitmap.setData(bytes);
        bitmap.open(QIODevice::ReadOnly);
        return LoadBitmap(bitmap, name);
    }
    const Checked checked = CheckPicture(bytes, std::move(format), name, vectorSize, nesting);
    if (checked.refused) return *checked.refused;
    if (checked.format == "webp") {
        if (std::optional<LoadedPicture> first = FirstFrameOnly(bytes, name, messages)) {
            return *first;
        }
    }
    // The first image of an icon is the one taken; one kept as a PNG is decoded as a PNG file
    // is, not by libpng through Qt's icon reader, as the page decodes it.
    if (checked.format == "ico") {
        const PictureBytes file = AsBytes(bytes);
        const std::uint32_t size = LoadLE32(file, 6 + 8), offset = LoadLE32(file, 6 + 12);
        const QByteArray image = bytes.mid(offset, size);
        if (IsPng(image)) return DecodedPng(image, name);
    }
    // So is the icon Qt's reader of containers would take, when it is a PNG: the reader names
    // it, the core finds its data.
    if (checked.format == "icns") {
        QBuffer container;
        container.setData(bytes);
        container.open(QIODevice::ReadOnly);
        QImageReader reader(&container, "icns");
        reader.setAutoDetectImageFormat(false);
        const QByteArray type = reader.subType();
        const PictureBytes entry = IcnsEntryData(AsBytes(bytes), type.toStdString());
        // The reader takes an entry for a PNG by its signature and IHDR's length.
        const QByteArray data(reinterpret_cast<const char*>(entry.data()),
                              static_cast<qsizetype>(entry.size()));
        if (data.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n\0\0\0\r", 12))) {
            return DecodedPng(data, name);
        }
    }
    QBuffer buffer;
    buffer.setData(IsVectorFormat(checked.format) ? checked.drawing : bytes);
    buffer.open(QIODevice::ReadOnly);
    return Decoded(buffer, checked.format, name, vectorSize, messages);
}

// Rows of at most this many bytes (those of a 724 x 724 picture of RGBA) are inflated whole by
// libdeflate, which takes about half zlib's time; the rows of larger pictures are not held
// besides the picture.
constexpr std::size_t kWholeRowsBytes = 2 * 1024 * 1024;

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

// The filtered rows inflated at once, when that gives what zlib gives a row at a time: the zlib
// header of a 32 KiB window and no dictionary (zlib refuses distances past a smaller window,
// which libdeflate takes), and a stream that ends, sound, within the rows' bytes or at their
// end. Nothing, for zlib to tell, when damage, data past the rows or anything else is met.
std::optional<std::vector<std::uint8_t>> InflatedWhole(const PngLayout& layout) {
    const std::vector<std::uint8_t>& data = layout.imageData;
    if (layout.rowBytes > kWholeRowsBytes || data.size() < 2 || data[0] != 0x78 ||
        (data[0] * 256 + data[1]) % 31 != 0 || (data[1] & 0x20) != 0) {
        return std::nullopt;
    }
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) return std::nullopt;
    // Never inflated past the rows: libdeflate stops where the buffer ends. zlib's checksum of
    // the rows, after them, is not read, as zlib does not read it a row at a time.
    std::vector<std::uint8_t> rows(layout.rowBytes);
    std::size_t written = 0;
    if (libdeflate_deflate_decompress_ex(decompressor.get(), data.data() + 2, data.size() - 2,
                                         rows.data(), rows.size(), nullptr,
                                         &written) != LIBDEFLATE_SUCCESS) {
        return std::nullopt;
    }
    rows.resize(written);
    return rows;
}

// A PNG is decoded by the pixel library's decoder, as the page decodes it, so that both give
// the same pixels by construction. Its image data is inflated no further than its last row
// (libpng inflates whatever follows): an icon's at once, a larger picture's a row at a time,
// each row going into the picture as it comes, so that no more than two rows are held besides
// it. zlib rather than libdeflate for that, which inflates whole streams only: what comes out
// before damage counts, as in the page.
LoadedPicture DecodedPng(QByteArray bytes, const QString& name) {
    PngLayout layout = ReadPngLayout(AsBytes(bytes));
    if (!layout.sound()) return Failure(name, FromStd(layout.reason));
    bytes = QByteArray();  // the image data is all that is needed now
    QImage image(static_cast<int>(layout.width), static_cast<int>(layout.height),
                 QImage::Format_ARGB32);
    if (image.isNull()) return Failure(name, kOutOfMemory);
    const std::span<Rgba> pixels(reinterpret_cast<Rgba*>(image.bits()),
                                 static_cast<std::size_t>(image.sizeInBytes()) / 4);
    std::string refused;
    if (const std::optional<std::vector<std::uint8_t>> rows = InflatedWhole(layout)) {
        std::size_t at = 0;
        const auto next = [&](std::span<std::uint8_t> row) {
            if (rows->size() - at < row.size()) return false;
            std::memcpy(row.data(), rows->data() + at, row.size());
            at += row.size();
            return true;
        };
        refused = DecodePngRows(layout, next, pixels);
    } else {
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK) return Failure(name, kOutOfMemory);
        // Within 32 bits: the file is within kMaxPictureFileBytes.
        stream.next_in = layout.imageData.data();
        stream.avail_in = static_cast<uInt>(layout.imageData.size());
        const auto next = [&stream](std::span<std::uint8_t> row) {
            stream.next_out = row.data();
            stream.avail_out = static_cast<uInt>(row.size());
            while (stream.avail_out > 0 && inflate(&stream, Z_SYNC_FLUSH) == Z_OK) {
            }
            return stream.avail_out == 0;
        };
        refused = DecodePngRows(layout, next, pixels);
        inflateEnd(&stream);
    }
    if (!refused.empty()) return Failure(name, FromStd(refused));
    if (AnyAlphaBelow(image, 255)) return Taken(std::move(image), true);
    image.reinterpretAsFormat(QImage::Format_RGB32);  // opaque: the same words, no copy
    return Taken(std::move(image), false);
}

// Mirrors the checks of LoadNested: a drawing is only drawn once it is sound.
FontNeed NeedsFonts(const QByteArray& bytes, int nesting) {
    const QByteArray format = PictureFormat(bytes);
    if (!format.isEmpty() && !IsVectorFormat(format)) return FontNeed::None;
    const SvgDocument document = ReadSvgDocument(bytes);
    if (!document.problem.isEmpty()) return FontNeed::Refused;
    if (document.holdsText) return FontNeed::Fonts;
    if (nesting >= kMaxNesting) return FontNeed::None;
    // A drawing inside that is refused refuses the one that holds it.
    for (const QByteArray& inner : document.embedded) {
        if (const FontNeed need = NeedsFonts(inner, nesting + 1); need != FontNeed::None) {
            return need;
        }
    }
    return FontNeed::None;
}

}  // namespace

bool FontsAvailable() {
    return qobject_cast<const QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

PictureFile OpenPicture(const QString& path) {
    PictureFile picture;
    picture.path = path;
    auto file = std::make_unique<QFile>();
    picture.refused = OpenPictureFile(path, *file);
    if (!picture.refused) picture.file = std::move(file);
    return picture;
}

FontNeed PictureNeedsFonts(PictureFile& picture) {
    if (!picture.file || picture.file->size() > kMaxPictureFileBytes) return FontNeed::None;
    QFile& file = *picture.file;
    if (const QByteArray head = file.peek(8); head.startsWith("BM") || IsPng(head)) {
        return FontNeed::None;
    }
    const FontNeed need = NeedsFonts(file.readAll(), 0);
    file.seek(0);
    return need;
}

FontNeed PictureNeedsFonts(const QString& path) {
    PictureFile picture = OpenPicture(path);
    return PictureNeedsFonts(picture);
}

LoadedPicture LoadPictureBytes(const QByteArray& bytes, const QString& name, QSize vectorSize) {
    return LoadNested(bytes, name, vectorSize, 0);
}

LoadedPicture LoadPictureFile(PictureFile& picture, QSize vectorSize) {
    if (!picture.file) {
        return picture.refused ? *picture.refused : Failure(picture.path, kNotAPicture);
    }
    QFile& file = *picture.file;
    const QString& path = picture.path;
    // A bitmap reads no more of its file than its pixels can take.
    if (file.peek(2) == "BM") return LoadBitmap(file, path);
    if (file.size() > kMaxPictureFileBytes) {
        return Failure(path, FromStd(text::FileTooLarge(file.size())));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != file.size()) {
        return Failure(path, FromStd(text::kCouldNotRead));
    }
    if (IsPng(bytes)) return DecodedPng(std::move(bytes), path);
    return LoadPictureBytes(bytes, path, vectorSize);
}

LoadedPicture LoadPictureFile(const QString& path, QSize vectorSize) {
    PictureFile picture = OpenPicture(path);
    return LoadPictureFile(picture, vectorSize);
}

qint64 DecodedBytesEstimate(PictureFile& picture) {
    constexpr qint64 kLeast = 64 * 1024;
    if (!picture.file) return kLeast;  // refused before anything is decoded
    QFile& file = *picture.file;
    const QByteArray head = file.peek(static_cast<qint64>(kBmpHeadBytes));
    qint64 width = kMaxPictureSide, height = kMaxPictureSide;
    if (head.startsWith("BM")) {
        const BmpHeaders read = ReadBmpGeometry(AsBytes(head), file.size());
        if (!read.geometry) return kLeast;
        width = read.geometry->width, height = read.geometry->height;
    } else if (IsPng(head) && head.size() >= 24) {
        // The sides in IHDR, which comes first.
        width = LoadBE32(AsBytes(head), 16), height = LoadBE32(AsBytes(head), 20);
    }
    return std::clamp(
        4 * std::min<qint64>(width, kMaxPictureSide) * std::min<qint64>(height, kMaxPictureSide),
        kLeast, qint64{kMaxPictureBytes});
}

qint64 DecodedBytesEstimate(const QString& path) {
    PictureFile picture = OpenPicture(path);
    return DecodedBytesEstimate(picture);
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

// The names pictures of the formats Sigilwork reads go by (a name only guides a dialog or a
// folder's listing; the content decides).
constexpr const char* kPictureSuffixes[] = {"bmp",  "dib",  "png", "jpg", "jpeg", "jpe",  "jfif",
                                            "gif",  "webp", "ico", "cur", "svg",  "svgz", "tif",
                                            "tiff", "icns", "pbm", "pgm", "ppm",  "pnm",  "xpm"};

}  // namespace

QStringList PictureNamePatterns() {
    QStringList patterns;
    for (const char* suffix : kPictureSuffixes) {
        patterns << QStringLiteral("*.") + QString::fromLatin1(suffix);
    }
    return patterns;
}

bool HasPictureName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return std::any_of(std::begin(kPictureSuffixes), std::end(kPictureSuffixes),
                       [&](const char* known) { return suffix == QLatin1String(known); });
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
