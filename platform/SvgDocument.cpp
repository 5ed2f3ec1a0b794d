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

// A reference as a message may show it: control characters and all beyond 60 characters left
// out, since it comes from the file.
QString Shown(QStringView reference) {
    QString shown;
    for (const QChar c : reference.left(60)) shown += c.isPrint() ? c : QChar(u'?');
    return reference.size() > 60 ? shown + QStringLiteral("...") : shown;
}

class ReferenceCheck {
public:
    explicit ReferenceCheck(SvgDocument& document) : document_(document) {}

    // A reference within the document ("#id") or a data: URI is followed; any other refuses
    // the drawing. False once refused.
    bool Follow(QStringView reference) {
        reference = reference.trimmed();
        if (reference.startsWith(u'#')) return true;
        if (reference.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
            return Embed(reference.mid(5));
        }
        document_.problem = FromStd(text::RefersToAnotherFile(Shown(reference).toStdString()));
        return false;
    }

    // Every url(...) and @import in a value or a style sheet.
    bool FollowCss(QStringView css) {
        // Few values name anything, and the expression costs more than reading the element.
        if (!css.contains(QLatin1String("url("), Qt::CaseInsensitive) &&
            !css.contains(QLatin1String("@import"), Qt::CaseInsensitive)) {
            return true;
        }
        for (const std::string& target : CssReferences(css.toString().toStdString())) {
            if (!Follow(QString::fromStdString(target))) return false;
        }
        return true;
    }

private:
    // The part after "data:": [type][;base64],payload.
    bool Embed(QStringView uri) {
        const qsizetype comma = uri.indexOf(u',');
        if (comma < 0) return Refuse(FromStd(text::kNotSoundDataUri));
        const QStringView header = uri.left(comma);
        const QByteArray payload = uri.mid(comma + 1).toLatin1();
        if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
            const auto decoded = QByteArray::fromBase64Encoding(
                payload, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                return Refuse(FromStd(text::kNotBase64));
            }
            document_.embedded.push_back(*decoded);
        } else {
            document_.embedded.push_back(QByteArray::fromPercentEncoding(payload));
        }
        return true;
    }

    bool Refuse(const QString& problem) {
        document_.problem = problem;
        return false;
    }

    SvgDocument& document_;
};

// The start tags of XML text, counted up to just past limit, passing over comments, CDATA
// sections, processing instructions and declarations. Outside those every '<' begins a tag,
// since XML allows it nowhere else, so a drawing of too many elements is refused before the
// XML reader, which costs far more an element, reads them all. Elements that entities expand
// to are not seen here; the reader counts those.
int StartTags(std::string_view xml, int limit) {
    int tags = 0;
    std::size_t at = 0;
    const auto skipPast = [&](std::string_view end) {
        const std::size_t found = xml.find(end, at);
        at = found == std::string_view::npos ? xml.size() : found + end.size();
    };
    while (tags <= limit && (at = xml.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            // A document type declaration may hold its own declarations within [ ].
            const std::size_t subset = rest.find('['), end = rest.find('>');
            if (subset < end) skipPast("]");
            skipPast(">");
        } else {
            if (!rest.starts_with("</")) ++tags;
            ++at;
        }
    }
    return tags;
}

QString TooManyElements() { return FromStd(text::TooManyElements()); }

bool IsReference(QStringView attribute) { return attribute == QLatin1String("href"); }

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

    if (StartTags({document.xml.constData(), static_cast<std::size_t>(document.xml.size())},
                  kMaxSvgElements) > kMaxSvgElements) {
        document.problem = TooManyElements();
        return document;
    }
    ReferenceCheck references(document);
    QXmlStreamReader reader(document.xml);
    int elements = 0;
    bool inStyle = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (++elements > kMaxSvgElements) {
                    document.problem = TooManyElements();
                    return document;
                }
                inStyle = reader.name() == QLatin1String("style");
                if (DrawsText(reader.name())) document.holdsText = true;
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    const bool followed = IsReference(attribute.name())
                                              ? references.Follow(attribute.value())
                                              : references.FollowCss(attribute.value());
                    if (!followed) return document;
                }
                break;
            case QXmlStreamReader::Characters:
                if (inStyle && !references.FollowCss(reader.text())) return document;
                break;
            case QXmlStreamReader::EndElement:
                inStyle = false;
                break;
            case QXmlStreamReader::ProcessingInstruction:
                // <?xml-stylesheet href="..."?> names a style sheet file.
                if (reader.processingInstructionTarget() == QLatin1String("xml-stylesheet")) {
                    const std::optional<std::string> sheet = StylesheetReference(
                        reader.processingInstructionData().toString().toStdString());
                    if (sheet && !references.Follow(QString::fromStdString(*sheet))) {
                        return document;
                    }
                }
                break;
            default:
                break;
        }
    }
    if (reader.hasError()) {
        document.problem =
            FromStd(text::SvgDamagedAt(reader.lineNumber(), reader.errorString().toStdString()));
    }
    return document;
}

}  // namespace sigil
