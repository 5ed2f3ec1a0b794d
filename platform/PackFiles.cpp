#include "PackFiles.h"

#include <pthread.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <csignal>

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
        if (!failed_ && WriteFully(file_, bytes)) return true;
        failed_ = true;
        file_.cancelWriting();
        return false;
    }

    bool Commit() override { return !failed_ && file_.commit(); }

private:
    HeldSignals held_;  // first, so that it ends after the file is committed or removed
    QSaveFile file_;
    bool failed_ = false;
};

// A writable pack in a folder where no temporary can be made can only be rewritten in place,
// which truncates it first. So this waits for the complete bytes and puts the old ones back if
// the write fails; a power cut during the write can still damage the pack.
class InPlacePackFile final : public PackOutput {
public:
    explicit InPlacePackFile(const QString& path) : path_(path) {}

    bool Write(std::span<const std::uint8_t> bytes) override {
        pending_.append(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<qsizetype>(bytes.size()));
        return true;
    }

    bool Commit() override {
        QFile old(path_);
        if (!old.open(QIODevice::ReadOnly)) return false;
        const QByteArray previous = old.readAll();
        if (old.error() != QFileDevice::NoError) return false;
        old.close();

        if (WriteInPlace(AsBytes(pending_))) return true;
        QFile restore(path_);
        if (restore.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            WriteFully(restore, AsBytes(previous));
        }
        return false;
    }

private:
    bool WriteInPlace(std::span<const std::uint8_t> bytes) const {
        QSaveFile file(path_);
        file.setDirectWriteFallback(true);
        return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && WriteFully(file, bytes) &&
               file.commit();
    }

    static std::span<const std::uint8_t> AsBytes(const QByteArray& bytes) {
        return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                static_cast<std::size_t>(bytes.size())};
    }

    HeldSignals held_;
    QString path_;
    QByteArray pending_;
};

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
