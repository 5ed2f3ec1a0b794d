// sigilwork-pack extract: a sound pack's pictures as PNG files.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "Bmpresource.h"
#include "Commands.h"
#include "PackTool.h"
#include "Pictures.h"
#include "ToolMessages.h"

namespace sigil {

namespace {

constexpr char kExtractUsage[] =
    "Usage: sigilwork-pack extract [--force] PACK DIR\n"
    "Writes each slot's pictures to DIR as slot01-high.png, slot01-low.png, ...; the\n"
    "transparent colour is transparent where the slot's transparency is on.\n"
    "\n"
    "  --force   replace picture files of those names that DIR holds already\n"
    "  --        ends the options\n"
    "\n"
    "Exit status: 0 when written, 1 when PACK is not a sound pack or DIR cannot be written,\n"
    "2 for bad usage.\n";

QImage ToImage(const DecodedBitmap& bitmap, bool transparent, std::uint16_t transparentValue) {
    QImage image(bitmap.width, bitmap.height, QImage::Format_ARGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < bitmap.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint16_t pixel =
                bitmap.pixels[static_cast<std::size_t>(y * bitmap.width + x)];
            const int alpha = transparent && pixel == transparentValue ? 0 : 255;
            row[x] = ToQRgb(RGB565ToColor(pixel), alpha);
        }
    }
    return image;
}

struct Picture {
    QString path;
    const DecodedBitmap* bitmap;
    const PackSlot* slot;
};

// Why the file may not be written, if it may not: only a regular file is ever replaced, and
// only when told to, so that nothing planted in the folder (a link to a file elsewhere, a FIFO
// or a device) is written through.
std::optional<std::string> RefusalFor(const QString& path, bool force) {
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.exists()) return std::nullopt;
    if (info.isSymLink() || !info.isFile()) {
        return path.toStdString() + " exists and is not a regular file; nothing was written";
    }
    if (!force) return path.toStdString() + " exists; --force replaces it";
    return std::nullopt;
}

// A new file that is complete or absent: created with O_EXCL, which also follows no link, and
// removed again if any of it cannot be written. Gives why it failed, if it did.
std::optional<QString> WriteNewFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file.errorString();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (written && file.error() == QFileDevice::NoError) return std::nullopt;
    const QString reason =
        file.error() == QFileDevice::NoError ? QStringLiteral("short write") : file.errorString();
    file.remove();
    return reason;
}

}  // namespace

int RunExtract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    const QCommandLineOption force(QStringLiteral("force"));
    parser.addOption(force);
    if (const std::optional<int> done = ParseCommand(parser, args, 2, kExtractUsage, out, err)) {
        return *done;
    }
    const std::string path = parser.positionalArguments()[0].toStdString();
    const QString directory = parser.positionalArguments()[1];
    const ReadPack loaded = LoadPack(path, err);
    if (!loaded.contents) return kExitFailed;
    const PackContents& pack = *loaded.contents;
    if (!pack.ok()) {
        Complain(err, text::NotASoundPack(path));
        return kExitFailed;
    }
    const QDir dir(directory);
    if (!dir.mkpath(QStringLiteral("."))) {
        Complain(err, "cannot create directory " + directory.toStdString());
        return kExitFailed;
    }
    std::vector<Picture> pictures;
    for (const PackSlot& slot : pack.iconSlots) {
        for (const auto& [bitmap, resolution] :
             {std::pair{&slot.high, "high"}, {&slot.low, "low"}}) {
            const QString name =
                QString("slot%1-%2.png").arg(slot.number, 2, 10, QChar('0')).arg(resolution);
            pictures.push_back({dir.filePath(name), bitmap, &slot});
        }
    }
    // Every name is checked before anything is written.
    for (const Picture& picture : pictures) {
        if (const auto refusal = RefusalFor(picture.path, parser.isSet(force))) {
            Complain(err, *refusal);
            return kExitFailed;
        }
    }
    for (const Picture& picture : pictures) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        const QImage image =
            ToImage(*picture.bitmap, picture.slot->transparent, picture.slot->transparentValue);
        if (image.isNull() || !image.save(&buffer, "PNG")) {
            Complain(err, "not enough memory for " + picture.path.toStdString());
            return kExitFailed;
        }
        if (QFileInfo(picture.path).isFile()) QFile::remove(picture.path);
        if (const std::optional<QString> failure = WriteNewFile(picture.path, png)) {
            Complain(err, "cannot write " + picture.path.toStdString() + ": " +
                              failure->toStdString() + "; the file was not kept");
            return kExitFailed;
        }
    }
    out << "Wrote " << pictures.size() << " pictures to " << TerminalText(directory.toStdString())
        << "\n";
    return kExitWritten;
}

}  // namespace sigil
