// sigilwork-pack build: an icon pack from bitmap files, through the same slot set and
// generation as the program's editor forms.
#include <filesystem>
#include <map>

#include "Commands.h"
#include "ErrorDisplay.h"
#include "Generator.h"
#include "IconSlotSet.h"
#include "PackFiles.h"
#include "PackTool.h"
#include "Pack_kinds.h"
#include "Pictures.h"

namespace sigil {

namespace {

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
    "  --transparent SLOT=COLOUR\n"
    "                           make that colour of slot SLOT (1 to 15) transparent; a\n"
    "                           colour is #RRGGBB or a name such as magenta\n"
    "  --transparent-all COLOUR\n"
    "                           the same for every slot (a --transparent for a slot wins)\n"
    "  --yes                    build even when pictures are missing (they become white)\n"
    "  --                       ends the options\n"
    "\n"
    "Exit status: 0 when the pack was written, 1 when it was not, 2 for bad usage.\n";

// The generation's messages on the terminal: errors to standard error, the success text to
// standard output, questions asked on the terminal or answered Cancel (OK with --yes).
class TerminalMessageBoxes final : public MessageBoxService {
public:
    TerminalMessageBoxes(std::ostream& out, std::ostream& err, std::istream* terminal, bool yes)
        : out_(out), err_(err), terminal_(terminal), yes_(yes) {}

    int Show(const std::string& text, const std::string&, unsigned flags) override {
        if (flags & MB_OKCANCEL) return Ask(text);
        if (flags & MB_ICONERROR) {
            Complain(err_, text);
        } else {
            out_ << TerminalText(text) << "\n";
        }
        return IDOK;
    }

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
};

class StreamErrorDisplay final : public ErrorDisplay {
public:
    explicit StreamErrorDisplay(std::ostream& err) : err_(err) {}
    void Show(const QString& text) override { Complain(err_, text.toStdString()); }

private:
    std::ostream& err_;
};

struct BuildOptions {
    PackKind kind{};
    QString output;
    QStringList high, low;
    std::map<int, TColor> transparent;
    std::optional<TColor> transparentAll;
    bool yes = false;
};

const QCommandLineOption kKind(QStringLiteral("kind"), {}, QStringLiteral("KIND"));
const QCommandLineOption kOutput(QStringList{QStringLiteral("o"), QStringLiteral("output")}, {},
                                 QStringLiteral("OUTPUT"));
const QCommandLineOption kHigh(QStringLiteral("high"), {}, QStringLiteral("FILE"));
const QCommandLineOption kLow(QStringLiteral("low"), {}, QStringLiteral("FILE"));
const QCommandLineOption kHighDir(QStringLiteral("high-dir"), {}, QStringLiteral("DIR"));
const QCommandLineOption kLowDir(QStringLiteral("low-dir"), {}, QStringLiteral("DIR"));
const QCommandLineOption kTransparent(QStringLiteral("transparent"), {},
                                      QStringLiteral("SLOT=COLOUR"));
const QCommandLineOption kTransparentAll(QStringLiteral("transparent-all"), {},
                                         QStringLiteral("COLOUR"));
const QCommandLineOption kYes(QStringLiteral("yes"));

// What went wrong with the options, and how the tool ends for it.
struct Problem {
    std::string text;
    int status = kExitUsage;
};

bool HasBitmapExtension(const std::string& name) {
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == ".bmp";
}

// The .bmp entries of a directory in the order a file dialog lists them. Listed with the
// standard library, which gives names as their bytes: Qt's listing would turn a name that is
// not UTF-8 into one that names no file. An entry that is no readable picture stays in the
// list, so that loading it names it instead of moving every later picture up a slot.
std::optional<Problem> BitmapsIn(const std::string& directory, QStringList& paths) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error) {
        return Problem{"cannot read directory " + directory + ": " + error.message(), kExitFailed};
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!HasBitmapExtension(name)) continue;
        if (!IsUtf8(name)) {
            return Problem{"the file name " + name + " in " + directory +
                               " is not valid UTF-8, and such a name cannot be opened",
                           kExitFailed};
        }
        names.push_back(entry.path().string());
    }
    for (const std::string& name : names) paths << QString::fromStdString(name);
    paths = SortedByFileName(paths);
    return std::nullopt;
}

// The pictures of one resolution, from the files named or the directory.
std::optional<Problem> Pictures(const QCommandLineParser& parser, const QCommandLineOption& files,
                                const QCommandLineOption& directory, const char* what,
                                QStringList& paths) {
    if (parser.isSet(files) && parser.isSet(directory)) {
        return Problem{"give --" + files.names().first().toStdString() + " or --" +
                       directory.names().first().toStdString() + ", not both"};
    }
    if (parser.isSet(directory)) {
        const std::string dir = parser.value(directory).toStdString();
        std::error_code error;
        if (!std::filesystem::is_directory(dir, error)) {
            return Problem{"directory " + dir + " does not exist"};
        }
        if (auto problem = BitmapsIn(dir, paths)) return problem;
    } else {
        paths = parser.values(files);
    }
    if (paths.size() > kSlotCount) {
        return Problem{std::to_string(paths.size()) + " " + what +
                       " pictures given, but a pack has 15 slots; nothing was written"};
    }
    return std::nullopt;
}

std::optional<Problem> ReadTransparency(const QString& argument, BuildOptions& options) {
    const qsizetype equals = argument.indexOf('=');
    if (equals < 0) return Problem{"--transparent takes SLOT=COLOUR"};
    const QString slotText = argument.left(equals);
    // Digits only: toInt would take "+3" or " 3" as well.
    const bool digits = !slotText.isEmpty() && slotText.size() <= 2 &&
                        std::all_of(slotText.begin(), slotText.end(),
                                    [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int slot = digits ? slotText.toInt() : 0;
    if (slot < 1 || slot > kSlotCount) {
        return Problem{"slot " + slotText.toStdString() + " is not 1 to 15"};
    }
    const QString colourText = argument.mid(equals + 1);
    const std::optional<TColor> colour = ParseColour(colourText);
    if (!colour) {
        return Problem{"colour " + colourText.toStdString() + " is not #RRGGBB or a colour name"};
    }
    options.transparent[slot] = *colour;
    return std::nullopt;
}

std::optional<Problem> ReadOptions(const QCommandLineParser& parser, BuildOptions& options) {
    if (!parser.isSet(kKind)) return Problem{"--kind is missing"};
    const std::optional<PackKind> kind = PackKindByName(parser.value(kKind).toStdString());
    if (!kind) {
        return Problem{"unknown kind " + parser.value(kKind).toStdString() +
                       " (large, small or category)"};
    }
    options.kind = *kind;
    options.output = parser.value(kOutput);
    if (options.output.isEmpty()) return Problem{"-o OUTPUT is missing"};
    if (parser.isSet(kTransparentAll)) {
        options.transparentAll = ParseColour(parser.value(kTransparentAll));
        if (!options.transparentAll) {
            return Problem{"colour " + parser.value(kTransparentAll).toStdString() +
                           " is not #RRGGBB or a colour name"};
        }
    }
    for (const QString& argument : parser.values(kTransparent)) {
        if (auto problem = ReadTransparency(argument, options)) return problem;
    }
    options.yes = parser.isSet(kYes);
    if (auto problem = Pictures(parser, kHigh, kHighDir, "high-density", options.high)) {
        return problem;
    }
    return Pictures(parser, kLow, kLowDir, "low-density", options.low);
}

}  // namespace

int RunBuild(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             std::istream* terminal) {
    QCommandLineParser parser;
    parser.addOptions(
        {kKind, kOutput, kHigh, kLow, kHighDir, kLowDir, kTransparent, kTransparentAll, kYes});
    if (const std::optional<int> done =
            ParseCommand(parser, args, 0, kBuildUsage, out, err,
                         {&kKind, &kOutput, &kHighDir, &kLowDir, &kTransparentAll})) {
        return *done;
    }
    BuildOptions options;
    if (const std::optional<Problem> problem = ReadOptions(parser, options)) {
        if (problem->status == kExitUsage) return Usage(err, problem->text, kBuildUsage);
        Complain(err, problem->text);
        return problem->status;
    }

    TerminalMessageBoxes messages(out, err, terminal, options.yes);
    ScopedMessageBoxService messageGuard(messages);
    StreamErrorDisplay errors(err);
    ScopedErrorDisplay errorGuard(errors);
    PackFileService packFiles;
    ScopedPackOutputService packFileGuard(packFiles);

    IconSlotSet slotSet(options.kind);
    if (!slotSet.LoadAll(Resolution::High, options.high) ||
        !slotSet.LoadAll(Resolution::Low, options.low)) {
        return kExitFailed;
    }
    if (options.transparentAll) slotSet.SetTransparencyForAll(*options.transparentAll);
    for (const auto& [slot, colour] : options.transparent) {
        slotSet.SetTransparency(slot - 1, true, colour);
    }
    return GenerateIconPack(slotSet.MakeRequest(options.output)).written() ? kExitWritten
                                                                           : kExitFailed;
}

}  // namespace sigil
