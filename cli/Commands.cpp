#include "Commands.h"

#include <QColor>
#include <QStringList>
#include <filesystem>
#include <fstream>

#include "PackTool.h"
#include "Pictures.h"

namespace sigil {

int Usage(std::ostream& err, const std::string& problem, const char* usage) {
    err << "sigilwork-pack: " << problem << "\n\n" << usage;
    return kExitUsage;
}

std::optional<int> ParseCommand(QCommandLineParser& parser, const std::vector<std::string>& args,
                                qsizetype positionalCount, const char* usage, std::ostream& out,
                                std::ostream& err) {
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    // The parser skips the first word, as it would the program's name.
    QStringList words{QStringLiteral("sigilwork-pack")};
    for (std::size_t i = 1; i < args.size(); ++i) words << QString::fromStdString(args[i]);
    if (!parser.parse(words)) return Usage(err, parser.errorText().toStdString(), usage);
    if (parser.isSet(help)) {
        out << usage;
        return kExitWritten;
    }
    if (parser.positionalArguments().size() != positionalCount) {
        return Usage(err, "wrong number of arguments", usage);
    }
    return std::nullopt;
}

std::optional<TColor> ParseColour(const QString& text) {
    const QColor colour = QColor::fromString(text);
    if (!colour.isValid()) return std::nullopt;
    return ToTColor(colour.rgb());
}

std::string ColourText(TColor colour) {
    return ToQColor(colour).name(QColor::HexRgb).toUpper().toStdString();
}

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
        pack.contents.problems.insert(pack.contents.problems.begin(),
                                      {limit, "the file is longer than the largest icon pack (" +
                                                  std::to_string(limit) + " bytes)"});
    }
    return pack;
}

}  // namespace sigil
