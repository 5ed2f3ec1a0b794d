// sigilwork-pack extract: a sound pack's pictures as PNG files.
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "Bmpresource.h"
#include "Commands.h"
#include "OpaquePng.h"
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

struct Picture {
    QString path;
    const DecodedBitmap* bitmap;
    const PackSlot* slot;
    std::vector<std::uint8_t> png;
};

// Why the file may not be written, if it may not: only a regular file is ever replaced, and
// only when told to, so that nothing planted in the folder (a link to a file elsewhere, a FIFO
// or a device) is written through; and only one that packs and sheets may replace.
std::optional<std::string> RefusalFor(const QString& path, bool force) {
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.exists()) return std::nullopt;
    if (info.isSymLink() || !info.isFile()) {
        return path.toStdString() + " exists and is not a regular file; nothing was written";
    }
    if (!force) return path.toStdString() + " exists; --force replaces it";
    if (const std::optional<std::string> why = WhyNotReplaced(info)) {
        return "cannot replace " + path.toStdString() + ": " + *why + "; nothing was written";
    }
    return std::nullopt;
}

// The names of pictures[first, last) as "a" or "a to b", and whether they are one or more.
std::string NameRun(const std::vector<Picture>& pictures, std::size_t first, std::size_t last) {
    const auto name = [&](std::size_t index) {
        return QFileInfo(pictures[index].path).fileName().toStdString();
    };
    if (last - first == 1) return name(first) + " was";
    return name(first) + " to " + name(last - 1) + " were";
}

// What an extraction that stopped with the pictures `replaced` names in place leaves: those
// are written whole, the rest are not.
std::string WhatWasLeft(const std::vector<Picture>& pictures,
                        const std::vector<std::size_t>& replaced) {
    if (replaced.empty()) return "nothing was written";
    const std::size_t count = replaced.size();
    if (replaced.back() + 1 == count) {
        return NameRun(pictures, 0, count) + " written, " +
               NameRun(pictures, count, pictures.size()) + " not";
    }
    return std::to_string(count) + " of the " + std::to_string(pictures.size()) +
           " pictures were written, the others not";
}

}  // namespace

int RunExtract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    const QCommandLineOption force(QStringLiteral("force"));
    if (const std::optional<int> done =
            ParseCommand(parser, {force}, args, 2, kExtractUsage, out, err)) {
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
            pictures.push_back({dir.filePath(name), bitmap, &slot, {}});
        }
    }
    // Every name is checked before anything is written.
    for (const Picture& picture : pictures) {
        if (const auto refusal = RefusalFor(picture.path, parser.isSet(force))) {
            Complain(err, *refusal);
            return kExitFailed;
        }
    }
    for (Picture& picture : pictures) {
        const QImage image =
            PackPicture(*picture.bitmap, picture.slot->transparent
                                             ? std::optional(picture.slot->transparentValue)
                                             : std::nullopt);
        picture.png = PngKeepingAlpha(image);
        if (picture.png.empty()) {
            Complain(err, "not enough memory for " + picture.path.toStdString());
            return kExitFailed;
        }
    }
    // Each picture is written as packs are, whole or not at all, and all are synced together
    // before any replaces its old file: a failure on the way leaves the folder as it was.
    std::vector<WholeFile> files;
    for (const Picture& picture : pictures) files.push_back({picture.path, picture.png});
    if (const std::optional<BatchFailure> failure = WriteWholeFiles(files)) {
        if (failure->failed == pictures.size()) {
            Complain(err, "cannot write " + directory.toStdString() + ": " + failure->why +
                              "; the pictures are in place, but a power cut may yet undo that");
        } else {
            Complain(err, "cannot write " + pictures[failure->failed].path.toStdString() + ": " +
                              failure->why + "; " + WhatWasLeft(pictures, failure->replaced));
        }
        return kExitFailed;
    }
    out << "Wrote " << pictures.size() << " pictures to " << TerminalText(directory.toStdString())
        << "\n";
    return kExitWritten;
}

}  // namespace sigil
