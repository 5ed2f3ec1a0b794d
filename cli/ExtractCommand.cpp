// sigilwork-pack extract: a sound pack's pictures as PNG files.
#include <QDir>
#include <QImage>

#include "Bmpresource.h"
#include "Commands.h"
#include "PackTool.h"
#include "Pictures.h"

namespace sigil {

namespace {

constexpr char kExtractUsage[] =
    "Usage: sigilwork-pack extract PACK DIR\n"
    "Writes each slot's pictures to DIR as slot01-high.png, slot01-low.png, ...; the\n"
    "transparent colour is transparent where the slot's transparency is on.\n"
    "Exit status: 0 when written, 1 when PACK is not a sound pack or DIR cannot be written,\n"
    "2 for bad usage.\n";

QImage ToImage(const DecodedBitmap& bitmap, bool transparent, std::uint16_t transparentValue) {
    QImage image(bitmap.width, bitmap.height, QImage::Format_ARGB32);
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

}  // namespace

int RunExtract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    if (const std::optional<int> done = ParseCommand(parser, args, 2, kExtractUsage, out, err)) {
        return *done;
    }
    const std::string path = parser.positionalArguments()[0].toStdString();
    const QString directory = parser.positionalArguments()[1];
    const std::optional<LoadedPack> loaded = LoadPack(path, err);
    if (!loaded) return kExitFailed;
    const PackContents& pack = loaded->contents;
    if (!pack.ok()) {
        err << "sigilwork-pack: " << path << " is not a sound icon pack; "
            << "sigilwork-pack inspect lists its problems\n";
        return kExitFailed;
    }
    const QDir dir(directory);
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "sigilwork-pack: cannot create directory " << directory.toStdString() << "\n";
        return kExitFailed;
    }
    for (const PackSlot& slot : pack.iconSlots) {
        const struct {
            const DecodedBitmap& bitmap;
            const char* resolution;
        } pictures[] = {{slot.high, "high"}, {slot.low, "low"}};
        for (const auto& picture : pictures) {
            const QString name = QString("slot%1-%2.png")
                                     .arg(slot.number, 2, 10, QChar('0'))
                                     .arg(picture.resolution);
            const QImage image = ToImage(picture.bitmap, slot.transparent, slot.transparentValue);
            if (!image.save(dir.filePath(name), "PNG")) {
                err << "sigilwork-pack: cannot write " << dir.filePath(name).toStdString() << "\n";
                return kExitFailed;
            }
        }
    }
    out << "Wrote " << 2 * pack.iconSlots.size() << " pictures to " << directory.toStdString()
        << "\n";
    return kExitWritten;
}

}  // namespace sigil
