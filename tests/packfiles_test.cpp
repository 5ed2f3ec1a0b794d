// Pack files on disk through the program's output service, which QtTestMain installs: what
// replacing, refusing, links, full disks and locked folders do to a pack.
#include "PackFiles.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string_view>
#include <thread>

#include "BmpFixtures.h"
#include "FakePixelSource.h"
#include "Generator.h"
#include "Messages.h"
#include "Pdb_header.h"

namespace sigil {
namespace {

namespace fs = std::filesystem;
using testing::AsPlainUser;
using testing::BecomePlainUser;
using testing::Error;
using testing::FakePixelSource;
using testing::FilledSlots;
using testing::FindPlainUser;
using testing::Information;
using testing::LockedPath;
using testing::MemoryPackFiles;
using testing::PlainUser;
using testing::PlainUserReaches;
using testing::ReadFileBytes;
using testing::RecordingMessageBoxes;
using testing::SmallDisk;
using testing::WriteFileBytes;

const std::vector<std::uint8_t> kOldPack = {'o', 'l', 'd', ' ', 'p', 'a', 'c', 'k'};

struct Generated {
    GenerationResult result;
    std::vector<testing::ShownMessage> shown;
};

Generated Generate(const PackKind& kind, const fs::path& output) {
    RecordingMessageBoxes boxes;
    FilledSlots pictures(kind);
    PackFileService files;
    const GenerationResult result = GenerateIconPack(pictures.Request(output.string()), files);
    return {result, boxes.shown};
}

std::vector<std::string> FileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PackFilesTest, ExistingPackIsReplacedWholeAndKeepsItsPermissions) {
    QTemporaryDir dir;
    const fs::path target = fs::path(dir.path().toStdString()) / "shared.pdb";
    WriteFileBytes(target, kOldPack);
    const fs::perms perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read;
    fs::permissions(target, perms);
    const Generated generated = Generate(kCategoryIcons, target.parent_path() / "shared.txt");
    EXPECT_EQ(generated.shown, std::vector{Information(text::kSuccess)});
    EXPECT_EQ(generated.result.filePath, target.string());
    EXPECT_EQ(ReadFileBytes(target).size(), 13338u);
    EXPECT_EQ(fs::status(target).permissions(), perms);
    EXPECT_EQ(FileNames(target.parent_path()), std::vector<std::string>{"shared.pdb"});
}

TEST(PackFilesTest, WholeFilesReplaceTheOldOnesKeepingTheirModesAndMakeTheNewOnes) {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    WriteFileBytes(base / "a.png", kOldPack);
    WriteFileBytes(base / "b.png", kOldPack);
    const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(base / "b.png", shared);
    const std::vector<std::uint8_t> a = {'n', 'e', 'w', ' ', 'a'}, b(5000, 'b'), c = {'c'};
    const std::vector<WholeFile> files = {{QString::fromStdString((base / "a.png").string()), a},
                                          {QString::fromStdString((base / "b.png").string()), b},
                                          {QString::fromStdString((base / "c.png").string()), c}};
    EXPECT_FALSE(WriteWholeFiles(files).has_value());
    EXPECT_EQ(ReadFileBytes(base / "a.png"), a);
    EXPECT_EQ(ReadFileBytes(base / "b.png"), b);
    EXPECT_EQ(ReadFileBytes(base / "c.png"), c);
    EXPECT_EQ(fs::status(base / "b.png").permissions(), shared);
    EXPECT_EQ(FileNames(base), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
}

// Lowers this process's largest file size for its lifetime, with SIGXFSZ ignored, so that a
// write past it fails with EFBIG rather than ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

TEST(PackFilesTest, WholeFilesThatFailMidwayLeaveEveryFileAsItWas) {
    // Four files, the third of which fails: refused before anything is written, or failing
    // as it is written, after two temporaries were made; either way no file changes and no
    // temporary is left.
    const std::vector<std::uint8_t> small = {'n', 'e', 'w'}, large(8192, 'x');
    const struct {
        const char* what;
        bool folderAtThird;
        std::string why;
    } cases[] = {
        {"a folder at its name", true, "it is a folder"},
        {"too large to write", false, "the file is larger than its file system allows"},
    };
    for (const auto& [what, folderAtThird, why] : cases) {
        QTemporaryDir dir;
        const fs::path base = dir.path().toStdString();
        WriteFileBytes(base / "2.png", kOldPack);
        WriteFileBytes(base / "4.png", kOldPack);
        if (folderAtThird) fs::create_directory(base / "3.png");
        std::vector<WholeFile> files;
        for (const char* name : {"1.png", "2.png", "3.png", "4.png"}) {
            files.push_back({QString::fromStdString((base / name).string()),
                             std::string_view(name) == "3.png" ? large : small});
        }
        std::optional<BatchFailure> failure;
        {
            const FileSizeLimit limit(4096);
            failure = WriteWholeFiles(files);
        }
        ASSERT_TRUE(failure.has_value()) << what;
        EXPECT_TRUE(failure->replaced.empty()) << what;
        EXPECT_EQ(failure->failed, 2u) << what;
        EXPECT_EQ(failure->why, why) << what;
        EXPECT_EQ(ReadFileBytes(base / "2.png"), kOldPack) << what;
        EXPECT_EQ(ReadFileBytes(base / "4.png"), kOldPack) << what;
        const std::vector<std::string> expected =
            folderAtThird ? std::vector<std::string>{"2.png", "3.png", "4.png"}
                          : std::vector<std::string>{"2.png", "4.png"};
        EXPECT_EQ(FileNames(base), expected) << what;
    }
}

TEST(PackFilesTest, TargetsThatMayNotBeReplacedAreRefused) {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    const fs::path readOnly = base / "locked.pdb";
    WriteFileBytes(readOnly, kOldPack);
    // Read-only to its owner: refused even to root, whom access() would let write.
    fs::permissions(readOnly,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(base / "folder.pdb");
    ASSERT_EQ(mkfifo((base / "pipe.pdb").c_str(), 0644), 0);
    const struct {
        fs::path output;
        std::string why;
    } cases[] = {
        {base / "missing" / "demo", "its folder does not exist"},
        {readOnly, "it is read-only"},
        {base / "folder", "it is a folder"},
        {base / "pipe", "it is not a regular file"},
    };
    for (const auto& [output, why] : cases) {
        const Generated generated = Generate(kSmallAppIcons, output);
        EXPECT_EQ(generated.shown, std::vector{Error(text::kUnableToCreateFile)}) << output;
        EXPECT_EQ(generated.result.outcome, GenerationOutcome::FileNotCreated);
        EXPECT_EQ(generated.result.whyNotWritten, why) << output;
    }
    EXPECT_EQ(ReadFileBytes(readOnly), kOldPack);
    EXPECT_TRUE(fs::is_fifo(base / "pipe.pdb"));
    EXPECT_EQ(FileNames(base), (std::vector<std::string>{"folder.pdb", "locked.pdb", "pipe.pdb"}));
}

TEST(PackFilesTest, PackOnASymlinkIsWrittenToItsTargetAndTheLinkStays) {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    fs::create_directory(base / "real");
    WriteFileBytes(base / "real" / "beach.pdb", kOldPack);
    fs::create_symlink("real/beach.pdb", base / "beach.pdb");
    EXPECT_EQ(Generate(kLargeAppIcons, base / "beach").shown,
              std::vector{Information(text::kSuccess)});
    EXPECT_TRUE(fs::is_symlink(base / "beach.pdb"));
    EXPECT_EQ(ReadFileBytes(base / "real" / "beach.pdb").size(), 73758u);
}

TEST(PackFilesTest, LongestNamesForANewPackAndForReplacingOne) {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    const std::string name(246, 'n');  // 250 bytes with ".pdb"
    const Generated created = Generate(kCategoryIcons, base / name);
    EXPECT_EQ(created.shown, std::vector{Information(text::kSuccess)});
    EXPECT_EQ(ReadFileBytes(base / (name + ".pdb")).size(), 13338u);
    // Replacing goes through a temporary of the name and six more characters, which no file
    // system takes past 255 bytes: the old pack stays and the failure is said.
    WriteFileBytes(base / (name + ".pdb"), kOldPack);
    const Generated replaced = Generate(kCategoryIcons, base / name);
    EXPECT_EQ(replaced.shown, std::vector{Error(text::kCannotWriteRecord)});
    EXPECT_EQ(ReadFileBytes(base / (name + ".pdb")), kOldPack);
    EXPECT_EQ(FileNames(base), std::vector<std::string>{name + ".pdb"});
}

// In a child: writes half a pack, is sent SIGTERM, then commits or not; gives how it ended.
int InterruptedWrite(const fs::path& target, bool commit) {
    const pid_t child = fork();
    if (child == 0) {
        PackFileService files;
        std::unique_ptr<PackOutput> output = files.Create(target.string());
        const std::vector<std::uint8_t> half(5000, 1);
        const bool wrote = output && output->Write(half);
        raise(SIGTERM);
        if (commit) output->Commit();
        output.reset();
        _exit(wrote ? 0 : 1);  // reached only if the signal was lost
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST(PackFilesTest, TerminatedWriteLeavesNoTemporaryAndTheOldPackOrTheNewOne) {
    QTemporaryDir dir;
    const fs::path target = fs::path(dir.path().toStdString()) / "beach.pdb";
    WriteFileBytes(target, kOldPack);
    EXPECT_EQ(InterruptedWrite(target, false), SIGTERM);
    EXPECT_EQ(ReadFileBytes(target), kOldPack);
    EXPECT_EQ(FileNames(target.parent_path()), std::vector<std::string>{"beach.pdb"});
    EXPECT_EQ(InterruptedWrite(target, true), SIGTERM) << "the signal waits for the commit";
    EXPECT_EQ(ReadFileBytes(target).size(), 5000u);
    EXPECT_EQ(FileNames(target.parent_path()), std::vector<std::string>{"beach.pdb"});
}

// A device that takes at most `room` bytes and then reports short writes, with no error.
class ShortDevice final : public QIODevice {
public:
    explicit ShortDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        const qint64 taken = std::min(size, room_);
        room_ -= taken;
        return taken;
    }

private:
    qint64 room_;
};

TEST(PackFilesTest, ShortWritesAreFailures) {
    const std::vector<std::uint8_t> bytes(100, 7);
    ShortDevice roomy(1000);
    EXPECT_TRUE(WriteFully(roomy, bytes));
    ShortDevice tight(150);
    EXPECT_TRUE(WriteFully(tight, bytes));
    EXPECT_FALSE(WriteFully(tight, bytes));
}

TEST(PackFilesTest, FullDiskFailsTheGenerationAndKeepsTheOldPack) {
    SmallDisk disk("size=64k");
    if (!disk.mounted()) GTEST_SKIP() << "only root can mount a small disk";
    const fs::path target = disk.path() / "beach.pdb";
    WriteFileBytes(target, kOldPack);
    const Generated generated = Generate(kLargeAppIcons, target);  // 73 758 bytes
    EXPECT_EQ(generated.shown, std::vector{Error(text::kCannotWriteRecord)});
    EXPECT_FALSE(generated.result.written());
    EXPECT_EQ(generated.result.whyNotWritten, "the disk is full");
    EXPECT_EQ(ReadFileBytes(target), kOldPack);
    EXPECT_EQ(FileNames(disk.path()), std::vector<std::string>{"beach.pdb"});
}

// A folder the plain user may not create files in, holding a pack that user may write.
LockedPath LockedFolderWithPack(const fs::path& base,
                                const std::vector<std::uint8_t>& pack = kOldPack) {
    const fs::path folder = base / "locked";
    fs::create_directory(folder);
    WriteFileBytes(folder / "beach.pdb", pack);
    const std::optional<PlainUser> user = FindPlainUser();
    if (geteuid() == 0 && user) {
        chown(base.c_str(), user->uid, user->gid);
        chown((folder / "beach.pdb").c_str(), user->uid, user->gid);
    }
    return LockedPath(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
}

TEST(PackFilesTest, WritablePackInALockedFolderIsRewrittenInPlace) {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    if (!PlainUserReaches(base.parent_path())) GTEST_SKIP() << testing::kPlainUserShutOut;
    const LockedPath locked = LockedFolderWithPack(base);
    const fs::path& folder = locked.path();
    EXPECT_TRUE(AsPlainUser([&] {
        const Generated generated = Generate(kSmallAppIcons, folder / "beach");
        return generated.result.written() &&
               generated.shown == std::vector{Information(text::kSuccess)};
    }));
    EXPECT_EQ(ReadFileBytes(folder / "beach.pdb").size(), 21438u);
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"beach.pdb"});
}

TEST(PackFilesTest, FailedWriteInPlacePutsTheOldPackBack) {
    SmallDisk disk("size=64k,mode=0777");
    if (!disk.mounted()) GTEST_SKIP() << "only root can mount a small disk";
    if (!PlainUserReaches(disk.path())) GTEST_SKIP() << testing::kPlainUserShutOut;
    const LockedPath locked = LockedFolderWithPack(disk.path());
    const fs::path& folder = locked.path();
    EXPECT_TRUE(AsPlainUser([&] {
        const Generated generated = Generate(kLargeAppIcons, folder / "beach");
        return generated.shown == std::vector{Error(text::kCannotWriteRecord)} &&
               generated.result.whyNotWritten == "the disk is full; the old pack is kept";
    }));
    EXPECT_EQ(ReadFileBytes(folder / "beach.pdb"), kOldPack);
}

std::time_t FixedMoment() { return 1'234'567'890; }

// The thirty pictures of the largest pack, each pixel of its own colour or all of one: two packs
// of one length that differ on every page, so that a mix of the two shows.
FilledSlots LargestPackPictures(bool flat) {
    FilledSlots pictures(kLargeAppIcons);
    if (flat) {
        for (FakePixelSource& high : pictures.high) high = {44, 44, 0x336699};
        for (FakePixelSource& low : pictures.low) low = {22, 22, 0x336699};
    }
    return pictures;
}

std::vector<std::uint8_t> PackBytes(bool flat) {
    RecordingMessageBoxes boxes;
    MemoryPackFiles files;
    FilledSlots pictures = LargestPackPictures(flat);
    GenerateIconPack(pictures.Request("beach"), files);  // the name of the pack on disk
    return files.files["beach.pdb"];
}

// Whether `left` is what a kill that cut the write of `written` over `was` short leaves: the
// start of the one up to a page boundary, then the rest of the other.
bool IsWriteCutShort(const std::vector<std::uint8_t>& left,
                     const std::vector<std::uint8_t>& written,
                     const std::vector<std::uint8_t>& was) {
    if (left.size() != written.size() || left.size() != was.size()) return false;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto cut =
        static_cast<std::size_t>(std::mismatch(left.begin(), left.end(), written.begin()).first -
                                 left.begin()) /
        page * page;
    return std::equal(left.begin() + static_cast<std::ptrdiff_t>(cut), left.end(),
                      was.begin() + static_cast<std::ptrdiff_t>(cut));
}

// Waits for the child to end by itself, for at most `longest`, then kills it; gives its status.
int KillAfter(pid_t child, std::chrono::microseconds longest) {
    // A descriptor that becomes readable when the child ends; the system call, as the C
    // library's wrapper is not declared for C++ everywhere.
    const auto ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (ended >= 0) {
        pollfd watch{ended, POLLIN, 0};
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(longest);
        const timespec timeout{seconds.count(), (longest - seconds).count() * 1000};
        ppoll(&watch, 1, &timeout, nullptr);
        close(ended);
    } else {
        std::this_thread::sleep_for(longest);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// Killed at a random moment, a pack rewritten in place is the whole old pack or the whole new
// one, never empty or short. Each run writes the other pack of the two over the one there, as
// the plain user, in a folder that user may not create files in. The two packs are of one
// length: a shorter one, killed between its write and the cut of the old tail, would keep that
// tail, which no rewrite in place can prevent. Nor can it prevent a kill that cuts the one
// write() short at a page: the only mix of the two allowed, and rare, the write taking some
// microseconds of a run's milliseconds.
TEST(PackFilesTest, KilledRewriteInPlaceLeavesTheOldPackOrTheNewOne) {
    const std::optional<PlainUser> user = FindPlainUser();
    if (!user) GTEST_SKIP() << "root, and no user \"nobody\" to write as";
    ScopedCalendarClock clock(&FixedMoment);
    const std::array<std::vector<std::uint8_t>, 2> packs = {PackBytes(false), PackBytes(true)};
    ASSERT_EQ(packs[0].size(), 73758u);
    ASSERT_EQ(packs[1].size(), packs[0].size());

    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    if (!PlainUserReaches(base)) GTEST_SKIP() << testing::kPlainUserShutOut;
    const LockedPath locked = LockedFolderWithPack(base, packs[0]);
    const fs::path& folder = locked.path();
    const fs::path target = folder / "beach.pdb";
    if (geteuid() != 0 && access(folder.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "this user may create files in any folder";
    }

    std::array<FilledSlots, 2> pictures = {LargestPackPictures(false), LargestPackPictures(true)};
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 40'000);
    std::size_t there = 0;
    int killed = 0;
    int cutShort = 0;
    for (int run = 0; run < 200; ++run) {
        const std::size_t next = 1 - there;
        const pid_t child = fork();
        if (child == 0) {
            RecordingMessageBoxes boxes;
            PackFileService files;
            const bool written =
                BecomePlainUser(*user) &&
                GenerateIconPack(pictures[next].Request(target.string()), files).written();
            _exit(written ? 0 : 1);
        }
        const int status = KillAfter(child, std::chrono::microseconds(delay(random)));
        ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0)
            << "run " << run << " failed to write; seed " << seed;
        killed += WIFSIGNALED(status) ? 1 : 0;
        const std::vector<std::uint8_t> left = ReadFileBytes(target);
        if (left == packs[0] || left == packs[1]) {
            there = left == packs[0] ? 0 : 1;
        } else if (IsWriteCutShort(left, packs[next], packs[there])) {
            ++cutShort;
            WriteFileBytes(target, packs[there]);
        } else {
            FAIL() << "run " << run << " left " << left.size() << " bytes, neither pack; seed "
                   << seed;
        }
    }
    RecordProperty("killed", killed);
    RecordProperty("cut_short", cutShort);
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"beach.pdb"});
}

}  // namespace
}  // namespace sigil
