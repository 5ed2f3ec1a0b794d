// sigilwork-pack inspect: checks a pack against the format and shows what it holds.
#include <cstdio>
#include <ctime>

#include "Commands.h"
#include "Db_name.h"
#include "PackTool.h"
#include "Pdb_header.h"

namespace sigil {

namespace {

constexpr char kInspectUsage[] =
    "Usage: sigilwork-pack inspect PACK\n"
    "Checks PACK against the icon pack format and shows its name, kind, date and slots.\n"
    "Exit status: 0 for a sound pack, 1 when it breaks a rule or cannot be read, 2 for bad "
    "usage.\n";

// Goes from the pack's clock to Unix time and then to calendar parts in UTC, so the text does not
// depend on the machine's time zone; RunInspect adds the word UTC.
std::string DateText(std::uint32_t palmSeconds) {
    const auto unix = static_cast<std::time_t>(UnixTimeOf(palmSeconds));
    std::tm parts{};
    // gmtime_r gives null when the year does not fit std::tm; parts would then hold no date to
    // format.
    if (!gmtime_r(&unix, &parts)) return "unknown";
    // With a four-digit year the format fills 19 characters, which with the ending null is well
    // within 32.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::string SizeText(const DecodedBitmap& bitmap) {
    return std::to_string(bitmap.width) + "x" + std::to_string(bitmap.height);
}

void PrintSlots(const std::vector<PackSlot>& iconSlots, std::ostream& out) {
    if (iconSlots.empty()) return;
    out << "\nSlot  High     Low      Transparency\n";
    for (const PackSlot& slot : iconSlots) {
        const std::string transparency =
            slot.transparent ? "on, " + ColourText(slot.transparentColour) : "off";
        char line[96];
        // The widths pad short texts so that the columns line up under the heading, and do not cut
        // long ones; snprintf cuts a line that would pass the buffer's 96 bytes.
        std::snprintf(line, sizeof line, "%4d  %-7s  %-7s  %s\n", slot.number,
                      SizeText(slot.high).c_str(), SizeText(slot.low).c_str(),
                      transparency.c_str());
        out << line;
    }
}

void PrintProblems(const std::vector<PackProblem>& problems, std::ostream& out) {
    if (problems.empty()) {
        out << "\nNo problems found.\n";
        return;
    }
    out << "\n" << problems.size() << (problems.size() == 1 ? " problem:\n" : " problems:\n");
    for (const PackProblem& problem : problems) {
        out << "  offset " << problem.offset << ": " << TerminalText(problem.text) << "\n";
    }
}

}  // namespace

int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    if (const std::optional<int> done =
            ParseCommand(parser, {}, args, 1, kInspectUsage, out, err)) {
        return *done;
    }
    const std::string path = parser.positionalArguments().first().toStdString();
    const ReadPack loaded = LoadPack(path, err);
    // LoadPack has told why on err already. A pack that was read but breaks rules goes on, so that
    // its problems can be listed.
    if (!loaded.contents) return kExitFailed;
    const PackContents& pack = *loaded.contents;

    out << "File:          " << TerminalText(path) << " (" << loaded.fileSize << " bytes)\n";
    if (pack.recognised) {
        // The name and the type are the file's bytes, which may hold anything.
        out << "Database name: " << TerminalText(Windows1252ToUtf8(pack.name)) << "\n";
        // kind can be missing even in a recognised pack; the type code is printed either way, so
        // an unknown one can be seen.
        out << "Kind:          "
            << (pack.kind ? std::string(pack.kind->description) : "not an icon pack kind") << " (\""
            << TerminalText(std::string(pack.typeCode.begin(), pack.typeCode.end())) << "\")\n";
        out << "Created:       " << DateText(pack.creationDate) << " UTC\n";
        out << "Records:       " << pack.recordCount << "\n";
    }
    PrintSlots(pack.iconSlots, out);
    PrintProblems(pack.problems, out);
    // A pack with problems gets the same full report as a sound one; the exit status tells a
    // script which it was.
    return pack.ok() ? kExitWritten : kExitFailed;
}

}  // namespace sigil
