// sigilwork-pack preview: a pack's icons as the launcher shows them, as one PNG contact sheet.
#include "Commands.h"
#include "OpaquePng.h"
#include "PackFiles.h"
#include "PackTool.h"
#include "Pictures.h"
#include "PreviewSheet.h"
#include "ToolMessages.h"

namespace sigil {

namespace {

constexpr char kPreviewUsage[] =
    "Usage: sigilwork-pack preview [OPTIONS] PACK -o SHEET.png\n"
    "Draws the pack's fifteen icons as a high-density handheld shows them: the low-density\n"
    "icons with each pixel doubled on the left, the high-density icons on the right, each in\n"
    "five columns and three rows in slot order; transparent pixels show the background.\n"
    "\n"
    "  -o, --output FILE          the PNG file to write; an existing file is replaced\n"
    "  --background COLOUR        behind transparent pixels, #RRGGBB or a name (white)\n"
    "  --scale N                  each pixel N pixels square, 1 to 8 (1)\n"
    "  --                         ends the options\n"
    "\n"
    "Exit status: 0 when written, 1 when PACK is not a sound pack or FILE cannot be written,\n"
    "2 for bad usage.\n";

// The usage text and the message about a bad scale spell this limit out as 8, so the three have to
// change together.
constexpr int kLargestScale = 8;

}  // namespace

int RunPreview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                    QStringLiteral("FILE"));
    const QCommandLineOption background(QStringLiteral("background"), QString(),
                                        QStringLiteral("COLOUR"));
    const QCommandLineOption scale(QStringLiteral("scale"), QString(), QStringLiteral("N"));
    // The three options are also listed as single-valued, so giving one twice is bad usage instead
    // of one value silently winning.
    if (const std::optional<int> done =
            ParseCommand(parser, {output, background, scale}, args, 1, kPreviewUsage, out, err,
                         {&output, &background, &scale})) {
        return *done;
    }
    // The parser treats -o as optional like the others, so its absence has to be caught here.
    if (!parser.isSet(output)) return Usage(err, "no output file given (-o)", "preview");
    TColor backgroundColour = kWhite;
    if (parser.isSet(background)) {
        const ColourArgument colour = ParseColour(parser.value(background), "--background");
        if (!colour.colour) return Usage(err, colour.problem, "preview");
        backgroundColour = *colour.colour;
    }
    int factor = 1;
    if (parser.isSet(scale)) {
        bool number = false;
        // toInt clears number for text that is no whole number or does not fit an int, so "2.5" is
        // refused by the flag, while "0" and "9" convert and are refused by the range.
        factor = parser.value(scale).toInt(&number);
        if (!number || factor < 1 || factor > kLargestScale) {
            return Usage(
                err,
                "the scale is a whole number from 1 to 8, not " + parser.value(scale).toStdString(),
                "preview");
        }
    }
    const QString sheetPath = parser.value(output);
    // Checked before the pack is read, so a name the file system cannot take is told without
    // decoding or drawing anything.
    if (const std::optional<std::string> tooLong = WhyNameTooLong(sheetPath)) {
        Complain(err, CannotWrite(sheetPath, *tooLong));
        return kExitFailed;
    }
    const std::string path = parser.positionalArguments()[0].toStdString();
    const ReadPack loaded = LoadPack(path, err);
    if (!loaded.contents) return kExitFailed;
    const PackContents& pack = *loaded.contents;
    // The sheet is drawn from a pack that keeps the rules and has a known kind; either one missing
    // ends with the same message, which points to inspect for the details.
    if (!pack.ok() || !pack.kind) {
        Complain(err, text::NotASoundPack(path));
        return kExitFailed;
    }
    const QImage sheet = RenderPreviewSheet(pack, ToQRgb(backgroundColour), factor);
    const std::vector<std::uint8_t> png = OpaquePng(sheet);
    // An empty result is how the encoder reports failure; writing it would replace an existing
    // sheet with an empty file.
    if (png.empty()) {
        Complain(err, "not enough memory for the sheet");
        return kExitFailed;
    }
    // A value here is the reason for a failure; no value means the sheet is written.
    if (const std::optional<std::string> why = WriteWholeFile(sheetPath, png)) {
        Complain(err, CannotWrite(sheetPath, *why));
        return kExitFailed;
    }
    // The size told is that of the image just written, not of the pack's icons.
    out << "Wrote a " << sheet.width() << " x " << sheet.height() << " preview to "
        << TerminalText(sheetPath.toStdString()) << "\n";
    return kExitWritten;
}

}  // namespace sigil
