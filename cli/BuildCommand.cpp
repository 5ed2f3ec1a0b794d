// sigilwork-pack build: an icon pack from picture files of any format, through the same slot set
// and generation as the program's editor forms.
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "Commands.h"
#include "File_path.h"
#include "Generator.h"
#include "IconSlotSet.h"
#include "PackFiles.h"
#include "PackTool.h"
#include "Pack_kinds.h"
#include "Pictures.h"
#include "ToolFonts.h"
#include "ToolMessages.h"

namespace sigil {

namespace {

constexpr char kBuildUsage[] =
    "Usage: sigilwork-pack build --kind large|small|category -o OUTPUT [OPTIONS]\n"
    "       sigilwork-pack build --base PACK -o OUTPUT [OPTIONS]\n"
    "Makes an icon pack of fifteen slots from picture files: BMP, PNG, JPEG, GIF, WebP, ICO,\n"
    "SVG, TIFF, ICNS, PNM or XPM, told apart by their content; no other format is read.\n"
    "\n"
    "  --kind KIND              large (44x44 and 22x22), small (30x18 and 15x9) or\n"
    "                           category (18x18 and 9x9) icons; with --base, the base\n"
    "                           pack's kind unless given\n"
    "  -o, --output OUTPUT      the pack; its extension becomes .pdb and its base name\n"
    "                           the database name\n"
    "  --base PACK              start from the slots of PACK, a sound pack, and make a pack\n"
    "                           of its kind (a --kind that disagrees is bad usage)\n"
    "  --high FILE              the next free slot's high-density picture (repeatable)\n"
    "  --high N=FILE            slot N's high-density picture (a file named \"3=a.bmp\"\n"
    "                           is given as ./3=a.bmp)\n"
    "  --low FILE, --low N=FILE the same for the low-density pictures\n"
    "  --high-dir DIR           the pictures of DIR in name order as high-density pictures\n"
    "  --low-dir DIR            the same for the low-density pictures\n"
    "  --transparent SLOT=COLOUR\n"
    "                           make that colour of slot SLOT (1 to 15) transparent; a\n"
    "                           colour is #RRGGBB or a name such as magenta\n"
    "  --transparent-all COLOUR\n"
    "                           the same for every slot (a --transparent for a slot wins)\n"
    "  --opaque N               no transparent colour in slot N\n"
    "  --slot N=OTHER.pdb:M     slot M of the pack OTHER (pictures, transparency and\n"
    "                           colour) as slot N\n"
    "  --fit                    scale pictures not of the slot's size to fit it, their\n"
    "                           shape kept (else they are cropped or padded)\n"
    "  --matte COLOUR           what pictures with alpha are composited over (white)\n"
    "  --derive-low             make missing low-density pictures from the high ones\n"
    "  --derive-high            make missing high-density pictures from the low ones\n"
    "  --yes                    build even when pictures are missing (they become white)\n"
    "  --                       ends the options; build takes no arguments, and an\n"
    "                           option's value is the word after it, even one that\n"
    "                           begins with - (--high -dash.bmp)\n"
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
        if ((flags & MB_ICONMASK) == MB_ICONERROR) {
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

// What a slot of the pack is to hold besides what the base pack gives it.
struct SlotPlan {
    std::optional<QString> high, low;
    std::optional<PackSlot> copied;  // from --slot
    std::optional<bool> transparent;
    TColor colour = kWhite;
};

struct BuildOptions {
    PackKind kind{};
    QString output;
    std::optional<PackContents> base;
    std::array<SlotPlan, kSlotCount> plans;
    std::optional<TColor> transparentAll;
    bool yes = false;
    bool fit = false;
    TColor matte = kWhite;
    bool deriveLow = false, deriveHigh = false;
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
const QCommandLineOption kBase(QStringLiteral("base"), {}, QStringLiteral("PACK"));
const QCommandLineOption kOpaque(QStringLiteral("opaque"), {}, QStringLiteral("N"));
const QCommandLineOption kSlot(QStringLiteral("slot"), {}, QStringLiteral("N=OTHER:M"));
const QCommandLineOption kFit(QStringLiteral("fit"));
const QCommandLineOption kMatte(QStringLiteral("matte"), {}, QStringLiteral("COLOUR"));
const QCommandLineOption kDeriveLow(QStringLiteral("derive-low"));
const QCommandLineOption kDeriveHigh(QStringLiteral("derive-high"));

// What went wrong with the options, and how the tool ends for it.
struct Problem {
    std::string text;
    int status = kExitUsage;
};

// The picture entries of a directory (every format the image plugins read, by name) in the
// order a file dialog lists them. Listed with the standard library, which gives names as their
// bytes: Qt's listing would turn a name that is not UTF-8 into one that names no file. An entry
// that is no readable picture stays in the list, so that loading it names it instead of moving
// every later picture up a slot; two pictures of one base name ("sun.png", "sun.svg") are
// refused, since either could be meant for the slot.
std::optional<Problem> PicturesIn(const std::string& directory, QStringList& paths) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error) {
        return Problem{"cannot read directory " + directory + ": " + error.message(), kExitFailed};
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!HasPictureName(QString::fromStdString(name))) continue;
        if (!IsUtf8(name)) {
            return Problem{"the file name " + name + " in " + directory +
                               " is not valid UTF-8, and such a name cannot be opened",
                           kExitFailed};
        }
        names.push_back(entry.path().string());
    }
    for (const std::string& name : names) paths << QString::fromStdString(name);
    paths = SortedByFileName(paths);
    QHash<QString, QString> byBaseName;
    for (const QString& path : std::as_const(paths)) {
        const QString base = QFileInfo(path).completeBaseName();
        if (const auto seen = byBaseName.constFind(base); seen != byBaseName.constEnd()) {
            return Problem{"two pictures for one slot in " + directory + ": " +
                           QFileInfo(*seen).fileName().toStdString() + " and " +
                           QFileInfo(path).fileName().toStdString()};
        }
        byBaseName.insert(base, path);
    }
    return std::nullopt;
}

// "N" of 1 to 15, as an argument gives it.
std::optional<int> SlotNumber(const QString& text) {
    // Digits only: toInt would take "+3" or " 3" as well.
    const bool digits =
        !text.isEmpty() && text.size() <= 2 &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int number = digits ? text.toInt() : 0;
    if (number < 1 || number > kSlotCount) return std::nullopt;
    return number;
}

// An argument of the "N=..." forms: numbered when the text before its first "=" is all digits.
struct SlotArgument {
    bool numbered = false;
    int number = 0;
    QString value;
};

// Nothing when the argument is numbered with a number outside 1 to 15.
std::optional<SlotArgument> ReadSlotArgument(const QString& argument) {
    const qsizetype equals = argument.indexOf('=');
    const QString before = equals < 0 ? QString() : argument.left(equals);
    const bool digits = !before.isEmpty() && std::all_of(before.begin(), before.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    if (!digits) return SlotArgument{false, 0, argument};
    const std::optional<int> number = SlotNumber(before);
    if (!number) return std::nullopt;
    return SlotArgument{true, *number, argument.mid(equals + 1)};
}

// A sound pack of the kind being built, for --base and --slot; of any kind when none is given
// yet. A pack of another kind is told with the given status.
std::optional<PackContents> ReadSourcePack(const QString& path, const std::optional<PackKind>& kind,
                                           Problem& problem, int otherKindStatus = kExitFailed) {
    ReadPack read = ReadPackFile(path);
    problem.status = kExitFailed;
    if (!read.contents) {
        problem.text = read.error.toStdString();
        return std::nullopt;
    }
    if (kind && read.contents->kind && read.contents->kind->typeCode != kind->typeCode) {
        problem.text = path.toStdString() + " is a pack of " +
                       std::string(read.contents->kind->description) + ", not of " +
                       std::string(kind->description);
        problem.status = otherKindStatus;
        return std::nullopt;
    }
    if (!read.contents->ok()) {
        problem.text = text::NotASoundPack(path.toStdString());
        return std::nullopt;
    }
    return std::move(read.contents);
}

// Which slots the numbered forms, --slot and a directory have named, per resolution.
struct NamedSlots {
    std::array<bool, kSlotCount> high{}, low{};

    bool& At(bool isHigh, int number) {
        return (isHigh ? high : low)[static_cast<std::size_t>(number - 1)];
    }
};

std::optional<Problem> Name(NamedSlots& named, bool high, int number) {
    bool& taken = named.At(high, number);
    if (taken) {
        return Problem{"slot " + std::to_string(number) + " is given two " +
                       (high ? "high" : "low") + "-density pictures"};
    }
    taken = true;
    return std::nullopt;
}

std::string TooMany(qsizetype count, const char* what) {
    return std::to_string(count) + " " + what +
           " pictures given, but a pack has 15 slots; nothing was written";
}

// The pictures of one resolution: numbered files, and a directory's or in-order files, the
// in-order ones going into the slots that nothing else names, from slot 1 on.
std::optional<Problem> Pictures(const QCommandLineParser& parser, const QCommandLineOption& files,
                                const QCommandLineOption& directory, bool high, NamedSlots& named,
                                BuildOptions& options) {
    const char* what = high ? "high-density" : "low-density";
    const std::string filesOption = "--" + files.names().first().toStdString();
    const auto assign = [&](int number, const QString& path) -> std::optional<Problem> {
        if (auto problem = Name(named, high, number)) return problem;
        SlotPlan& plan = options.plans[static_cast<std::size_t>(number - 1)];
        (high ? plan.high : plan.low) = path;
        return std::nullopt;
    };
    QStringList inOrder;
    for (const QString& argument : parser.values(files)) {
        const std::string given = filesOption + " " + argument.toStdString();
        // "=/art/a.png" would be read as the file "a.png" in a folder "=", which is seldom meant.
        if (argument.startsWith('=')) {
            return Problem{given + ": no slot number before the \"=\"; give N=FILE, or ./" +
                           argument.toStdString() + " for a file of that name"};
        }
        const std::optional<SlotArgument> read = ReadSlotArgument(argument);
        if (!read) return Problem{given + ": the slot is not 1 to 15"};
        if (read->numbered && read->value.isEmpty()) {
            return Problem{given + ": no file after the \"=\""};
        }
        if (read->numbered) {
            if (auto problem = assign(read->number, read->value)) return problem;
        } else {
            inOrder << read->value;
        }
    }
    if (parser.isSet(directory)) {
        if (!inOrder.isEmpty()) {
            return Problem{"give " + filesOption + " FILE or --" +
                           directory.names().first().toStdString() + ", not both"};
        }
        const std::string dir = parser.value(directory).toStdString();
        std::error_code error;
        // A folder that cannot be read is a file that cannot be read, not bad usage.
        if (!std::filesystem::is_directory(dir, error)) {
            return Problem{std::filesystem::exists(dir, error)
                               ? dir + " is not a directory"
                               : "directory " + dir + " does not exist",
                           kExitFailed};
        }
        QStringList paths;
        if (auto problem = PicturesIn(dir, paths)) return problem;
        // A directory's pictures name slots 1, 2, ... as the files of a dialog would.
        if (paths.size() > kSlotCount) return Problem{TooMany(paths.size(), what)};
        for (int i = 0; i < paths.size(); ++i) {
            if (auto problem = assign(i + 1, paths[i])) return problem;
        }
    }
    int next = 1;
    for (const QString& path : inOrder) {
        while (next <= kSlotCount && named.At(high, next)) ++next;
        if (next > kSlotCount) return Problem{TooMany(inOrder.size(), what)};
        if (auto problem = assign(next, path)) return problem;
    }
    return std::nullopt;
}

// A --slot copy: which slot of which pack goes where.
struct SlotCopy {
    int number;
    QString pack;
    int from;
};

// The --slot copies, their slots named for both resolutions; their packs are read later, once
// the whole command line is known to be sound.
std::optional<Problem> ReadSlotCopies(const QCommandLineParser& parser, NamedSlots& named,
                                      std::vector<SlotCopy>& copies) {
    for (const QString& argument : parser.values(kSlot)) {
        const std::optional<SlotArgument> read = ReadSlotArgument(argument);
        // M is what follows the last ":", so that the pack's own name may hold one.
        const qsizetype colon = read && read->numbered ? read->value.lastIndexOf(':') : -1;
        const std::optional<int> from =
            colon > 0 ? SlotNumber(read->value.mid(colon + 1)) : std::nullopt;
        if (!from) {
            return Problem{"--slot " + argument.toStdString() +
                           ": give N=OTHER.pdb:M with N and M from 1 to 15"};
        }
        for (const bool high : {true, false}) {
            if (auto problem = Name(named, high, read->number)) return problem;
        }
        copies.push_back({read->number, read->value.left(colon), *from});
    }
    return std::nullopt;
}

std::optional<Problem> ReadTransparency(const QCommandLineParser& parser, BuildOptions& options) {
    for (const QString& argument : parser.values(kTransparent)) {
        const qsizetype equals = argument.indexOf('=');
        if (equals < 0) return Problem{"--transparent takes SLOT=COLOUR"};
        const QString slotText = argument.left(equals);
        const std::optional<int> slot = SlotNumber(slotText);
        if (!slot) return Problem{"slot " + slotText.toStdString() + " is not 1 to 15"};
        const ColourArgument colour = ParseColour(argument.mid(equals + 1), "--transparent");
        if (!colour.colour) return Problem{colour.problem};
        SlotPlan& plan = options.plans[static_cast<std::size_t>(*slot - 1)];
        plan.transparent = true;
        plan.colour = *colour.colour;
    }
    for (const QString& argument : parser.values(kOpaque)) {
        const std::optional<int> slot = SlotNumber(argument);
        if (!slot) return Problem{"--opaque " + argument.toStdString() + ": not a slot of 1 to 15"};
        options.plans[static_cast<std::size_t>(*slot - 1)].transparent = false;
    }
    return std::nullopt;
}

std::optional<Problem> ReadOptions(const QCommandLineParser& parser, BuildOptions& options) {
    // A base pack carries its kind; --kind, if given too, must agree with it.
    std::optional<PackKind> kind;
    if (parser.isSet(kKind)) {
        kind = PackKindByName(parser.value(kKind).toStdString());
        if (!kind) {
            return Problem{"unknown kind " + parser.value(kKind).toStdString() +
                           " (large, small or category)"};
        }
    } else if (!parser.isSet(kBase)) {
        return Problem{"--kind is missing"};
    }
    options.output = parser.value(kOutput);
    if (options.output.isEmpty()) return Problem{"-o OUTPUT is missing"};
    // The base name is the database name, and without one the pack would be a hidden ".pdb".
    if (SplitPath(options.output.toStdString()).name.empty()) {
        return Problem{"-o " + options.output.toStdString() +
                       ": the base name is empty, and it names the pack and its database"};
    }
    if (parser.isSet(kTransparentAll)) {
        const ColourArgument all = ParseColour(parser.value(kTransparentAll), "--transparent-all");
        if (!all.colour) return Problem{all.problem};
        options.transparentAll = all.colour;
    }
    if (auto problem = ReadTransparency(parser, options)) return problem;
    options.yes = parser.isSet(kYes);
    options.fit = parser.isSet(kFit);
    options.deriveLow = parser.isSet(kDeriveLow);
    options.deriveHigh = parser.isSet(kDeriveHigh);
    if (parser.isSet(kMatte)) {
        const ColourArgument matte = ParseColour(parser.value(kMatte), "--matte");
        if (!matte.colour) return Problem{matte.problem};
        options.matte = *matte.colour;
    }
    NamedSlots named;
    std::vector<SlotCopy> copies;
    if (auto problem = ReadSlotCopies(parser, named, copies)) return problem;
    if (auto problem = Pictures(parser, kHigh, kHighDir, true, named, options)) return problem;
    if (auto problem = Pictures(parser, kLow, kLowDir, false, named, options)) return problem;
    // Told before any picture is read, not once the pack fails to appear under that name.
    const QString packPath = QString::fromStdString(PackFilePath(options.output.toStdString()));
    if (const std::optional<std::string> tooLong = WhyNameTooLong(packPath)) {
        return Problem{CannotWrite(packPath, *tooLong), kExitFailed};
    }
    if (parser.isSet(kBase)) {
        Problem problem;
        options.base = ReadSourcePack(parser.value(kBase), kind, problem, kExitUsage);
        if (!options.base) return problem;
        kind = options.base->kind;
    }
    if (!kind)
        return Problem{parser.value(kBase).toStdString() + " is a pack of no known kind",
                       kExitFailed};
    options.kind = *kind;
    for (const SlotCopy& copy : copies) {
        Problem problem;
        const std::optional<PackContents> other = ReadSourcePack(copy.pack, kind, problem);
        if (!other) return problem;
        options.plans[static_cast<std::size_t>(copy.number - 1)].copied =
            other->iconSlots[static_cast<std::size_t>(copy.from - 1)];
    }
    return std::nullopt;
}

// Memory shared out among decodes that run at once: a share waits until the others leave it
// room, or until it is alone, so that one larger than the whole budget still runs.
class DecodeBudget {
public:
    explicit DecodeBudget(qint64 bytes) : bytes_(bytes) {}

    class Share {
    public:
        Share(DecodeBudget& budget, qint64 bytes) : budget_(budget), bytes_(bytes) {
            std::unique_lock lock(budget_.mutex_);
            budget_.changed_.wait(lock, [&] {
                return budget_.taken_ == 0 || budget_.taken_ + bytes_ <= budget_.bytes_;
            });
            budget_.taken_ += bytes_;
        }
        ~Share() {
            {
                const std::lock_guard lock(budget_.mutex_);
                budget_.taken_ -= bytes_;
            }
            budget_.changed_.notify_all();
        }
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

    private:
        DecodeBudget& budget_;
        qint64 bytes_;
    };

private:
    const qint64 bytes_;
    qint64 taken_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Pictures that take no more memory than this in all, by DecodedBytesEstimate's count, are read
// on this thread: reader threads cost them more to start than they save. Thirty bitmap icons
// (1.9 MB) build in about a tenth less time this way, on four cores as on one.
constexpr qint64 kReadOnThisThread = 2 * 1024 * 1024;

// Fills the slot set as the options say: the base pack, the colour for all, the copied slots,
// the pictures (fitted if asked), the missing pictures made from their partners, and last the
// transparency of single slots. False when a picture fails.
bool FillSlots(const BuildOptions& options, IconSlotSet& slotSet, std::ostream& err) {
    slotSet.SetFitPictures(options.fit);
    slotSet.SetMatte(options.matte);
    if (options.base) {
        for (const PackSlot& packSlot : options.base->iconSlots) {
            slotSet.TakePackSlot(packSlot.number - 1, packSlot);
        }
    }
    if (options.transparentAll) slotSet.SetTransparencyForAll(*options.transparentAll);
    for (int tag = 0; tag < kSlotCount; ++tag) {
        const SlotPlan& plan = options.plans[static_cast<std::size_t>(tag)];
        if (plan.copied) slotSet.TakePackSlot(tag, *plan.copied);
    }
    struct Load {
        std::size_t order;
        int tag;
        Resolution resolution;
        QString path;
        qint64 estimate = 0;  // the memory its decoding takes
    };
    std::vector<Load> loads;
    for (const bool high : {true, false}) {
        for (int tag = 0; tag < kSlotCount; ++tag) {
            const SlotPlan& plan = options.plans[static_cast<std::size_t>(tag)];
            const std::optional<QString>& path = high ? plan.high : plan.low;
            if (path) {
                loads.push_back(
                    {loads.size(), tag, high ? Resolution::High : Resolution::Low, *path});
            }
        }
    }
    // Each file is opened once, here, for all that is asked of it; the readers read it from
    // where it is, and close it.
    std::vector<PictureFile> files;
    files.reserve(loads.size());
    for (const Load& load : loads) files.push_back(OpenPicture(load.path));
    // Before any reader starts, as Qt's GUI application must be. Files are placed in order and
    // the first refused stops the build, so none after a refused drawing is looked at.
    if (!FontsAvailable()) {
        for (PictureFile& file : files) {
            const FontNeed need = PictureNeedsFonts(file);
            if (need == FontNeed::Fonts) StartFonts();
            if (need != FontNeed::None) break;
        }
    }
    // Decoding is most of a build from compressed pictures, so the files are read side by side;
    // a few at a time, since each may take the largest picture's memory until it is cut to its
    // slot. They are placed in order, and the first that fails stops the build, so no file after
    // one that failed is read any more: a folder of hostile files costs little more than one.
    // Large pictures share a budget of the largest picture's memory, so that four of them are
    // not decoded at once: icons still go four at a time, pictures at the size limit one by one.
    std::atomic<std::size_t> firstFailed = loads.size();
    DecodeBudget budget(kMaxPictureBytes);
    qint64 estimated = 0;
    for (Load& load : loads) estimated += load.estimate = DecodedBytesEstimate(files[load.order]);
    const auto prepare = [&](const Load& load) {
        PictureFile& file = files[load.order];
        if (load.order > firstFailed.load()) {
            file.file.reset();
            return PreparedPicture{};
        }
        const DecodeBudget::Share share(budget, load.estimate);
        PreparedPicture picture = slotSet.PreparePicture(load.resolution, file);
        file.file.reset();
        if (picture.picture.isNull()) {
            std::size_t failed = firstFailed.load();
            while (load.order < failed && !firstFailed.compare_exchange_weak(failed, load.order)) {
            }
        }
        return picture;
    };
    std::vector<PreparedPicture> prepared;
    if (estimated <= kReadOnThisThread) {
        prepared.reserve(loads.size());
        for (const Load& load : loads) prepared.push_back(prepare(load));
    } else {
        QThreadPool readers;
        readers.setMaxThreadCount(std::min(QThread::idealThreadCount(), 4));
        prepared = QtConcurrent::blockingMapped(&readers, loads, prepare);
    }
    for (std::size_t index = 0; index < loads.size(); ++index) {
        const Load& load = loads[index];
        const SlotOutcome placed = slotSet.PlacePicture(load.tag, load.resolution, prepared[index]);
        for (const QString& error : placed.errors) Complain(err, error.toStdString());
        if (!placed) return false;
    }
    if (options.deriveLow) slotSet.DeriveMissing(Resolution::Low);
    if (options.deriveHigh) slotSet.DeriveMissing(Resolution::High);
    for (int tag = 0; tag < kSlotCount; ++tag) {
        const SlotPlan& plan = options.plans[static_cast<std::size_t>(tag)];
        if (plan.transparent) slotSet.SetTransparency(tag, *plan.transparent, plan.colour);
    }
    return true;
}

}  // namespace

int RunBuild(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             std::istream* terminal) {
    QCommandLineParser parser;
    if (const std::optional<int> done = ParseCommand(
            parser,
            {kKind, kOutput, kHigh, kLow, kHighDir, kLowDir, kTransparent, kTransparentAll, kYes,
             kBase, kOpaque, kSlot, kFit, kMatte, kDeriveLow, kDeriveHigh},
            args, 0, kBuildUsage, out, err,
            {&kKind, &kOutput, &kHighDir, &kLowDir, &kTransparentAll, &kBase, &kMatte})) {
        return *done;
    }
    BuildOptions options;
    if (const std::optional<Problem> problem = ReadOptions(parser, options)) {
        if (problem->status == kExitUsage) return Usage(err, problem->text, "build");
        Complain(err, problem->text);
        return problem->status;
    }

    TerminalMessageBoxes messages(out, err, terminal, options.yes);
    ScopedMessageBoxService messageGuard(messages);
    PackFileService packFiles;

    IconSlotSet slotSet(options.kind);
    if (!FillSlots(options, slotSet, err)) return kExitFailed;
    const GenerationResult result = slotSet.Generate(options.output, packFiles);
    if (result.written()) {
        out << "Wrote a pack of " << options.kind.description << " to "
            << TerminalText(result.filePath) << "\n";
        return kExitWritten;
    }
    if (!result.whyNotWritten.empty()) {
        Complain(err, "cannot write " + result.filePath + ": " + result.whyNotWritten);
    }
    return kExitFailed;
}

}  // namespace sigil
