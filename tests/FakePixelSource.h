// Test fixtures: an in-memory picture behind PixelSource, a message-box service that records
// every message and answers from a script, pack files kept in memory, and a scratch directory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Colour.h"
#include "Generation_request.h"
#include "Generator.h"
#include "Message_box.h"
#include "Messages.h"
#include "Pack_kinds.h"
#include "Pack_output.h"
#include "Pixel_source.h"

namespace sigil::testing {

class FakePixelSource final : public PixelSource {
public:
    // An empty slot of the given nominal size: the first read leaves a white picture in it.
    static FakePixelSource Empty(std::int32_t nominalWidth, std::int32_t nominalHeight);
    // A picture whose pixel (x, y) is colourAt(x, y).
    FakePixelSource(std::int32_t width, std::int32_t height,
                    const std::function<TColor(std::int32_t, std::int32_t)>& colourAt);
    FakePixelSource(std::int32_t width, std::int32_t height, TColor fill);

    bool IsDefined() const override { return defined_; }
    Extent Size() override;
    TColor PixelAt(std::int32_t x, std::int32_t y) override;
    void ReadRow(std::int32_t x, std::int32_t y, std::span<TColor> out) override;
    std::optional<PixelRows> Rows() override;
    // Makes Rows give nothing, so that the encoder reads through ReadRow as for other sources.
    void HideRows() { rowsHidden_ = true; }

private:
    FakePixelSource() = default;
    void MakeWhiteIfEmpty();

    bool defined_ = false;
    bool rowsHidden_ = false;
    Extent extent_;
    std::vector<TColor> pixels_;
};

struct ShownMessage {
    std::string text;
    std::string caption;
    unsigned flags;
    bool operator==(const ShownMessage&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownMessage& message);

// Installed for its lifetime; answers questions from the script, then IDOK.
class RecordingMessageBoxes final : public MessageBoxService {
public:
    RecordingMessageBoxes() : guard_(*this) {}
    explicit RecordingMessageBoxes(std::deque<int> answers)
        : answers_(std::move(answers)), guard_(*this) {}

    int Show(const std::string& text, const std::string& caption, unsigned flags) override;

    std::vector<ShownMessage> shown;

private:
    std::deque<int> answers_;
    ScopedMessageBoxService guard_;
};

ShownMessage Error(std::string_view text);
ShownMessage Question(std::string_view text);
ShownMessage Information(std::string_view text);

// Collects what is written.
class MemorySink final : public ByteSink {
public:
    bool Write(std::span<const std::uint8_t> bytes) override {
        this->bytes.insert(this->bytes.end(), bytes.begin(), bytes.end());
        return true;
    }
    std::vector<std::uint8_t> bytes;
};

// Pack files kept in memory. A file appears in `files` only when committed; writes fail past
// `byteLimit` bytes of one file.
class MemoryPackFiles final : public PackOutputService {
public:
    std::unique_ptr<PackOutput> Create(const std::string& path) override;

    std::map<std::string, std::vector<std::uint8_t>> files;
    std::set<std::string> refused;  // paths that cannot be created
    std::optional<std::size_t> byteLimit;
    bool commitFails = false;
};

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    const std::filesystem::path& path() const { return path_; }
    std::vector<std::string> FileNames() const;

private:
    std::filesystem::path path_;
};

// A user without root's right to read and write anywhere: the one running when not root, else
// "nobody"; none when root and the system has no "nobody".
struct PlainUser {
    uid_t uid;
    gid_t gid;
};
std::optional<PlainUser> FindPlainUser();
// Makes this process that user, for a child process looked up before the fork (the lookup may
// load libraries); true when it is that user now.
bool BecomePlainUser(const PlainUser& user);

// Runs the check as a plain user: as it is when not root, else in a child process that has
// become "nobody". True when the check held.
bool AsPlainUser(const std::function<bool()>& check);
// Whether the plain user may look into the folder: root's private temporary folder (TMPDIR made
// by mktemp -d) keeps "nobody" out of everything in it, and a test that needs that user skips.
bool PlainUserReaches(const std::filesystem::path& folder);
inline constexpr const char* kPlainUserShutOut =
    "the temporary folder is closed to \"nobody\"; give root a TMPDIR that others may enter";

// Holds a path at the given permissions for its lifetime and then gives its owner every right
// back, also when the test stops early, so that the scratch folder around it can be removed.
class LockedPath {
public:
    LockedPath(std::filesystem::path path, std::filesystem::perms perms);
    ~LockedPath();
    LockedPath(const LockedPath&) = delete;
    LockedPath& operator=(const LockedPath&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
// The file's bytes with its creation and modification dates zeroed, to compare two packs.
std::vector<std::uint8_t> UndatedPack(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Thirty pictures of a pack kind at their nominal sizes, each slot with its own colours.
struct FilledSlots {
    explicit FilledSlots(const PackKind& kind);
    GenerationRequest Request(const std::string& outputPath);

    PackKind kind;
    std::vector<FakePixelSource> high;
    std::vector<FakePixelSource> low;
};

// A distinct colour for each pixel of each slot picture.
TColor SampleColour(int slot, bool high, std::int32_t x, std::int32_t y);

}  // namespace sigil::testing
