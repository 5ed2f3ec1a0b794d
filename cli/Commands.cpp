#include "Commands.h"

#include <unistd.h>

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <climits>
#include <cstdio>

#include "PackFiles.h"
#include "PackTool.h"
#include "Pictures.h"
#include "ToolMessages.h"

namespace sigil {

namespace {

std::string Escaped(char32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, value < 0x100 ? "\\x%02X" : "\\u{%X}",
                  static_cast<unsigned>(value));
    return text;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
    const QString decoded = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return decoded.toUtf8() == QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string TerminalText(std::string_view text) {
    std::string shown;
    if (!IsUtf8(text)) {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            shown += byte >= 0x20 && byte < 0x7F ? std::string(1, c) : Escaped(byte);
        }
        return shown;
    }
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const char32_t codePoint : decoded.toUcs4()) {
        const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
        // Format characters such as a right-to-left override can disguise what follows.
        const bool hidden = QChar::category(codePoint) == QChar::Other_Format;
        shown +=
            control || hidden ? Escaped(codePoint) : QString::fromUcs4(&codePoint, 1).toStdString();
    }
    return shown;
}

void Complain(std::ostream& err, std::string_view text) {
    err << "sigilwork-pack: " << TerminalText(text) << "\n";
}

int Usage(std::ostream& err, const std::string& problem, std::string_view command) {
    Complain(err, problem);
    err << "Try 'sigilwork-pack " << (command.empty() ? "" : std::string(command) + " ")
        << "--help' for more.\n";
    return kExitUsage;
}

namespace {

const QCommandLineOption* OptionNamed(const QList<QCommandLineOption>& options,
                                      const QString& name) {
    for (const QCommandLineOption& option : options) {
        if (option.names().contains(name)) return &option;
    }
    return nullptr;
}

// The command line's words by QCommandLineParser's rules, read ahead of it for the mistakes it
// would tell in words of its own: it names "--bogus" as 'bogus' and "-dash.bmp" as the seven
// letters it would run together, and takes "--" for the value of "--high --".
struct WordsRead {
    std::optional<std::string> problem;
    QStringList arguments;
    qsizetype beforeDoubleDash = -1;  // how many arguments came before "--", if it was given
};

// takesArguments: whether an unknown option may be a file meant as an argument.
WordsRead ReadWords(const QList<QCommandLineOption>& options, const std::vector<std::string>& args,
                    bool takesArguments) {
    WordsRead read;
    const auto problem = [&](const QString& text) {
        read.problem = text.toStdString();
        return read;
    };
    // "inspect -pack.pdb" is more likely a file than a run of letters.
    const auto unknown = [&](const QString& typed) {
        const bool file = takesArguments && !typed.startsWith(QLatin1String("--"));
        return "unknown option " + typed +
               (file ? QStringLiteral("; a file whose name begins with - goes after --")
                     : QString());
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        const QString word = QString::fromStdString(args[i]);
        if (word == QLatin1String("--")) {
            read.beforeDoubleDash = read.arguments.size();
            for (++i; i < args.size(); ++i) read.arguments << QString::fromStdString(args[i]);
            break;
        }
        // The option that takes a value, as typed, and whether the word holds that value.
        QString typed;
        const QCommandLineOption* option = nullptr;
        bool valueInWord = false;
        if (word.startsWith(QLatin1String("--"))) {
            const qsizetype equals = word.indexOf('=');
            typed = word.left(equals);
            option = OptionNamed(options, typed.mid(2));
            if (!option) return problem(unknown(typed));
            valueInWord = equals >= 0;
            if (option->valueName().isEmpty()) {
                if (valueInWord) return problem(typed + " takes no value");
                continue;
            }
        } else if (word.startsWith('-') && word.size() > 1) {
            // Letters that take no value run together; one that takes a value takes the rest.
            qsizetype at = 1;
            for (; at < word.size(); ++at) {
                option = OptionNamed(options, word.mid(at, 1));
                if (!option) return problem(unknown(word));
                if (!option->valueName().isEmpty()) break;
            }
            if (at == word.size()) continue;
            typed = QStringLiteral("-") + word.mid(at, 1);
            valueInWord = at + 1 < word.size();
        } else {
            read.arguments << word;
            continue;
        }
        if (valueInWord) continue;
        if (i + 1 == args.size()) return problem(typed + " needs its " + option->valueName());
        // A value that begins with "-" follows the option as it is; "--" here is a slip, and
        // taken as the value it would make the word after it an option.
        if (args[i + 1] == "--") {
            return problem(typed + " takes the next word as its " + option->valueName() +
                           ", even one that begins with -, and -- is none");
        }
        ++i;
    }
    return read;
}

}  // namespace

std::optional<int> ParseCommand(QCommandLineParser& parser,
                                const QList<QCommandLineOption>& options,
                                const std::vector<std::string>& args, qsizetype positionalCount,
                                const char* usage, std::ostream& out, std::ostream& err,
                                const std::vector<const QCommandLineOption*>& singleValued) {
    const std::string& command = args[0];
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions(options);
    parser.addOption(help);
    // Qt would turn bytes that are not UTF-8 into U+FFFD, and such a name then names no file.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!IsUtf8(args[i])) {
            return Usage(err, "the argument " + args[i] + " is not valid UTF-8", command);
        }
    }
    const WordsRead read =
        ReadWords(QList<QCommandLineOption>(options) << help, args, positionalCount > 0);
    if (read.problem) return Usage(err, *read.problem, command);
    // The parser skips the first word, as it would the program's name.
    QStringList words{QStringLiteral("sigilwork-pack")};
    for (std::size_t i = 1; i < args.size(); ++i) words << QString::fromStdString(args[i]);
    if (!parser.parse(words)) return Usage(err, parser.errorText().toStdString(), command);
    if (parser.isSet(help)) {
        out << usage;
        return kExitWritten;
    }
    for (const QCommandLineOption* option : singleValued) {
        if (parser.values(*option).size() > 1) {
            return Usage(err, "--" + option->names().last().toStdString() + " is given twice",
                         command);
        }
    }
    if (positionalCount == 0 && !read.arguments.isEmpty()) {
        const std::string first = read.arguments.first().toStdString();
        return Usage(err,
                     read.beforeDoubleDash == 0
                         ? first + " after --: " + command +
                               " takes options only, and an option's value is the word after "
                               "it, even one that begins with -"
                         : first + ": " + command + " takes options only",
                     command);
    }
    if (parser.positionalArguments().size() != positionalCount) {
        return Usage(err, "wrong number of arguments", command);
    }
    return std::nullopt;
}

ColourArgument ParseColour(const QString& text, std::string_view option) {
    const QColor colour = QColor::fromString(text);
    // Eight hex digits hold an alpha byte, whichever end QColor would take it from.
    static const QRegularExpression kWithAlpha(QStringLiteral("^#[0-9A-Fa-f]{8}$"));
    if (kWithAlpha.match(text).hasMatch() || (colour.isValid() && colour.alpha() != 255)) {
        return {std::nullopt, text::ColourHasAlpha(text.toStdString(), option)};
    }
    if (!colour.isValid()) {
        return {std::nullopt, text::NotAColour(text.toStdString())};
    }
    return {ToTColor(colour.rgb()), {}};
}

std::string ColourText(TColor colour) {
    return ToQColor(colour).name(QColor::HexRgb).toUpper().toStdString();
}

std::string CannotWrite(const QString& path, std::string_view why) {
    return text::CannotWrite(path.toStdString(), why);
}

std::optional<std::string> WhyNameTooLong(const QString& path) {
    const QFileInfo target(path);
    const QByteArray name = QFile::encodeName(target.fileName());
    long limit = pathconf(QFile::encodeName(target.absolutePath()).constData(), _PC_NAME_MAX);
    // No limit known, or no such folder (which is told later, when the file is made).
    if (limit <= 0) limit = NAME_MAX;
    if (name.size() <= limit) return std::nullopt;
    return "the file name is longer than " + std::to_string(limit) + " bytes";
}

ReadPack LoadPack(const std::string& path, std::ostream& err) {
    ReadPack read = ReadPackFile(QString::fromStdString(path));
    if (!read.contents) Complain(err, read.error.toStdString());
    return read;
}

}  // namespace sigil
