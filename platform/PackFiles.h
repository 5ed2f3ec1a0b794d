// Icon pack files on disk, written through QSaveFile so that a pack appears under its name only
// once it is complete.
#pragma once

#include <QFileInfo>
#include <QIODevice>
#include <QString>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Pack_output.h"
#include "Pdb_reader.h"

namespace sigil {

// The output service of the program and the tool.
//
// QSaveFile writes an unnamed temporary where the system has them and links or renames it into
// place, follows a symlink to its target, syncs before the rename and keeps the old file's
// permissions. On top of it: an existing target must be a regular file with its owner-write
// bit set, since QSaveFile asks access(), which grants root everything; and a writable pack in
// a folder where no file can be created is written in place, over the old bytes and never
// truncated first, with the old bytes written back if that write fails. While a pack is being
// written, SIGINT, SIGTERM and SIGHUP wait until it is committed or its temporary removed.
class PackFileService final : public PackOutputService {
public:
    std::unique_ptr<PackOutput> Create(const std::string& path) override;
    std::string WhyNotCreated(const std::string& path) const override;
};

// Why PackFileService would not replace this existing file, in a few words ("it is a folder");
// nothing when it would, or when there is no file.
std::optional<std::string> WhyNotReplaced(const QFileInfo& target);

// Writes a whole file through PackFileService, as a pack is written: it replaces a regular file
// only, and only with complete new bytes. Gives why not, in a few words, if it was not.
std::optional<std::string> WriteWholeFile(const QString& path, std::span<const std::uint8_t> bytes);

struct WholeFile {
    QString path;
    std::span<const std::uint8_t> bytes;
};

// Where a batch of WriteWholeFiles stopped: the files `replaced` names (in ascending order) hold
// their new bytes, whole, and the rest are as they were; `failed` is the file that `why` is about
// (files.size() when all were replaced but their folder's sync failed).
struct BatchFailure {
    std::vector<std::size_t> replaced;
    std::size_t failed = 0;
    std::string why;
};

// Writes many files with WriteWholeFile's promise for each (a complete new file replaces the old
// one, or that file is unchanged), at the cost of about one sync rather than one a file: each
// file is written to a temporary beside it, the temporaries are synced side by side, and only
// when all are on the disk are they renamed into place, side by side too; then each folder is
// synced once. A write or a sync that fails leaves every file as it was. A file in a folder where
// no temporary can be made is written in place, as WriteWholeFile does, one after another.
std::optional<BatchFailure> WriteWholeFiles(std::span<const WholeFile> files);

struct ReadPack {
    std::optional<PackContents> contents;  // none when the file could not be read
    std::uintmax_t fileSize = 0;
    QString error;  // why not, naming the file
};

// Reads and checks a pack, reading no more of the file than the largest pack can hold.
ReadPack ReadPackFile(const QString& path);

// Writes all the bytes; a short write with no error is a failure as well.
bool WriteFully(QIODevice& device, std::span<const std::uint8_t> bytes);

}  // namespace sigil
