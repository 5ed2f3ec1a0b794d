#include "Generator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <streambuf>
#include <system_error>

#include "Bmpresource.h"
#include "Pdb_header.h"
#include "Pdb_record.h"

namespace sigil {

namespace fs = std::filesystem;

namespace {

void ShowError(std::string_view message) {
    ShowMessageBox(std::string(message), std::string(text::kGeneratingCaption), MB_ICONERROR);
}

bool AskToGoOn(std::string_view question) {
    return ShowMessageBox(std::string(question), std::string(text::kCheckupCaption),
                          MB_ICONQUESTION | MB_OKCANCEL) != IDCANCEL;
}

bool AllDefined(const std::array<PixelSource*, kSlotCount>& pictures) {
    for (const PixelSource* picture : pictures) {
        if (!picture || !picture->IsDefined()) return false;
    }
    return true;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::optional<std::size_t> outputByteLimit;

// Passes writes through to the file until the byte limit is reached.
class LimitedStreamBuf final : public std::streambuf {
public:
    LimitedStreamBuf(std::streambuf& target, std::size_t limit) : target_(target), limit_(limit) {}

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        const std::streamsize room = position_ < limit_ ? limit_ - position_ : 0;
        const std::streamsize written = target_.sputn(data, std::min(count, room));
        position_ += static_cast<std::size_t>(written);
        return written;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    pos_type seekoff(off_type offset, std::ios::seekdir dir, std::ios::openmode which) override {
        return Track(target_.pubseekoff(offset, dir, which));
    }
    pos_type seekpos(pos_type position, std::ios::openmode which) override {
        return Track(target_.pubseekpos(position, which));
    }
    int sync() override { return target_.pubsync(); }

private:
    pos_type Track(pos_type position) {
        if (position != pos_type(off_type(-1))) position_ = static_cast<std::size_t>(position);
        return position;
    }

    std::streambuf& target_;
    std::size_t limit_;
    std::size_t position_ = 0;
};

bool IsReadOnly(const fs::path& target) {
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (error || !fs::exists(status)) return false;
    if (!fs::is_regular_file(status)) return true;
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) return true;
    std::FILE* probe = std::fopen(target.c_str(), "r+b");
    if (!probe) return true;
    std::fclose(probe);
    return false;
}

// A new file beside the target that takes the target's place only once it is complete; removed
// again on every other way out.
class ReplacementFile {
public:
    explicit ReplacementFile(fs::path target) : target_(std::move(target)) {}
    ~ReplacementFile() { Discard(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool Create() {
        if (IsReadOnly(target_)) return false;
        fs::path directory = target_.parent_path();
        if (directory.empty()) directory = ".";
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < 16 && temporary_.empty(); ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
            std::string name = target_.filename().string();
            name.insert(0, 1, '.');
            name.append(suffix);
            const fs::path candidate = directory / name;
            // "x": created here and now, never an existing file.
            if (std::FILE* created = std::fopen(candidate.c_str(), "wbx")) {
                std::fclose(created);
                temporary_ = candidate;
            }
        }
        if (temporary_.empty()) return false;
        KeepTargetPermissions();
        file_.open(temporary_, std::ios::binary | std::ios::out | std::ios::trunc);
        if (!file_.good()) return false;
        if (outputByteLimit) {
            limited_.emplace(*file_.rdbuf(), *outputByteLimit);
            stream_.rdbuf(&*limited_);
        } else {
            stream_.rdbuf(file_.rdbuf());
        }
        return true;
    }

    std::ostream& Stream() { return stream_; }

    // Flushes, closes and renames over the target.
    bool Commit() {
        stream_.flush();
        const bool flushed = stream_.good();
        stream_.rdbuf(nullptr);
        file_.close();
        if (!flushed || file_.fail()) return false;
        std::error_code error;
        fs::rename(temporary_, target_, error);
        if (error) return false;
        temporary_.clear();
        return true;
    }

private:
    void KeepTargetPermissions() {
        std::error_code error;
        const fs::file_status status = fs::status(target_, error);
        if (!error && fs::exists(status)) {
            fs::permissions(temporary_, status.permissions(), error);
        }
    }

    void Discard() {
        stream_.rdbuf(nullptr);
        if (file_.is_open()) file_.close();
        if (!temporary_.empty()) {
            std::error_code ignored;
            fs::remove(temporary_, ignored);
            temporary_.clear();
        }
    }

    fs::path target_;
    fs::path temporary_;
    std::ofstream file_;
    std::optional<LimitedStreamBuf> limited_;
    std::ostream stream_{nullptr};
};

}  // namespace

std::optional<PackKind> PackKindByTypeCode(const TypeCode& typeCode) {
    for (const PackKind& kind : kPackKinds) {
        if (kind.typeCode == typeCode) return kind;
    }
    return std::nullopt;
}

PathParts SplitPath(std::string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        parts.drive = path.substr(0, 2);
        path.remove_prefix(2);
    }
    std::size_t elementStart = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (IsSeparator(path[i])) elementStart = i + 1;
    }
    parts.directory = path.substr(0, elementStart);
    const std::string_view element = path.substr(elementStart);
    const std::size_t dot = element.rfind('.');
    parts.name = element.substr(0, dot);
    if (dot != std::string_view::npos) parts.extension = element.substr(dot);
    return parts;
}

std::string MergePath(const PathParts& parts) {
    return parts.drive + parts.directory + parts.name + parts.extension;
}

std::string PackFilePath(std::string_view outputPath) {
    PathParts parts = SplitPath(outputPath);
    parts.extension = ".pdb";
    return MergePath(parts);
}

std::string PackDatabaseName(std::string_view outputPath) {
    return Utf8ToWindows1252(SplitPath(outputPath).name);
}

bool CheckIconsDefined(const std::array<PixelSource*, kSlotCount>& highPictures,
                       const std::array<PixelSource*, kSlotCount>& lowPictures) {
    if (!AllDefined(highPictures) && !AskToGoOn(text::kHighMissing)) return false;
    if (!AllDefined(lowPictures) && !AskToGoOn(text::kLowMissing)) return false;
    return true;
}

bool BuildIconRecords(std::int32_t width, std::int32_t height, RecList& recList,
                      const std::array<PixelSource*, kSlotCount>& highPictures,
                      const std::array<PixelSource*, kSlotCount>& lowPictures,
                      const std::array<bool, kSlotCount>& transparent,
                      const std::array<TColor, kSlotCount>& colours) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        IconRecord record;
        if (!MakeIconRecord(width, height, highPictures[slot], lowPictures[slot],
                            transparent[slot], colours[slot], record)) {
            ShowError(text::kCannotGenerateResource);
            return false;
        }
        AddRecord(recList, record.length, std::move(record.block));
    }
    return true;
}

bool WritePdbFile(std::ostream& stream, std::string_view databaseName, const TypeCode& typeCode,
                  const RecList& recList) {
    const std::size_t count = RecCount(recList);
    if (count > 0xFFFF || !WritePdbHeader(stream, databaseName, typeCode,
                                          static_cast<std::uint16_t>(count))) {
        ShowError(text::kCannotWriteHeader);
        return false;
    }
    std::uint32_t bytesBefore = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!WriteRecordEntry(stream, count, bytesBefore)) {
            ShowError(text::kCannotWriteEntry);
            return false;
        }
        bytesBefore += RecAt(recList, i).length;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> bytes = RecAt(recList, i).bytes();
        stream.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
        if (!stream.good()) {
            ShowError(text::kCannotWriteRecord);
            return false;
        }
    }
    return true;
}

void GenerateIconPack(const GenerationRequest& request) {
    if (!CheckIconsDefined(request.highPictures, request.lowPictures)) return;
    const RecListPtr recList = NewRecList();
    if (!BuildIconRecords(request.width, request.height, *recList, request.highPictures,
                          request.lowPictures, request.transparent, request.transparentColour)) {
        ShowError(text::kUnableToGenerateRecords);
        return;
    }
    ReplacementFile file{fs::path(PackFilePath(request.outputPath))};
    if (!file.Create()) {
        ShowError(text::kUnableToCreateFile);
        return;
    }
    if (!WritePdbFile(file.Stream(), PackDatabaseName(request.outputPath), request.typeCode,
                      *recList)) {
        return;
    }
    if (!file.Commit()) {
        ShowError(text::kCannotWriteRecord);
        return;
    }
    ShowMessageBox(std::string(text::kSuccess), std::string(text::kGeneratingCaption),
                   MB_ICONINFORMATION);
}

ScopedOutputByteLimit::ScopedOutputByteLimit(std::size_t limit) : previous_(outputByteLimit) {
    outputByteLimit = limit;
}

ScopedOutputByteLimit::~ScopedOutputByteLimit() { outputByteLimit = previous_; }

}  // namespace sigil
