/*
 * Picks a command by the first argument and hands the argument list to that command's function,
 * whose exit status becomes the tool's. Help and version are answered here and return at once, and
 * a missing or unknown command is bad usage. After a command has run, standard output is flushed,
 * and a failed flush turns the status into kExitFailed even if the command succeeded.
 */
#include "PackTool.h"

#include "Commands.h"
#include "Version.h"

namespace sigil {

namespace {

constexpr char kMainUsage[] =
    "Usage: sigilwork-pack COMMAND [OPTIONS]\n"
    "Builds, checks and unpacks Orbidex 5 icon packs (Palm OS .pdb files).\n"
    "\n"
    "Commands:\n"
    "  build    make a pack from picture files of any format\n"
    "  inspect  check a pack and show what it holds\n"
    "  extract  write a pack's pictures as PNG files\n"
    "  preview  draw a pack's icons as the handheld shows them, as a PNG file\n"
    "\n"
    "sigilwork-pack COMMAND --help shows a command's options; --version the version.\n";

}  // namespace

int RunPackTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                std::istream* terminal) {
    if (args.empty()) return Usage(err, "no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        out << kMainUsage;
        return kExitWritten;
    }
    if (command == "--version") {
        out << "sigilwork-pack " << kVersion << "\n";
        return kExitWritten;
    }
    int status = kExitUsage;
    // The command's name stays in the list passed on, because ParseCommand expects it as args[0].
    if (command == "build") {
        status = RunBuild(args, out, err, terminal);
    } else if (command == "inspect") {
        status = RunInspect(args, out, err);
    } else if (command == "extract") {
        status = RunExtract(args, out, err);
    } else if (command == "preview") {
        status = RunPreview(args, out, err);
    } else {
        return Usage(err, "unknown command " + command);
    }
    // What a command told did not reach its reader: say so, and do not say all went well.
    if (!out.flush()) {
        Complain(err, "cannot write to standard output");
        return kExitFailed;
    }
    return status;
}

}  // namespace sigil
