// The commands of sigilwork-pack and what they share: parsing a command's options, messages on
// the terminal, colours as people write them, and reading a pack.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Colour.h"
#include "PackFiles.h"
#include "Pdb_reader.h"

namespace sigil {

int RunBuild(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             std::istream* terminal);
int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunExtract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunPreview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Text that may hold bytes from files or arguments, made safe for a terminal: control
// characters, and bytes that are not UTF-8, are shown as \xHH.
std::string TerminalText(std::string_view text);

// "sigilwork-pack: " and the text, safe for a terminal, on a line of its own.
void Complain(std::ostream& err, std::string_view text);

// Complains, then points to the command's --help (the tool's with no command): the whole help
// after every mistake would push the one line that matters off the screen. The exit status of
// bad usage.
int Usage(std::ostream& err, const std::string& problem, std::string_view command = {});

bool IsUtf8(std::string_view bytes);

// Parses a command's arguments (args[0] is the command) by its options, with --help added.
// An option's value is the word after it whatever it begins with, as getopt has it, and "--"
// ends the options. Gives an exit status when the command is done already: its help shown, or
// bad usage, which names a word as it was typed, including a number of positional arguments
// other than the given one and an option given twice that takes one value.
std::optional<int> ParseCommand(QCommandLineParser& parser,
                                const QList<QCommandLineOption>& options,
                                const std::vector<std::string>& args, qsizetype positionalCount,
                                const char* usage, std::ostream& out, std::ostream& err,
                                const std::vector<const QCommandLineOption*>& singleValued = {});

// A colour as an option gives it, or why it is none.
struct ColourArgument {
    std::optional<TColor> colour;
    std::string problem;
};

// "#RRGGBB" or a colour name such as "magenta", to 0x00BBGGRR. A colour with alpha
// ("transparent", "#AARRGGBB") is refused: a pack's colours and a sheet's background are opaque.
// The option's name goes into the problem.
ColourArgument ParseColour(const QString& text, std::string_view option);
// 0x00BBGGRR as "#RRGGBB".
std::string ColourText(TColor colour);

// "cannot write PATH: WHY; nothing was written".
std::string CannotWrite(const QString& path, std::string_view why);

// Why no file could be made at path for the length of its name: longer in bytes than its
// folder's file system allows ("the file name is longer than 255 bytes"). Nothing when it fits.
std::optional<std::string> WhyNameTooLong(const QString& path);

// Reads and checks a pack as ReadPackFile does, and says why on err when the file cannot be
// read (then the contents are empty).
ReadPack LoadPack(const std::string& path, std::ostream& err);

}  // namespace sigil
