#include "SvgDocument.h"

#include <libdeflate.h>

#include <QXmlStreamReader>
#include <memory>
#include <string>
#include <string_view>

#include "PictureTexts.h"

namespace sigil {

namespace {

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr auto kMaxXmlBytes = static_cast<qsizetype>(kMaxSvgBytes);

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

// At most kMaxSvgBytes of XML from a gzip stream; false when there is more, or it is damaged.
// libdeflate inflates into a buffer of a fixed size and stops at its end, which is the cap.
bool Inflated(const QByteArray& compressed, QByteArray& xml, QString& problem) {
    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) {
        problem = QStringLiteral("there is not enough memory to load it.");
        return false;
    }
    xml.resize(kMaxXmlBytes);
    std::size_t inflated = 0;
    const libdeflate_result result = libdeflate_gzip_decompress_ex(
        decompressor.get(), compressed.constData(), static_cast<std::size_t>(compressed.size()),
        xml.data(), static_cast<std::size_t>(xml.size()), nullptr, &inflated);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
        problem = FromStd(text::SvgInflatesTooLarge());
        return false;
    }
    if (result != LIBDEFLATE_SUCCESS) {
        problem = FromStd(text::kSvgCompressedDamaged);
        return false;
    }
    xml.resize(static_cast<qsizetype>(inflated));
    return true;
}

std::string Std(QStringView text) { return text.toString().toStdString(); }

// Qt's renderer draws text for <text> and <textArea> alone; any case is taken, to be sure.
bool DrawsText(QStringView element) {
    return element.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0 ||
           element.compare(QLatin1String("textArea"), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool IsGzip(const QByteArray& bytes) { return bytes.startsWith("\x1f\x8b"); }

SvgDocument ReadSvgDocument(const QByteArray& file) {
    SvgDocument document;
    if (IsGzip(file)) {
        if (!Inflated(file, document.xml, document.problem)) return document;
    } else if (file.size() > kMaxXmlBytes) {
        document.problem = FromStd(text::SvgTooLarge());
        return document;
    } else {
        document.xml = file;
    }

    const std::string problem =
        SvgTextProblem({document.xml.constData(), static_cast<std::size_t>(document.xml.size())});
    if (!problem.empty()) {
        document.problem = FromStd(problem);
        return document;
    }
    SvgStructure structure;
    QXmlStreamReader reader(document.xml);
    SvgStructure::Attributes attributes;
    bool taken = true;
    // Read to the end once refused all the same: damage is told first, as the page's parser
    // finds it before any element is checked.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (!taken) continue;
        switch (token) {
            case QXmlStreamReader::StartElement:
                attributes.clear();
                if (DrawsText(reader.name())) document.holdsText = true;
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    attributes.emplace_back(Std(attribute.name()), Std(attribute.value()));
                }
                taken = structure.Start(Std(reader.name()), attributes);
                break;
            case QXmlStreamReader::Characters:
                if (structure.WantsText()) taken = structure.Text(Std(reader.text()));
                break;
            case QXmlStreamReader::EndElement:
                taken = structure.End();
                break;
            case QXmlStreamReader::ProcessingInstruction:
                taken = structure.Instruction(Std(reader.processingInstructionTarget()),
                                              Std(reader.processingInstructionData()));
                break;
            default:
                break;
        }
    }
    if (reader.hasError()) {
        // In the core's words where it finds the fault, which the page gives too.
        const std::optional<XmlDamage> damage = FindXmlDamage(
            {document.xml.constData(), static_cast<std::size_t>(document.xml.size())});
        document.problem =
            FromStd(damage ? text::SvgDamagedAt(damage->line, damage->reason)
                           : text::SvgDamagedAt(reader.lineNumber(), text::kNotWellFormed));
        return document;
    }
    if (taken) structure.Finish();
    if (!structure.problem().empty()) {
        document.problem = FromStd(structure.problem());
        return document;
    }
    for (const std::vector<std::uint8_t>& bytes : structure.embedded()) {
        document.embedded.emplace_back(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size()));
    }
    return document;
}

}  // namespace sigil
