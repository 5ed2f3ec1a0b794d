/*
 * Runs pack generation in tests against pictures, message boxes and pack files held in memory, and
 * adds helpers for real files and permissions. FilledSlots paints its pictures with SampleColour
 * and hands pointers to them over in a GenerationRequest. Whatever is written through
 * MemoryPackFiles stays private to one output until Commit copies it into the shared map, where a
 * test looks for it. The permission helpers switch user only in a forked child, so the test
 * process keeps its own rights.
 */
#include "FakePixelSource.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <random>
#include <utility>

namespace sigil::testing {

// Leaves defined_ false and pixels_ empty; only the nominal extent is known until MakeWhiteIfEmpty
// runs.
FakePixelSource FakePixelSource::Empty(std::int32_t nominalWidth, std::int32_t nominalHeight) {
    FakePixelSource source;
    source.extent_ = {nominalWidth, nominalHeight};
    return source;
}

FakePixelSource::FakePixelSource(std::int32_t width, std::int32_t height,
                                 const std::function<TColor(std::int32_t, std::int32_t)>& colourAt)
    : defined_(true), extent_{width, height} {
    pixels_.reserve(static_cast<std::size_t>(width * height));
    for (std::int32_t y = 0; y < height; ++y) {
        // Row by row from the top, the order in which PixelAt and ReadRow compute their index. The
        // mask clears the top byte, whatever colourAt puts there.
        for (std::int32_t x = 0; x < width; ++x) pixels_.push_back(colourAt(x, y) & 0x00FFFFFF);
    }
}

FakePixelSource::FakePixelSource(std::int32_t width, std::int32_t height, TColor fill)
    : FakePixelSource(width, height, [fill](std::int32_t, std::int32_t) { return fill; }) {}

// Every reading method calls this first, even Size, so IsDefined turns true after any of them.
// Once defined_ is set the pixels are left alone.
void FakePixelSource::MakeWhiteIfEmpty() {
    if (defined_) return;
    pixels_.assign(static_cast<std::size_t>(extent_.width * extent_.height), kWhite);
    defined_ = true;
}

Extent FakePixelSource::Size() {
    MakeWhiteIfEmpty();
    return extent_;
}

TColor FakePixelSource::PixelAt(std::int32_t x, std::int32_t y) {
    MakeWhiteIfEmpty();
    if (x < 0 || y < 0 || x >= extent_.width || y >= extent_.height) return kNoPixel;
    return pixels_[static_cast<std::size_t>(y * extent_.width + x)];
}

// The rows are the pixels_ buffer itself, with a stride of exactly one width, so they last no
// longer than this picture. With rows hidden, the call still turns an empty slot white.
std::optional<PixelRows> FakePixelSource::Rows() {
    MakeWhiteIfEmpty();
    if (rowsHidden_) return std::nullopt;
    return PixelRows{pixels_.data(), static_cast<std::size_t>(extent_.width),
                     PixelRows::Order::TColor};
}

// Fills all of out in three parts: kNoPixel, picture pixels, kNoPixel. For a width of 4, x = -2
// and 8 entries, end is 6, first 0, last 4 and before 2, giving 2 missing, 4 real and 2 missing
// pixels.
void FakePixelSource::ReadRow(std::int32_t x, std::int32_t y, std::span<TColor> out) {
    // Rows are copied directly, as a real picture's scan lines would be.
    MakeWhiteIfEmpty();
    const bool rowInside = y >= 0 && y < extent_.height;
    // Summed in 64 bits, so that an x near the 32-bit limit cannot overflow.
    const std::int64_t end = std::int64_t{x} + static_cast<std::int64_t>(out.size());
    const std::int64_t first = rowInside ? std::clamp<std::int64_t>(x, 0, extent_.width) : 0;
    // The lower bound is first, so the copied range is empty, never negative, when the request
    // lies wholly to one side. A row outside the picture makes both 0, and the two fills then
    // cover everything.
    const std::int64_t last = rowInside ? std::clamp<std::int64_t>(end, first, extent_.width) : 0;
    // Outside the picture, before and after the part inside it, there is no pixel.
    const auto before =
        static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(first - x, 0, end - x));
    std::fill(out.begin(), out.begin() + before, kNoPixel);
    const TColor* row =
        pixels_.data() + (rowInside ? static_cast<std::size_t>(y) * extent_.width : 0);
    std::copy(row + first, row + last, out.begin() + before);
    std::fill(out.begin() + before + (last - first), out.end(), kNoPixel);
}

std::ostream& operator<<(std::ostream& out, const ShownMessage& message) {
    // std::hex stays set on a stream, so std::dec follows to keep later numbers decimal.
    return out << "{\"" << message.text << "\", \"" << message.caption << "\", 0x" << std::hex
               << message.flags << std::dec << "}";
}

// Each message takes the next scripted answer whatever its flags, so a script needs entries for
// errors and information shown before the question it is meant for.
int RecordingMessageBoxes::Show(const std::string& text, const std::string& caption,
                                unsigned flags) {
    shown.push_back({text, caption, flags});
    if (answers_.empty()) return IDOK;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

// This and the next two build expected records; comparing them with shown demands equal text,
// caption and flags. A question carries the checkup caption, unlike the other two.
ShownMessage Error(std::string_view text) {
    return {std::string(text), std::string(text::kGeneratingCaption), MB_ICONERROR};
}
ShownMessage Question(std::string_view text) {
    return {std::string(text), std::string(text::kCheckupCaption), MB_ICONQUESTION | MB_OKCANCEL};
}
ShownMessage Information(std::string_view text) {
    return {std::string(text), std::string(text::kGeneratingCaption), MB_ICONINFORMATION};
}

namespace {

// Buffers one file and refers back to its owner, which must outlive it. Destroyed without a
// Commit, it leaves no trace in files.
class MemoryPackFile final : public PackOutput {
public:
    MemoryPackFile(MemoryPackFiles& owner, std::string path)
        : owner_(owner), path_(std::move(path)) {}

    bool Write(std::span<const std::uint8_t> bytes) override {
        // With a limit of 10 and 8 bytes held, room is 2: a write of 5 stores 2 bytes and returns
        // false, like a disk that fills up midway. The min keeps the unsigned subtraction from
        // wrapping if the limit is set below what is already held.
        const std::size_t room =
            owner_.byteLimit ? *owner_.byteLimit - std::min(*owner_.byteLimit, bytes_.size())
                             : bytes.size();
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.begin() + std::min(room, bytes.size()));
        return room >= bytes.size();
    }

    bool Commit() override {
        if (owner_.commitFails) return false;
        // Replaces an earlier file of the same path.
        owner_.files[path_] = bytes_;
        return true;
    }

private:
    MemoryPackFiles& owner_;
    std::string path_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<PackOutput> MemoryPackFiles::Create(const std::string& path) {
    if (refused.count(path)) return nullptr;
    return std::make_unique<MemoryPackFile>(*this, path);
}

ScratchDirectory::ScratchDirectory() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("sigilwork-test-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

// A test may have taken rights from the folder itself, which would stop its removal. The
// error_code overloads keep the destructor from throwing.
ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDirectory::FileNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<PlainUser> FindPlainUser() {
    if (geteuid() != 0) return PlainUser{geteuid(), getegid()};
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return std::nullopt;
    return PlainUser{nobody->pw_uid, nobody->pw_gid};
}

// The order matters: once setuid has given up root, the process may no longer change its groups.
bool BecomePlainUser(const PlainUser& user) {
    if (geteuid() != 0) return true;
    // Root's groups go too, or "nobody" would keep them.
    return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}

// False means that the check failed, that no plain user exists, or that the child died from a
// signal. What the check changes in memory is lost with the child; only its result comes back, as
// the exit status.
bool AsPlainUser(const std::function<bool()>& check) {
    if (geteuid() != 0) return check();
    const std::optional<PlainUser> user = FindPlainUser();
    if (!user) return false;
    const pid_t child = fork();
    // _exit leaves without running the exit handlers or flushing the stream buffers inherited from
    // the test process.
    if (child == 0) _exit(BecomePlainUser(*user) && check() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// For a folder, X_OK is the right to enter it. access goes by the real user id, which setuid
// called by root changes as well.
bool PlainUserReaches(const std::filesystem::path& folder) {
    return AsPlainUser([&] { return access(folder.c_str(), X_OK) == 0; });
}

// Throws when the permissions cannot be set, so a test does not go on with a path that is still
// open.
LockedPath::LockedPath(std::filesystem::path path, std::filesystem::perms perms)
    : path_(std::move(path)) {
    std::filesystem::permissions(path_, perms);
}

LockedPath::~LockedPath() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    // In one read, which a test reading a pack hundreds of times notices.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // Opened at its end, the stream's position is the file's size; it is -1 when opening failed,
    // and the result is then empty.
    const std::streamoff size = in.tellg();
    if (size < 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // Keeps only what was really read, should the file have shrunk meanwhile.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::vector<std::uint8_t> UndatedPack(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    // Clears bytes 36 to 43; a file too short to hold them all is returned unchanged.
    if (bytes.size() >= 44) std::fill(bytes.begin() + 36, bytes.begin() + 44, 0);
    return bytes;
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Red sits in the low byte, and high alters green alone. Slot 2, high, at (3, 4) gives red 111 +
// 22 = 133, green (212 + 101) & 0xFF = 57 and blue 12 + 58 = 70, so 0x463985.
TColor SampleColour(int slot, bool high, std::int32_t x, std::int32_t y) {
    const auto r = static_cast<TColor>((x * 37 + slot * 11) & 0xFF);
    const auto g = static_cast<TColor>((y * 53 + (high ? 101 : 7)) & 0xFF);
    const auto b = static_cast<TColor>((x * y + slot * 29) & 0xFF);
    return r | (g << 8) | (b << 16);
}

FilledSlots::FilledSlots(const PackKind& packKind) : kind(packKind) {
    high.reserve(kSlotCount);
    low.reserve(kSlotCount);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        high.emplace_back(kind.width, kind.height, [slot](std::int32_t x, std::int32_t y) {
            return SampleColour(slot, true, x, y);
        });
        low.emplace_back(kind.lowWidth(), kind.lowHeight(), [slot](std::int32_t x, std::int32_t y) {
            return SampleColour(slot, false, x, y);
        });
    }
}

// The request points into high and low, so this object must outlive it and neither vector may be
// resized meanwhile.
GenerationRequest FilledSlots::Request(const std::string& outputPath) {
    GenerationRequest request;
    request.outputPath = outputPath;
    request.typeCode = kind.typeCode;
    request.width = kind.width;
    request.height = kind.height;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        request.highPictures[slot] = &high[slot];
        request.lowPictures[slot] = &low[slot];
        request.transparentColour[slot] = kWhite;
    }
    return request;
}

}  // namespace sigil::testing
