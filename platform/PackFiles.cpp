#include "PackFiles.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "PlatformMessages.h"

namespace sigil {

namespace {

// Holds off the signals that end a program when asked to (Ctrl+C, kill, a closed terminal) for
// its lifetime, so that a pack being written is either committed or cleaned away first; one
// that came meanwhile is delivered when this ends.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t previous_;
};

// Why a write failed, from the system's error number, in a few words.
std::string WriteFailure(int error) {
    switch (error) {
        case ENOSPC:
            return "the disk is full";
        case EDQUOT:
            return "the disk quota is used up";
        case EFBIG:
            return "the file is larger than its file system allows";
        case EROFS:
            return "its file system is read-only";
        case 0:
            return "writing failed";
        default:
            return "writing failed: " + std::string(std::strerror(error));
    }
}

// The usual way: a temporary beside the target takes its place on commit.
class SavedPackFile final : public PackOutput {
public:
    explicit SavedPackFile(const QString& path) : file_(path) {}

    bool Open() {
        file_.setDirectWriteFallback(false);
        // Unbuffered, so that a short write shows at the write that makes it.
        return file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool Write(std::span<const std::uint8_t> bytes) override {
        errno = 0;
        if (!failed_ && WriteFully(file_, bytes)) return true;
        if (!failed_) whyFailed_ = WriteFailure(errno);
        failed_ = true;
        file_.cancelWriting();
        return false;
    }

    bool Commit() override {
        if (failed_) return false;
        errno = 0;
        if (file_.commit()) return true;
        whyFailed_ = WriteFailure(errno);
        return false;
    }

    std::string WhyFailed() const override { return whyFailed_; }

private:
    HeldSignals held_;  // first, so that it ends after the file is committed or removed
    QSaveFile file_;
    bool failed_ = false;
    std::string whyFailed_;
};

// An open file descriptor, closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

// Moves `size` bytes from the start of the file with pread or pwrite, in one call, going on
// only after a short one; false on an error or an early end.
template <typename Move>
bool WholeFromStart(std::size_t size, Move move) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t moved = move(done);
        if (moved < 0 && errno == EINTR) continue;
        if (moved <= 0) return false;
        done += static_cast<std::size_t>(moved);
    }
    return true;
}

bool WriteFromStart(int file, std::span<const std::uint8_t> bytes) {
    return WholeFromStart(bytes.size(), [&](std::size_t done) {
        return pwrite(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    });
}

bool ReadFromStart(int file, std::span<std::uint8_t> into) {
    return WholeFromStart(into.size(), [&](std::size_t done) {
        return pread(file, into.data() + done, into.size() - done, static_cast<off_t>(done));
    });
}

// A writable pack in a folder where no temporary can be made can only be rewritten in place.
// This waits for the complete bytes, then writes them over the old ones with no truncation
// first, cuts the file only if the new pack is shorter, and syncs; if that fails, the old
// bytes are written back the same way. Plain POSIX calls, because QFile and QSaveFile's direct
// write open such a file truncated, and a process killed right then leaves it empty.
//
// Without a temporary no more can be promised. A fatal signal may cut a write() short between
// pages, leaving new bytes followed by old ones; a kill between the write and the cut of a
// shorter pack leaves the new pack followed by the old tail; and a power cut before the sync
// has ended may leave any mix of old and new blocks, or a longer file ending in zeros.
class InPlacePackFile final : public PackOutput {
public:
    explicit InPlacePackFile(const QString& path) : path_(QFile::encodeName(path)) {}

    bool Write(std::span<const std::uint8_t> bytes) override {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        return true;
    }

    bool Commit() override {
        // Not blocking on a FIFO or a device put at the name since it was checked; only a
        // regular file its owner may write is rewritten.
        const FileDescriptor file(
            open(path_.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        struct stat status {};
        if (file.get() < 0 || fstat(file.get(), &status) != 0) return Failed(WriteFailure(errno));
        if (!S_ISREG(status.st_mode) || (status.st_mode & S_IWUSR) == 0) {
            return Failed("it is no longer a regular file its owner may write");
        }
        const auto oldSize = static_cast<std::uintmax_t>(status.st_size);
        // Only the old bytes that the new ones cover: the tail is cut only after the new bytes
        // are synced, and nothing can fail after that cut but its own sync.
        std::vector<std::uint8_t> covered(
            static_cast<std::size_t>(std::min<std::uintmax_t>(oldSize, pending_.size())));
        if (!ReadFromStart(file.get(), covered)) return Failed(WriteFailure(errno));

        if (WriteFromStart(file.get(), pending_) && fsync(file.get()) == 0) {
            if (pending_.size() >= oldSize) return true;
            if (ftruncate(file.get(), static_cast<off_t>(pending_.size())) == 0) {
                // Cut, the old tail is gone: a failed sync now can only be reported.
                if (fsync(file.get()) == 0) return true;
                return Failed(WriteFailure(errno) + "; the new pack may not be whole");
            }
        }
        const std::string why = WriteFailure(errno);
        // The old bytes back over the new ones, and the old length.
        if (WriteFromStart(file.get(), covered) && ftruncate(file.get(), status.st_size) == 0 &&
            fsync(file.get()) == 0) {
            return Failed(why + "; the old pack is kept");
        }
        return Failed(why + "; the old pack could not be put back either (" + WriteFailure(errno) +
                      "), so the file holds parts of both");
    }

    std::string WhyFailed() const override { return whyFailed_; }

private:
    bool Failed(std::string why) {
        whyFailed_ = std::move(why);
        return false;
    }

    HeldSignals held_;
    QByteArray path_;
    std::vector<std::uint8_t> pending_;
    std::string whyFailed_;
};

constexpr int kLinksFollowed = 40;  // as Linux does

// Where a chain of links ends: at the first path that is no link, or after as many links as
// the system follows.
QFileInfo LinkEnd(QFileInfo link) {
    for (int hop = 0; hop < kLinksFollowed && link.isSymLink(); ++hop) {
        link = QFileInfo(link.symLinkTarget());
    }
    return link;
}

// Why no output could be made for the path.
std::string WhyNotCreatedAt(const QString& path) {
    const QFileInfo target(path);
    if (const std::optional<std::string> refused = WhyNotReplaced(target)) return *refused;
    // The file is written through a link, so a dangling one is told by where it points.
    if (target.isSymLink() && !target.exists()) {
        const QFileInfo pointee = LinkEnd(target);
        return "it is a symbolic link to " + pointee.filePath().toStdString() +
               (QFileInfo(pointee.absolutePath()).isDir()
                    ? ", which does not exist and cannot be made"
                    : ", whose folder does not exist");
    }
    if (!QFileInfo(target.absolutePath()).isDir()) return "its folder does not exist";
    return "no file may be made in its folder";
}

}  // namespace

ReadPack ReadPackFile(const QString& path) {
    ReadPack read;
    const QFileInfo info(path);
    const QString named = text::QuotedFileName(path);
    if (!info.exists()) {
        read.error = named + " does not exist";
        return read;
    }
    // A FIFO or a device would be read forever.
    if (!info.isFile()) {
        read.error = named + " is not a regular file";
        return read;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = named + " cannot be opened: " + file.errorString();
        return read;
    }
    read.fileSize = static_cast<std::uintmax_t>(file.size());
    const QByteArray bytes = file.read(static_cast<qint64>(MaxIconPackBytes()));
    if (file.error() != QFileDevice::NoError) {
        read.error = named + " cannot be read: " + file.errorString();
        return read;
    }
    read.contents = ReadIconPack(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                  static_cast<std::size_t>(bytes.size())),
        std::max<std::uintmax_t>(read.fileSize, static_cast<std::uintmax_t>(bytes.size())));
    return read;
}

bool WriteFully(QIODevice& device, std::span<const std::uint8_t> bytes) {
    const auto size = static_cast<qint64>(bytes.size());
    return device.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
}

std::optional<std::string> WhyNotReplaced(const QFileInfo& target) {
    if (!target.exists()) return std::nullopt;
    if (target.isDir()) return "it is a folder";
    if (!target.isFile()) return "it is not a regular file";
    if (!target.permission(QFileDevice::WriteOwner)) return "it is read-only";
    return std::nullopt;
}

std::optional<std::string> WriteWholeFile(const QString& path,
                                          std::span<const std::uint8_t> bytes) {
    PackFileService files;
    const std::unique_ptr<PackOutput> output = files.Create(path.toStdString());
    if (!output) return files.WhyNotCreated(path.toStdString());
    if (output->Write(bytes) && output->Commit()) return std::nullopt;
    return output->WhyFailed();
}

namespace {

// work(0) to work(count - 1) side by side, on this thread and up to fifteen more: each mostly
// waits for the disk, and the file system serves waits that overlap together rather than one
// after another. Gives each call's error number, 0 if none.
template <typename Work>
std::vector<int> SideBySide(std::size_t count, Work work) {
    constexpr std::size_t kMostThreads = 16;
    std::vector<int> errors(count, 0);
    std::atomic<std::size_t> next = 0;
    const auto some = [&] {
        for (std::size_t index = next++; index < count; index = next++) errors[index] = work(index);
    };
    {
        std::vector<std::jthread> threads;
        const std::size_t helpers = count == 0 ? 0 : std::min(count, kMostThreads) - 1;
        for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(some);
        some();
    }
    return errors;
}

// fdatasync, again after an interruption; its error number, 0 if none. syncfs would sync a
// batch in one call, but it flushes every other program's data on that file system too.
int DataSynced(int descriptor) {
    while (fdatasync(descriptor) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// 0 to count - 1.
std::vector<std::size_t> AllUpTo(std::size_t count) {
    std::vector<std::size_t> all(count);
    for (std::size_t index = 0; index < count; ++index) all[index] = index;
    return all;
}

// Syncs the folder, so that the names renamed into it last through a power cut.
int SyncFolder(const QString& folder) {
    const FileDescriptor directory(
        open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) return errno;
    return fsync(directory.get()) == 0 ? 0 : errno;
}

// A new file beside the target under a name of its own, removed when it goes unless renamed
// over the target. QSaveFile does this one file at a time and syncs in its commit, so a batch
// through it pays for one wait on the disk after another; this one leaves the sync to the
// caller. Like QSaveFile, it writes to a link's final target and keeps an old file's mode.
class Temporary {
public:
    // An error number, 0 when made.
    int Make(const QString& path) {
        const QFileInfo info(path);
        const QFileInfo target = info.isSymLink() ? LinkEnd(info) : info;
        target_ = QFile::encodeName(target.absoluteFilePath());
        struct stat old {};
        const bool replacing = stat(target_.constData(), &old) == 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Short, so that the longest name a folder allows can still be replaced.
            const QByteArray name = QFile::encodeName(target.absolutePath()) + "/.sigilwork-" +
                                    QByteArray::number(Random(), 36);
            const int made =
                open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (made < 0 && errno == EEXIST) continue;
            if (made < 0) return errno;
            // Only a file made here is ever removed.
            name_ = name;
            descriptor_ = made;
            // The umask may take bits from the old mode that the old file has.
            if (replacing && fchmod(made, old.st_mode & 07777) != 0) return errno;
            return 0;
        }
        return EEXIST;
    }
    ~Temporary() {
        if (descriptor_ >= 0) close(descriptor_);
        if (!name_.isEmpty() && !renamed_) unlink(name_.constData());
    }
    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int descriptor() const { return descriptor_; }
    QString folder() const { return QFileInfo(QFile::decodeName(target_)).absolutePath(); }

    // An error number, 0 when the temporary replaced the target.
    int Rename() {
        if (close(descriptor_) != 0) {
            descriptor_ = -1;
            return errno;
        }
        descriptor_ = -1;
        if (rename(name_.constData(), target_.constData()) != 0) return errno;
        renamed_ = true;
        return 0;
    }

private:
    static unsigned Random() {
        static std::atomic<unsigned> counter = static_cast<unsigned>(getpid()) * 2654435761u;
        return (counter += 0x9E3779B9u) & 0x7FFFFFFFu;
    }

    QByteArray target_, name_;
    int descriptor_ = -1;
    bool renamed_ = false;
};

}  // namespace

std::optional<BatchFailure> WriteWholeFiles(std::span<const WholeFile> files) {
    const HeldSignals held;  // the temporaries are renamed or removed before a signal ends us
    std::vector<std::unique_ptr<Temporary>> temporaries;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const QFileInfo info(files[index].path);
        if (const std::optional<std::string> why = WhyNotReplaced(info)) {
            return BatchFailure{{}, index, *why};
        }
        auto temporary = std::make_unique<Temporary>();
        if (const int error = temporary->Make(files[index].path)) {
            if (error != EACCES && error != EPERM && error != EROFS) {
                return BatchFailure{{}, index, WriteFailure(error)};
            }
            if (!info.exists() || !info.isWritable()) {
                return BatchFailure{{}, index, WhyNotCreatedAt(files[index].path)};
            }
            // No temporary can be made there: one file after another, each in place if need be.
            temporaries.clear();
            for (std::size_t each = 0; each < files.size(); ++each) {
                if (const auto why = WriteWholeFile(files[each].path, files[each].bytes)) {
                    return BatchFailure{AllUpTo(each), each, *why};
                }
            }
            return std::nullopt;
        }
        if (!WriteFromStart(temporary->descriptor(), files[index].bytes)) {
            return BatchFailure{{}, index, WriteFailure(errno)};
        }
        temporaries.push_back(std::move(temporary));
    }
    const std::vector<int> unsynced = SideBySide(temporaries.size(), [&](std::size_t index) {
        return DataSynced(temporaries[index]->descriptor());
    });
    for (std::size_t index = 0; index < unsynced.size(); ++index) {
        if (unsynced[index] != 0) return BatchFailure{{}, index, WriteFailure(unsynced[index])};
    }
    // A rename over an old file waits for the disk too (the old file's blocks are freed): side
    // by side as well, so a rename that fails leaves any of the others done.
    const std::vector<int> unrenamed = SideBySide(
        temporaries.size(), [&](std::size_t index) { return temporaries[index]->Rename(); });
    std::optional<BatchFailure> failure;
    std::set<QString> folders;
    for (std::size_t index = 0; index < unrenamed.size(); ++index) {
        if (unrenamed[index] == 0) {
            folders.insert(temporaries[index]->folder());
        } else if (!failure) {
            failure = BatchFailure{{}, index, WriteFailure(unrenamed[index])};
        }
    }
    if (failure) {
        for (std::size_t index = 0; index < unrenamed.size(); ++index) {
            if (unrenamed[index] == 0) failure->replaced.push_back(index);
        }
        return failure;
    }
    for (const QString& folder : folders) {
        if (const int error = SyncFolder(folder)) {
            return BatchFailure{
                AllUpTo(files.size()), files.size(),
                "syncing " + folder.toStdString() + " failed: " + std::strerror(error)};
        }
    }
    return std::nullopt;
}

std::string PackFileService::WhyNotCreated(const std::string& path) const {
    return WhyNotCreatedAt(QString::fromStdString(path));
}

std::unique_ptr<PackOutput> PackFileService::Create(const std::string& path) {
    const QString target = QString::fromStdString(path);
    const QFileInfo info(target);
    if (WhyNotReplaced(info)) return nullptr;
    auto saved = std::make_unique<SavedPackFile>(target);
    if (saved->Open()) return saved;
    if (info.exists() && info.isWritable()) return std::make_unique<InPlacePackFile>(target);
    return nullptr;
}

}  // namespace sigil
