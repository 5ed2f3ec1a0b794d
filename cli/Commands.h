// The commands of sigilwork-pack and what they share: parsing a command's options, the
// messages of bad usage, colours as people write them, and reading a pack.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Pdb_reader.h"
#include "Types.h"

namespace sigil {

int RunBuild(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             std::istream* terminal);
int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunExtract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Prints the problem and the usage; the exit status of bad usage.
int Usage(std::ostream& err, const std::string& problem, const char* usage);

// Parses a command's arguments (args[0] is the command) with --help added to its options.
// Gives an exit status when the command is done already: its help shown, or bad usage,
// including a number of positional arguments other than the given one.
std::optional<int> ParseCommand(QCommandLineParser& parser, const std::vector<std::string>& args,
                                qsizetype positionalCount, const char* usage, std::ostream& out,
                                std::ostream& err);

// "#RRGGBB" or a colour name such as "magenta", to 0x00BBGGRR.
std::optional<TColor> ParseColour(const QString& text);
// 0x00BBGGRR as "#RRGGBB".
std::string ColourText(TColor colour);

struct LoadedPack {
    std::size_t size = 0;  // of what was read
    bool tooLarge = false;
    PackContents contents;
};

// Reads and checks a pack, reading no more of the file than the largest pack could hold; says
// why on err when the file cannot be read.
std::optional<LoadedPack> LoadPack(const std::string& path, std::ostream& err);

}  // namespace sigil
