// Pack files on disk through the program's output service, which QtTestMain installs: what
// replacing, refusing, links, full disks and locked folders do to a pack.
#include "PackFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <functional>

#include "BmpFixtures.h"
#include "FakePixelSource.h"
#include "Generator.h"
#include "Messages.h"

namespace sigil {
namespace {

namespace fs = std::filesystem;
using testing::AsPlainUser;
using testing::Error;
using testing::FilledSlots;
using testing::Information;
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
    const GenerationResult result = GenerateIconPack(pictures.Request(output.string()));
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
    for (const fs::path& output :
         {base / "missing" / "demo", readOnly, base / "folder", base / "pipe"}) {
        const Generated generated = Generate(kSmallAppIcons, output);
        EXPECT_EQ(generated.shown, std::vector{Error(text::kUnableToCreateFile)}) << output;
        EXPECT_EQ(generated.result.outcome, GenerationOutcome::FileNotCreated);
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
    EXPECT_EQ(ReadFileBytes(target), kOldPack);
    EXPECT_EQ(FileNames(disk.path()), std::vector<std::string>{"beach.pdb"});
}

// A folder its user may not create files in, holding a pack that user may write.
fs::path LockedFolderWithPack(const fs::path& base) {
    const fs::path folder = base / "locked";
    fs::create_directory(folder);
    WriteFileBytes(folder / "beach.pdb", kOldPack);
    if (geteuid() == 0) {
        chown(base.c_str(), 65534, 65534);
        chown((folder / "beach.pdb").c_str(), 65534, 65534);
    }
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    return folder;
}

TEST(PackFilesTest, WritablePackInALockedFolderIsRewrittenInPlace) {
    QTemporaryDir dir;
    const fs::path folder = LockedFolderWithPack(dir.path().toStdString());
    EXPECT_TRUE(AsPlainUser([&] {
        const Generated generated = Generate(kSmallAppIcons, folder / "beach");
        return generated.result.written() &&
               generated.shown == std::vector{Information(text::kSuccess)};
    }));
    EXPECT_EQ(ReadFileBytes(folder / "beach.pdb").size(), 21438u);
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"beach.pdb"});
    fs::permissions(folder, fs::perms::owner_all);
}

TEST(PackFilesTest, FailedWriteInPlacePutsTheOldPackBack) {
    SmallDisk disk("size=64k,mode=0777");
    if (!disk.mounted()) GTEST_SKIP() << "only root can mount a small disk";
    const fs::path folder = LockedFolderWithPack(disk.path());
    EXPECT_TRUE(AsPlainUser([&] {
        return Generate(kLargeAppIcons, folder / "beach").shown ==
               std::vector{Error(text::kCannotWriteRecord)};
    }));
    EXPECT_EQ(ReadFileBytes(folder / "beach.pdb"), kOldPack);
    fs::permissions(folder, fs::perms::owner_all);
}

}  // namespace
}  // namespace sigil
