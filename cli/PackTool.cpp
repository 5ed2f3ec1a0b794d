#include "PackTool.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "ErrorDisplay.h"
#include "Generator.h"
#include "IconSlotSet.h"
#include "Pdb_header.h"
#include "Pdb_reader.h"
#include "Pictures.h"

namespace sigil {

namespace {

constexpr char kVersion[] = "sigilwork-pack 1.0.0";

constexpr char kMainUsage[] =
    "Usage: sigilwork-pack COMMAND [OPTIONS]\n"
    "Builds, checks and unpacks Orbidex 5 icon packs (Palm OS .pdb files).\n"
    "\n"
    "Commands:\n"
    "  build    make a pack from .bmp files\n"
    "  inspect  check a pack and show what it holds\n"
    "  extract  write a pack's pictures as PNG files\n"
    "\n"
    "sigilwork-pack COMMAND --help shows a command's options; --version the version.\n";

constexpr char kBuildUsage[] =
    "Usage: sigilwork-pack build --kind large|small|category -o OUTPUT [OPTIONS]\n"
    "Makes an icon pack of fifteen slots from .bmp files.\n"
    "\n"
    "  --kind KIND              large (44x44 and 22x22), small (30x18 and 15x9) or\n"
    "                           category (18x18 and 9x9) icons\n"
    "  -o, --output OUTPUT      the pack; its extension becomes .pdb and its base name\n"
    "                           the database name\n"
    "  --high FILE              the next slot's high-density picture (repeatable)\n"
    "  --low FILE               the next slot's low-density picture (repeatable)\n"
    "  --high-dir DIR           the .bmp files of DIR in name order as high-density pictures\n"
    "  --low-dir DIR            the same for the low-density pictures\n"
    "  --transparent SLOT=#RRGGBB\n"
    "                           make that colour of slot SLOT (1 to 15) transparent\n"
    "  --transparent-all #RRGGBB\n"
    "                           the same for every slot (a --transparent for a slot wins)\n"
    "  --yes                    build even when pictures are missing (they become white)\n"
    "\n"
    "Exit status: 0 when the pack was written, 1 when it was not, 2 for bad usage.\n";

constexpr char kInspectUsage[] =
    "Usage: sigilwork-pack inspect PACK\n"
    "Checks PACK against the icon pack format and shows its name, kind, date and slots.\n"
    "Exit status: 0 for a sound pack, 1 when it breaks a rule or cannot be read, 2 for bad usage.\n";

constexpr char kExtractUsage[] =
    "Usage: sigilwork-pack extract PACK DIR\n"
    "Writes each slot's pictures to DIR as slot01-high.png, slot01-low.png, ...; the\n"
    "transparent colour is transparent where the slot's transparency is on.\n"
    "Exit status: 0 when written, 1 when PACK is not a sound pack or DIR cannot be written,\n"
    "2 for bad usage.\n";

// The --kind values are the kinds' names.
const char* DescriptionOf(const PackKind& kind) {
    if (kind.typeCode == kLargeAppIcons.typeCode) return "large app icons";
    if (kind.typeCode == kSmallAppIcons.typeCode) return "small app icons";
    return "category icons";
}

int Usage(std::ostream& err, const std::string& problem, const char* usage) {
    err << "sigilwork-pack: " << problem << "\n\n" << usage;
    return kExitUsage;
}

bool WantsHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
}

// "#RRGGBB" as people write colours, to 0x00BBGGRR.
std::optional<TColor> ParseColour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return ((value >> 16) & 0xFF) | (value & 0xFF00) | ((value & 0xFF) << 16);
}

std::string ColourText(TColor colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return text;
}

// The generation's messages on the terminal: errors to standard error, the success text to
// standard output, questions asked on the terminal or answered Cancel (OK with --yes).
class TerminalMessageBoxes final : public MessageBoxService {
public:
    TerminalMessageBoxes(std::ostream& out, std::ostream& err, std::istream* terminal, bool yes)
        : out_(out), err_(err), terminal_(terminal), yes_(yes) {}

    int Show(const std::string& text, const std::string&, unsigned flags) override {
        if (flags & MB_OKCANCEL) return Ask(text);
        if (flags & MB_ICONERROR) {
            err_ << "sigilwork-pack: " << text << "\n";
        } else {
            out_ << text << "\n";
            if (text == text::kSuccess) written_ = true;
        }
        return IDOK;
    }

    bool written() const { return written_; }

private:
    int Ask(const std::string& question) {
        if (yes_) {
            err_ << question << " yes (--yes)\n";
            return IDOK;
        }
        if (!terminal_) {
            err_ << question << " no: standard input is not a terminal; --yes builds anyway\n";
            return IDCANCEL;
        }
        err_ << question << " [y/N] " << std::flush;
        std::string answer;
        std::getline(*terminal_, answer);
        return answer == "y" || answer == "Y" || answer == "yes" ? IDOK : IDCANCEL;
    }

    std::ostream& out_;
    std::ostream& err_;
    std::istream* terminal_;
    bool yes_;
    bool written_ = false;
};

class StreamErrorDisplay final : public ErrorDisplay {
public:
    explicit StreamErrorDisplay(std::ostream& err) : err_(err) {}
    void Show(const QString& text) override {
        err_ << "sigilwork-pack: " << text.toStdString() << "\n";
    }

private:
    std::ostream& err_;
};

struct BuildOptions {
    const PackKind* kind = nullptr;
    std::string output;
    std::vector<std::string> high, low;
    std::string highDir, lowDir;
    std::map<int, TColor> transparent;
    std::optional<TColor> transparentAll;
    bool yes = false;
};

// The .bmp files of a directory in the order a file dialog lists them.
std::optional<QStringList> BitmapsIn(const std::string& directory) {
    const QDir dir(QString::fromStdString(directory));
    if (!dir.exists()) return std::nullopt;
    QStringList paths;
    // Name filters ignore case unless told otherwise, so this takes .BMP files as well.
    for (const QFileInfo& entry : dir.entryInfoList({QStringLiteral("*.bmp")}, QDir::Files)) {
        paths << entry.filePath();
    }
    return SortedByFileName(paths);
}

std::optional<std::string> ParseBuild(const std::vector<std::string>& args, BuildOptions& options) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const std::size_t equals = name.find('='); name.rfind("--", 0) == 0 &&
                                                       equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const auto takeValue = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        if (name == "--yes") {
            options.yes = true;
            continue;
        }
        const bool known = name == "--kind" || name == "-o" || name == "--output" ||
                           name == "--high" || name == "--low" || name == "--high-dir" ||
                           name == "--low-dir" || name == "--transparent" ||
                           name == "--transparent-all";
        if (!known) return "unknown option " + name;
        const std::optional<std::string> argument = takeValue();
        if (!argument) return name + " needs a value";
        if (name == "--kind") {
            options.kind = nullptr;
            for (const PackKind& kind : kPackKinds) {
                if (*argument == kind.name) options.kind = &kind;
            }
            if (!options.kind) return "unknown kind " + *argument + " (large, small or category)";
        } else if (name == "-o" || name == "--output") {
            options.output = *argument;
        } else if (name == "--high") {
            options.high.push_back(*argument);
        } else if (name == "--low") {
            options.low.push_back(*argument);
        } else if (name == "--high-dir") {
            options.highDir = *argument;
        } else if (name == "--low-dir") {
            options.lowDir = *argument;
        } else if (name == "--transparent-all") {
            options.transparentAll = ParseColour(*argument);
            if (!options.transparentAll) return "colour " + *argument + " is not #RRGGBB";
        } else {
            const std::size_t equals = argument->find('=');
            if (equals == std::string::npos) return "--transparent takes SLOT=#RRGGBB";
            const std::string slotText = argument->substr(0, equals);
            int slot = 0;
            if (slotText.empty() || slotText.size() > 2 ||
                !std::all_of(slotText.begin(), slotText.end(),
                             [](char c) { return c >= '0' && c <= '9'; }) ||
                (slot = std::stoi(slotText)) < 1 || slot > kSlotCount) {
                return "slot " + slotText + " is not 1 to 15";
            }
            const std::optional<TColor> colour = ParseColour(argument->substr(equals + 1));
            if (!colour) return "colour " + argument->substr(equals + 1) + " is not #RRGGBB";
            options.transparent[slot] = *colour;
        }
    }
    if (!options.kind) return "--kind is missing";
    if (options.output.empty()) return "-o OUTPUT is missing";
    if (!options.high.empty() && !options.highDir.empty()) return "give --high or --high-dir, not both";
    if (!options.low.empty() && !options.lowDir.empty()) return "give --low or --low-dir, not both";
    return std::nullopt;
}

// The pictures of one resolution, from the file list or the directory.
std::optional<std::string> Pictures(const std::vector<std::string>& files, const std::string& dir,
                                    const char* what, QStringList& paths) {
    if (!dir.empty()) {
        const std::optional<QStringList> found = BitmapsIn(dir);
        if (!found) return "directory " + dir + " does not exist";
        paths = *found;
    } else {
        for (const std::string& file : files) paths << QString::fromStdString(file);
    }
    if (paths.size() > kSlotCount) {
        return std::to_string(paths.size()) + " " + what +
               " pictures given, but a pack has 15 slots; nothing was written";
    }
    return std::nullopt;
}

int Build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
          std::istream* terminal) {
    if (WantsHelp(args)) {
        out << kBuildUsage;
        return kExitWritten;
    }
    BuildOptions options;
    if (const std::optional<std::string> problem = ParseBuild(args, options)) {
        return Usage(err, *problem, kBuildUsage);
    }
    QStringList high, low;
    for (const auto& problem : {Pictures(options.high, options.highDir, "high-density", high),
                                Pictures(options.low, options.lowDir, "low-density", low)}) {
        if (problem) {
            err << "sigilwork-pack: " << *problem << "\n";
            return kExitUsage;
        }
    }

    TerminalMessageBoxes messages(out, err, terminal, options.yes);
    ScopedMessageBoxService messageGuard(messages);
    StreamErrorDisplay errors(err);
    ScopedErrorDisplay errorGuard(errors);

    IconSlotSet slotSet(*options.kind);
    if (!slotSet.LoadAll(Resolution::High, high) || !slotSet.LoadAll(Resolution::Low, low)) {
        return kExitFailed;
    }
    if (options.transparentAll) slotSet.SetTransparencyForAll(*options.transparentAll);
    for (const auto& [slot, colour] : options.transparent) {
        slotSet.SetTransparency(*slotSet.SlotByTag(slot - 1), true, colour);
    }
    GenerateIconPack(slotSet.MakeRequest(QString::fromStdString(options.output)));
    return messages.written() ? kExitWritten : kExitFailed;
}

struct LoadedPack {
    std::size_t size = 0;  // of what was read
    bool tooLarge = false;
    PackContents contents;
};

// Reads and checks a pack, reading no more of the file than the largest pack could hold.
std::optional<LoadedPack> LoadPack(const std::string& path, std::ostream& err) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        err << "sigilwork-pack: " << path << " is a directory\n";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "sigilwork-pack: cannot open " << path << "\n";
        return std::nullopt;
    }
    const std::size_t limit = MaxIconPackBytes();
    std::vector<std::uint8_t> bytes(limit + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        err << "sigilwork-pack: cannot read " << path << "\n";
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    LoadedPack pack;
    pack.size = bytes.size();
    pack.tooLarge = bytes.size() > limit;
    pack.contents = ReadIconPack(bytes);
    if (pack.tooLarge) {
        pack.contents.problems.insert(
            pack.contents.problems.begin(),
            {limit, "the file is longer than the largest icon pack (" + std::to_string(limit) +
                        " bytes)"});
    }
    return pack;
}

std::string DateText(std::uint32_t palmSeconds) {
    const std::time_t unix = static_cast<std::time_t>(palmSeconds) - kPalmEpochOffset;
    std::tm parts{};
    if (!gmtime_r(&unix, &parts)) return "unknown";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

void PrintProblems(const std::vector<PackProblem>& problems, std::ostream& out) {
    if (problems.empty()) {
        out << "\nNo problems found.\n";
        return;
    }
    out << "\n" << problems.size() << (problems.size() == 1 ? " problem:\n" : " problems:\n");
    for (const PackProblem& problem : problems) {
        out << "  offset " << problem.offset << ": " << problem.text << "\n";
    }
}

std::optional<int> ReadArguments(const std::vector<std::string>& args, std::size_t count,
                                 const char* usage, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << usage;
        return kExitWritten;
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i].size() > 1 && args[i][0] == '-') {
            return Usage(err, "unknown option " + args[i], usage);
        }
    }
    if (args.size() != count + 1) return Usage(err, "wrong number of arguments", usage);
    return std::nullopt;
}

int Inspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (const std::optional<int> done = ReadArguments(args, 1, kInspectUsage, out, err)) {
        return *done;
    }
    const std::optional<LoadedPack> loaded = LoadPack(args[1], err);
    if (!loaded) return kExitFailed;
    const PackContents& pack = loaded->contents;

    out << "File:          " << args[1] << " (" << loaded->size << (loaded->tooLarge ? "+" : "")
        << " bytes)\n";
    if (pack.headerRead) {
        out << "Database name: " << Windows1252ToUtf8(pack.name) << "\n";
        out << "Kind:          "
            << (pack.kind ? DescriptionOf(*pack.kind) : "not an icon pack kind") << " (\""
            << std::string(pack.typeCode.begin(), pack.typeCode.end()) << "\")\n";
        out << "Created:       " << DateText(pack.creationDate) << " UTC\n";
        out << "Records:       " << pack.recordCount << "\n";
    }
    if (!pack.iconSlots.empty()) {
        out << "\nSlot  High     Low      Transparency\n";
        for (const PackSlot& slot : pack.iconSlots) {
            char line[96];
            std::snprintf(line, sizeof line, "%4d  %-7s  %-7s  %s\n", slot.number,
                          (std::to_string(slot.high.width) + "x" + std::to_string(slot.high.height)).c_str(),
                          (std::to_string(slot.low.width) + "x" + std::to_string(slot.low.height)).c_str(),
                          slot.transparent ? ("on, " + ColourText(slot.transparentColour)).c_str()
                                           : "off");
            out << line;
        }
    }
    PrintProblems(pack.problems, out);
    return pack.ok() ? kExitWritten : kExitFailed;
}

QImage ToImage(const DecodedBitmap& bitmap, bool transparent, std::uint16_t transparentValue) {
    QImage image(bitmap.width, bitmap.height, QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint16_t pixel = bitmap.pixels[static_cast<std::size_t>(y * bitmap.width + x)];
            const int r = (pixel >> 11) & 0x1F, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
            const int alpha = transparent && pixel == transparentValue ? 0 : 255;
            row[x] = qRgba((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), alpha);
        }
    }
    return image;
}

int Extract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (const std::optional<int> done = ReadArguments(args, 2, kExtractUsage, out, err)) {
        return *done;
    }
    const std::optional<LoadedPack> loaded = LoadPack(args[1], err);
    if (!loaded) return kExitFailed;
    const PackContents& pack = loaded->contents;
    if (!pack.ok()) {
        err << "sigilwork-pack: " << args[1] << " is not a sound icon pack; "
            << "sigilwork-pack inspect lists its problems\n";
        return kExitFailed;
    }
    const QDir dir(QString::fromStdString(args[2]));
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "sigilwork-pack: cannot create directory " << args[2] << "\n";
        return kExitFailed;
    }
    for (const PackSlot& slot : pack.iconSlots) {
        const struct {
            const DecodedBitmap& bitmap;
            const char* resolution;
        } pictures[] = {{slot.high, "high"}, {slot.low, "low"}};
        for (const auto& picture : pictures) {
            const QString name =
                QString("slot%1-%2.png").arg(slot.number, 2, 10, QChar('0')).arg(picture.resolution);
            const QImage image = ToImage(picture.bitmap, slot.transparent, slot.transparentValue);
            if (!image.save(dir.filePath(name), "PNG")) {
                err << "sigilwork-pack: cannot write " << dir.filePath(name).toStdString() << "\n";
                return kExitFailed;
            }
        }
    }
    out << "Wrote " << 2 * pack.iconSlots.size() << " pictures to " << args[2] << "\n";
    return kExitWritten;
}

}  // namespace

int RunPackTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                std::istream* terminal) {
    if (args.empty()) return Usage(err, "no command given", kMainUsage);
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        out << kMainUsage;
        return kExitWritten;
    }
    if (command == "--version") {
        out << kVersion << "\n";
        return kExitWritten;
    }
    if (command == "build") return Build(args, out, err, terminal);
    if (command == "inspect") return Inspect(args, out, err);
    if (command == "extract") return Extract(args, out, err);
    return Usage(err, "unknown command " + command, kMainUsage);
}

}  // namespace sigil
