#include "SvgReferences.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "PictureTexts.h"

namespace sigil {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    }
    return true;
}

std::size_t SkipSpaces(std::string_view text, std::size_t at) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    return at;
}

// url( spaces [quote] target [the same quote] spaces ): the target, and where the match
// ends; the target holds no ")". Without its closing quote, the quote is part of the target.
std::optional<std::pair<std::string, std::size_t>> UrlAt(std::string_view css, std::size_t at) {
    if (!StartsWithNoCase(css, at, "url(")) return std::nullopt;
    const std::size_t start = SkipSpaces(css, at + 4);
    const std::size_t close = css.find(')', start);
    if (close == std::string_view::npos) return std::nullopt;
    if (start < close && (css[start] == '"' || css[start] == '\'')) {
        for (std::size_t end = start + 1; end < close; ++end) {
            if (css[end] == css[start] && SkipSpaces(css, end + 1) == close) {
                return std::pair{std::string(css.substr(start + 1, end - start - 1)), close + 1};
            }
        }
    }
    std::size_t end = close;
    while (end > start && IsSpace(css[end - 1])) --end;
    return std::pair{std::string(css.substr(start, end - start)), close + 1};
}

// @import spaces quote sheet quote, the sheet within one line.
std::optional<std::pair<std::string, std::size_t>> ImportAt(std::string_view css, std::size_t at) {
    if (!StartsWithNoCase(css, at, "@import")) return std::nullopt;
    const std::size_t quote = SkipSpaces(css, at + 7);
    if (quote >= css.size() || (css[quote] != '"' && css[quote] != '\'')) return std::nullopt;
    for (std::size_t end = quote + 1; end < css.size() && css[end] != '\n'; ++end) {
        if (css[end] == css[quote]) {
            return std::pair{std::string(css.substr(quote + 1, end - quote - 1)), end + 1};
        }
    }
    return std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Strict base64: padding, when there is any, only at the end.
std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text) {
    std::size_t length = text.size();
    while (length > 0 && text[length - 1] == '=' && text.size() - length < 2) --length;
    if (length % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int value = Base64Value(text[i]);
        if (value < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return bytes;
}

// %XX as its byte; a % without two hex digits stays as it is.
std::vector<std::uint8_t> FromPercentEncoding(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<std::uint8_t>(HexDigitValue(text[i + 1]) * 16 +
                                                      HexDigitValue(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(text[i]));
        }
    }
    return bytes;
}

bool EndsWithNoCase(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && StartsWithNoCase(text, text.size() - word.size(), word);
}

void AppendUtf8(std::string& text, std::uint32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
           c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// What each node of a graph stands for when every reference in it is replaced by what it
// refers to: its own weight and those of what it refers to, as many times as it does, and the
// longest chain of references below it. Both saturate at their caps, and so does a loop,
// which expands without end. Iterative, since a chain may be as long as the file allows.
struct Expanded {
    std::vector<std::int64_t> sizes;
    std::vector<int> heights;
};
Expanded Expand(const std::vector<std::int64_t>& own, const std::vector<std::vector<int>>& refers,
                std::int64_t sizeCap, int heightCap) {
    const std::size_t count = own.size();
    Expanded expanded{std::vector<std::int64_t>(count, 0), std::vector<int>(count, 0)};
    enum State : char { kNew, kOpen, kDone };
    std::vector<State> state(count, kNew);
    std::vector<std::pair<int, std::size_t>> stack;  // node, next reference to visit
    for (std::size_t root = 0; root < count; ++root) {
        if (state[root] != kNew) continue;
        stack.emplace_back(static_cast<int>(root), 0);
        state[root] = kOpen;
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            const auto& mine = refers[static_cast<std::size_t>(node)];
            if (next < mine.size()) {
                const int child = mine[next++];
                if (state[static_cast<std::size_t>(child)] == kNew) {
                    state[static_cast<std::size_t>(child)] = kOpen;
                    stack.emplace_back(child, 0);
                } else if (state[static_cast<std::size_t>(child)] == kOpen) {
                    expanded.sizes[static_cast<std::size_t>(child)] = sizeCap;
                    expanded.heights[static_cast<std::size_t>(child)] = heightCap;
                }
                continue;
            }
            const auto at = static_cast<std::size_t>(node);
            std::int64_t size = std::max(own[at], expanded.sizes[at]);
            int height = std::max(1, expanded.heights[at]);
            for (const int child : mine) {
                const auto c = static_cast<std::size_t>(child);
                size = std::min(sizeCap, size + expanded.sizes[c]);
                height = std::max(height, std::min(heightCap - 1, expanded.heights[c]) + 1);
            }
            expanded.sizes[at] = size;
            expanded.heights[at] = height;
            state[at] = kDone;
            stack.pop_back();
        }
    }
    return expanded;
}

// A quoted literal at `at`: its text and where it ends, or nothing when it is not one.
std::optional<std::pair<std::string_view, std::size_t>> QuotedAt(std::string_view text,
                                                                 std::size_t at) {
    if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return std::nullopt;
    const std::size_t end = text.find(text[at], at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::pair{text.substr(at + 1, end - at - 1), end + 1};
}

std::size_t NameEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && IsNameChar(text[at])) ++at;
    return at;
}

// The entities a document type's internal subset declares, the references each makes to the
// others, and where the declaration ends; or why the drawing is refused. Declarations it cannot
// read are left to the XML reader, which finds the damage.
struct Subset {
    std::vector<std::string> names;
    std::vector<std::int64_t> own;  // characters of the value besides its references
    std::vector<std::vector<int>> refers;
    std::size_t end = 0;
    std::string problem;
};

// The references to declared entities in text, and the characters besides them.
std::int64_t EntityReferences(std::string_view text,
                              const std::unordered_map<std::string, int>& ids,
                              std::vector<int>& refers) {
    std::int64_t own = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '&') {
            const std::size_t end = NameEnd(text, at + 1);
            if (end < text.size() && text[end] == ';') {
                const auto found = ids.find(std::string(text.substr(at + 1, end - at - 1)));
                if (found != ids.end()) {
                    refers.push_back(found->second);
                    at = end;
                    continue;
                }
            }
        }
        ++own;
    }
    return own;
}

Subset ReadSubset(std::string_view xml) {
    Subset subset;
    const std::size_t doctype = xml.find("<!DOCTYPE");
    const std::size_t firstElement = [&] {
        for (std::size_t at = xml.find('<'); at != std::string_view::npos;
             at = xml.find('<', at + 1)) {
            if (at + 1 < xml.size() && xml[at + 1] != '!' && xml[at + 1] != '?') return at;
        }
        return xml.size();
    }();
    if (doctype == std::string_view::npos || doctype > firstElement) return subset;
    std::size_t at = doctype + 9;
    // The name and the external identifier, whose literals may hold [ and >.
    while (at < xml.size() && xml[at] != '[' && xml[at] != '>') {
        const auto quoted = QuotedAt(xml, at);
        at = quoted ? quoted->second : at + 1;
    }
    subset.end = std::min(at + 1, xml.size());
    if (at >= xml.size() || xml[at] != '[') return subset;
    std::unordered_map<std::string, int> ids;
    std::vector<std::string_view> values;
    for (++at;;) {
        at = SkipSpaces(xml, at);
        subset.end = at;
        if (at >= xml.size() || xml[at] == ']') break;
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            const std::size_t end = xml.find("-->", at + 4);
            if (end == std::string_view::npos) break;
            at = end + 3;
        } else if (rest.starts_with("<?")) {
            const std::size_t end = xml.find("?>", at + 2);
            if (end == std::string_view::npos) break;
            at = end + 2;
        } else if (rest.starts_with('%')) {
            subset.problem = text::kParameterEntities;
            return subset;
        } else if (rest.starts_with("<!ENTITY")) {
            at = SkipSpaces(xml, at + 8);
            if (at < xml.size() && xml[at] == '%') {
                subset.problem = text::kParameterEntities;
                return subset;
            }
            const std::size_t nameEnd = NameEnd(xml, at);
            const std::string name(xml.substr(at, nameEnd - at));
            at = SkipSpaces(xml, nameEnd);
            const auto value = QuotedAt(xml, at);
            if (!value) {
                // SYSTEM or PUBLIC: the entity is another file.
                const std::size_t literal = xml.find_first_of("\"'", at);
                const auto external =
                    literal == std::string_view::npos ? std::nullopt : QuotedAt(xml, literal);
                subset.problem = text::RefersToAnotherFile(
                    ShownReference(external ? external->first : std::string_view(name)));
                return subset;
            }
            if (value->first.find('%') != std::string_view::npos) {
                subset.problem = text::kParameterEntities;
                return subset;
            }
            // The first declaration binds, as XML has it.
            if (ids.emplace(name, static_cast<int>(values.size())).second) {
                subset.names.push_back(name);
                values.push_back(value->first);
            }
            const std::size_t close = xml.find('>', value->second);
            if (close == std::string_view::npos) break;
            at = close + 1;
        } else if (rest.starts_with("<!")) {
            // ELEMENT, ATTLIST or NOTATION, whose literals may hold >.
            for (at += 2; at < xml.size() && xml[at] != '>';) {
                const auto quoted = QuotedAt(xml, at);
                at = quoted ? quoted->second : at + 1;
            }
            if (at >= xml.size()) break;
            ++at;
        } else {
            break;
        }
    }
    subset.refers.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        subset.own.push_back(EntityReferences(values[i], ids, subset.refers[i]));
    }
    const std::size_t close = xml.find('>', subset.end);
    subset.end = close == std::string_view::npos ? xml.size() : close + 1;
    return subset;
}

// The start tags after `at`, counted up to just past the element limit, and how deep they nest
// up to just past the depth limit, passing over comments, CDATA sections, processing
// instructions and declarations. Outside those every '<' begins a tag, since XML allows it
// nowhere else, so a drawing of too many elements is refused before the XML reader, which costs
// far more an element, reads them all. Elements that entities expand to are not seen here; the
// structure counts those.
// The font families an attribute names: a font-family or font value whole, the family and font
// declarations of a style.
std::vector<std::string> AttributeFamilies(std::string_view name, std::string_view value) {
    if (name == "font-family" || name == "font") return {Lowered(Trimmed(value))};
    if (name == "style") return FontDeclarations(value);
    return {};
}

// An attribute's value as an XML reader gives it, where the text alone tells: its line ends
// and tabs made spaces; nothing where a reference would need its entity.
std::optional<std::string> PlainAttributeValue(std::string_view written) {
    if (written.find('&') != std::string_view::npos) return std::nullopt;
    std::string value;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (c == '\r' && i + 1 < written.size() && written[i + 1] == '\n') continue;
        value += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    }
    return value;
}

// The font families a start tag's attribute names, counted as SvgStructure counts them, from
// the text alone: so that a drawing of thousands is refused before any XML reader builds it.
// Values that hold references are left to SvgStructure, which sees them expanded.
class FamiliesFromText {
public:
    // The attribute whose quoted value begins at `quote` in xml; false once too many are named.
    bool Attribute(std::string_view xml, std::size_t quote, std::string_view written) {
        std::size_t at = quote;
        while (at > 0 && IsSpace(xml[at - 1])) --at;
        if (at == 0 || xml[at - 1] != '=') return true;
        --at;
        while (at > 0 && IsSpace(xml[at - 1])) --at;
        // The local name, looked for at the end of the attribute's name first: most attributes
        // of a large drawing are others, and this is on every one of them.
        const std::string_view before = xml.substr(0, at);
        std::string_view name;
        for (const std::string_view candidate : {"font-family", "font", "style"}) {
            if (before.ends_with(candidate)) name = candidate;
        }
        if (name.empty()) return true;
        at -= name.size();
        if (at > 0 && xml[at - 1] == ':') {
            const std::size_t colon = --at;
            while (at > 0 && IsNameChar(xml[at - 1])) --at;
            if (xml.substr(at, colon - at) == "xmlns") return true;
        } else if (at > 0 && IsNameChar(xml[at - 1])) {
            return true;  // a longer name that ends as one of them
        }
        const std::optional<std::string> value = PlainAttributeValue(written);
        if (!value) return true;
        for (std::string& family : AttributeFamilies(name, *value)) {
            if (!Count(std::move(family))) return false;
        }
        return true;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    bool Count(std::string family) {
        families_.insert(std::move(family));
        return families_.size() <= static_cast<std::size_t>(kMaxSvgFontFamilies);
    }

    std::set<std::string> families_;
};

std::string TagsProblem(std::string_view xml, std::size_t at) {
    int tags = 0, depth = 0;
    FamiliesFromText families;
    const auto skipPast = [&](std::string_view end) {
        const std::size_t found = xml.find(end, at);
        at = found == std::string_view::npos ? xml.size() : found + end.size();
    };
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(at);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            skipPast(">");
        } else if (rest.starts_with("</")) {
            --depth;
            skipPast(">");
        } else {
            if (++tags > kMaxSvgElements) return text::TooManyElements();
            // To the tag's end, past the attributes' quoted values, which may hold '>'.
            for (++at; at < xml.size() && xml[at] != '>';) {
                const auto quoted = QuotedAt(xml, at);
                if (quoted && !families.Attribute(xml, at, quoted->first)) {
                    return text::TooManyFontFamilies();
                }
                at = quoted ? quoted->second : at + 1;
            }
            if (at >= xml.size() || xml[at - 1] != '/') ++depth;
            if (depth > kMaxSvgDepth) return text::NestedElementsTooDeep();
        }
    }
    return {};
}

// Where XML text first breaks a rule of well-formedness, found by walking its markup as XML
// has it; each reason in the same words whichever reader found the damage first.
class DamageFinder {
public:
    DamageFinder(std::string_view xml, const Subset& subset)
        : xml_(xml), declared_(subset.names.begin(), subset.names.end()) {
        start_ = subset.end;
    }

    std::optional<XmlDamage> Find() {
        std::size_t at = start_;
        if (at == 0 && xml_.starts_with("\xEF\xBB\xBF")) at = 3;
        while (at < xml_.size()) {
            const std::size_t open = xml_.find('<', at);
            const std::size_t textEnd = open == std::string_view::npos ? xml_.size() : open;
            if (auto damage = CheckText(at, textEnd)) return damage;
            if (open == std::string_view::npos) break;
            const std::string_view rest = xml_.substr(open);
            std::optional<std::size_t> next;
            if (rest.starts_with("<!--")) {
                next = Past(open, "-->", "a comment is not closed");
            } else if (rest.starts_with("<![CDATA[")) {
                if (names_.empty())
                    return Damage(open, "a CDATA section lies outside the root element");
                next = Past(open, "]]>", "a CDATA section is not closed");
            } else if (rest.starts_with("<?")) {
                next = Past(open, "?>", "a processing instruction is not closed");
            } else if (rest.starts_with("<!")) {
                if (!rest.starts_with("<!DOCTYPE") || seenRoot_) {
                    return Damage(open, "a declaration is out of place");
                }
                next = Past(open, ">", "a declaration is not closed");
            } else if (rest.starts_with("</")) {
                next = EndTag(open);
            } else {
                next = StartTag(open);
            }
            if (!next) return damage_;
            at = *next;
        }
        if (!names_.empty()) {
            return Damage(xml_.size(), "the element <" + names_.back().first + "> opened at line " +
                                           std::to_string(LineOf(names_.back().second)) +
                                           " is not closed");
        }
        if (!seenRoot_) return Damage(xml_.size(), "it holds no element");
        return std::nullopt;
    }

private:
    std::optional<XmlDamage> Damage(std::size_t at, std::string reason) {
        damage_ = XmlDamage{LineOf(at), std::move(reason)};
        return damage_;
    }

    std::int64_t LineOf(std::size_t at) const {
        const std::string_view before = xml_.substr(0, std::min(at, xml_.size()));
        return 1 + static_cast<std::int64_t>(std::count(before.begin(), before.end(), '\n'));
    }

    std::optional<std::size_t> Past(std::size_t at, std::string_view end, const char* reason) {
        const std::size_t found = xml_.find(end, at + 2);
        if (found == std::string_view::npos) {
            Damage(at, reason);
            return std::nullopt;
        }
        return found + end.size();
    }

    // Every & begins a reference to a character or a declared entity.
    std::optional<XmlDamage> CheckReferences(std::size_t from, std::size_t to) {
        for (std::size_t at = xml_.find('&', from); at < to; at = xml_.find('&', at + 1)) {
            const std::size_t end = xml_.find(';', at);
            if (end == std::string_view::npos || end >= to) {
                return Damage(at, "an & begins no reference (write &amp; for the character)");
            }
            const std::string_view name = xml_.substr(at + 1, end - at - 1);
            if (name.starts_with('#')) {
                const bool hex = name.size() > 1 && name[1] == 'x';
                const std::string_view digits = name.substr(hex ? 2 : 1);
                const bool sound =
                    !digits.empty() && std::all_of(digits.begin(), digits.end(), [&](char c) {
                        return hex ? HexDigitValue(c) >= 0 : (c >= '0' && c <= '9');
                    });
                if (!sound) return Damage(at, "a character reference is malformed");
                continue;
            }
            if (name.empty() || NameEnd(name, 0) != name.size()) {
                return Damage(at, "an & begins no reference (write &amp; for the character)");
            }
            static constexpr std::string_view kPredefined[] = {"lt", "gt", "amp", "apos", "quot"};
            if (std::find(std::begin(kPredefined), std::end(kPredefined), name) ==
                    std::end(kPredefined) &&
                !declared_.contains(std::string(name))) {
                return Damage(at, "the entity &" + std::string(name) + "; is not declared");
            }
        }
        return std::nullopt;
    }

    std::optional<XmlDamage> CheckText(std::size_t from, std::size_t to) {
        if (names_.empty()) {
            for (std::size_t at = from; at < to; ++at) {
                if (!IsSpace(xml_[at])) {
                    return Damage(at, "text lies outside the root element");
                }
            }
            return std::nullopt;
        }
        return CheckReferences(from, to);
    }

    std::optional<std::size_t> StartTag(std::size_t open) {
        if (seenRoot_ && names_.empty()) {
            Damage(open, "an element follows the root element");
            return std::nullopt;
        }
        std::size_t at = NameEnd(xml_, open + 1);
        const std::string name(xml_.substr(open + 1, at - open - 1));
        if (name.empty()) {
            Damage(open, "a < begins no tag (write &lt; for the character)");
            return std::nullopt;
        }
        std::set<std::string> attributes;
        for (;;) {
            const std::size_t spaced = SkipSpaces(xml_, at);
            if (spaced >= xml_.size()) {
                Damage(open, "the tag <" + name + "> is not closed");
                return std::nullopt;
            }
            if (xml_[spaced] == '>' || xml_.substr(spaced, 2) == "/>") {
                std::vector<std::string> prefixes;
                for (const std::string& attribute : attributes) {
                    if (attribute.starts_with("xmlns:")) prefixes.push_back(attribute.substr(6));
                }
                prefixes_.push_back(std::move(prefixes));
                for (const std::string& named : attributes) {
                    if (!PrefixDeclared(named, true)) {
                        Damage(open, "the prefix of " + named + " in <" + name +
                                         "> names no namespace declared");
                        return std::nullopt;
                    }
                }
                if (!PrefixDeclared(name, false)) {
                    Damage(open, "the prefix of <" + name + "> names no namespace declared");
                    return std::nullopt;
                }
                seenRoot_ = true;
                if (xml_[spaced] == '>') {
                    names_.emplace_back(name, open);
                } else {
                    prefixes_.pop_back();
                }
                return spaced + (xml_[spaced] == '>' ? 1 : 2);
            }
            const std::size_t nameEnd = NameEnd(xml_, spaced);
            if (spaced == at || nameEnd == spaced) {
                Damage(spaced, "the tag <" + name + "> holds something other than attributes");
                return std::nullopt;
            }
            const std::string attribute(xml_.substr(spaced, nameEnd - spaced));
            if (!attributes.insert(attribute).second) {
                Damage(spaced, "the attribute " + attribute + " appears twice in <" + name + ">");
                return std::nullopt;
            }
            std::size_t equals = SkipSpaces(xml_, nameEnd);
            const auto value = equals < xml_.size() && xml_[equals] == '='
                                   ? QuotedAt(xml_, SkipSpaces(xml_, equals + 1))
                                   : std::nullopt;
            if (!value) {
                Damage(spaced, "the attribute " + attribute + " has no value in quotes");
                return std::nullopt;
            }
            const std::size_t valueStart = value->second - value->first.size() - 1;
            if (const std::size_t lt = value->first.find('<'); lt != std::string_view::npos) {
                Damage(valueStart + lt, "the value of " + attribute + " holds a <");
                return std::nullopt;
            }
            if (CheckReferences(valueStart, value->second - 1)) return std::nullopt;
            at = value->second;
        }
    }

    std::optional<std::size_t> EndTag(std::size_t open) {
        const std::size_t nameEnd = NameEnd(xml_, open + 2);
        const std::string name(xml_.substr(open + 2, nameEnd - open - 2));
        const std::size_t close = SkipSpaces(xml_, nameEnd);
        if (close >= xml_.size() || xml_[close] != '>') {
            Damage(open, "the end tag </" + name + "> is not closed");
            return std::nullopt;
        }
        if (names_.empty()) {
            Damage(open, "the end tag </" + name + "> ends no element");
            return std::nullopt;
        }
        if (names_.back().first != name) {
            Damage(open, "the end tag </" + name + "> ends <" + names_.back().first +
                             ">, opened at line " + std::to_string(LineOf(names_.back().second)));
            return std::nullopt;
        }
        names_.pop_back();
        prefixes_.pop_back();
        return close + 1;
    }

    // A prefix, where the name has one, declared by the element or one around it.
    bool PrefixDeclared(std::string_view name, bool attribute) const {
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos) return true;
        const std::string_view prefix = name.substr(0, colon);
        if (prefix == "xml" || (attribute && prefix == "xmlns")) return true;
        return std::any_of(prefixes_.begin(), prefixes_.end(), [&](const auto& declared) {
            return std::find(declared.begin(), declared.end(), prefix) != declared.end();
        });
    }

    std::string_view xml_;
    std::set<std::string> declared_;
    std::size_t start_ = 0;
    std::vector<std::pair<std::string, std::size_t>> names_;  // open elements, where each began
    std::vector<std::vector<std::string>> prefixes_;          // the prefixes each declares
    bool seenRoot_ = false;
    std::optional<XmlDamage> damage_;
};

// Where text that should be UTF-8 first is not (an overlong form, a surrogate, past U+10FFFF or
// cut short), or nothing. A drawing in another encoding is refused, whatever it declares: a
// browser draws it from its bytes as UTF-8 all the same, and fails. UTF-16, which begins with
// its byte order mark, is no drawing for the page.
std::optional<std::size_t> NotUtf8At(std::string_view xml) {
    if (xml.starts_with("\xFE\xFF") || xml.starts_with("\xFF\xFE")) return std::nullopt;
    for (std::size_t at = 0; at < xml.size();) {
        const auto lead = static_cast<unsigned char>(xml[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = lead >= 0xC2 && lead < 0xE0   ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                 : 0;
        if (length == 0 || xml.size() - at < length) return at;
        std::uint32_t code = lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(xml[at + i]);
            if ((next & 0xC0) != 0x80) return at;
            code = (code << 6) | (next & 0x3F);
        }
        const std::uint32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return at;
        at += length;
    }
    return std::nullopt;
}

// A <set> or an animation, which may give an attribute of its target other values.
bool IsAnimation(std::string_view name) {
    return name == "set" || name == "animate" || name == "animateColor" ||
           name == "animateMotion" || name == "animateTransform";
}

// Elements whose href the desktop's renderer loads as a picture file.
bool TakesPicture(std::string_view name) { return name == "image" || name == "feImage"; }

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string CssUnescaped(std::string_view css) {
    std::string plain;
    plain.reserve(css.size());
    for (std::size_t at = 0; at < css.size(); ++at) {
        if (css[at] != '\\' || at + 1 == css.size()) {
            plain += css[at];
            continue;
        }
        std::size_t end = at + 1;
        std::uint32_t code = 0;
        while (end < css.size() && end - at <= 6 && HexDigitValue(css[end]) >= 0) {
            code = code * 16 + static_cast<std::uint32_t>(HexDigitValue(css[end++]));
        }
        if (end > at + 1) {
            // One white space after the digits ends the escape and is part of it.
            if (end < css.size() && css.substr(end, 2) == "\r\n") {
                end += 2;
            } else if (end < css.size() && IsSpace(css[end])) {
                ++end;
            }
            AppendUtf8(plain, code);
            at = end - 1;
        } else if (css[at + 1] != '\n') {
            plain += css[++at];
        } else {
            ++at;  // a line continued within a string
        }
    }
    return plain;
}

std::vector<std::string> CssReferences(std::string_view written) {
    // Unescaped once: what an escape stands for is no escape again.
    const std::string unescaped =
        written.find('\\') != std::string_view::npos ? CssUnescaped(written) : std::string();
    const std::string_view css = unescaped.empty() ? written : std::string_view(unescaped);
    std::vector<std::string> found;
    for (std::size_t at = 0; at < css.size();) {
        auto match = UrlAt(css, at);
        if (!match) match = ImportAt(css, at);
        if (!match) {
            ++at;
            continue;
        }
        found.push_back(std::move(match->first));
        at = match->second;
    }
    return found;
}

std::vector<std::string> FontDeclarations(std::string_view written) {
    const std::string css = Lowered(CssUnescaped(written));
    std::vector<std::string> found;
    for (std::size_t at = css.find("font"); at != std::string::npos;
         at = css.find("font", at + 1)) {
        if (at > 0 && (IsNameChar(css[at - 1]))) continue;
        std::size_t colon = at + 4;
        if (css.compare(colon, 7, "-family") == 0) colon += 7;
        colon = SkipSpaces(css, colon);
        if (colon >= css.size() || css[colon] != ':') continue;
        const std::size_t end = css.find_first_of(";}!", colon + 1);
        const std::string_view value = Trimmed(std::string_view(css).substr(
            colon + 1, (end == std::string::npos ? css.size() : end) - colon - 1));
        if (!value.empty()) found.emplace_back(value);
    }
    return found;
}

std::string SvgTextProblem(std::string_view xml) {
    // Each reader would read such text its own way: one refuses it, one replaces the bytes, and
    // a browser fails to draw it.
    if (const std::optional<std::size_t> at = NotUtf8At(xml)) {
        const std::string_view before = xml.substr(0, *at);
        return text::SvgDamagedAt(1 + std::count(before.begin(), before.end(), '\n'),
                                  text::kNotUtf8);
    }
    const Subset subset = ReadSubset(xml);
    if (!subset.problem.empty()) return subset.problem;
    if (!subset.names.empty()) {
        constexpr auto kCap = static_cast<std::int64_t>(kMaxSvgBytes) + 1;
        const Expanded entities =
            Expand(subset.own, subset.refers, kCap, std::numeric_limits<int>::max());
        // The document's own characters, and in place of every reference what it expands to.
        std::unordered_map<std::string, int> ids;
        for (std::size_t i = 0; i < subset.names.size(); ++i) {
            ids.emplace(subset.names[i], static_cast<int>(i));
        }
        std::vector<int> references;
        std::int64_t total = EntityReferences(xml.substr(subset.end), ids, references) +
                             static_cast<std::int64_t>(subset.end);
        for (const int entity : references) {
            total = std::min(kCap, total + entities.sizes[static_cast<std::size_t>(entity)]);
        }
        for (const std::int64_t size : entities.sizes) {
            if (size > kMaxSvgEntityCharacters) return text::EntityTooLarge();
        }
        if (total > static_cast<std::int64_t>(kMaxSvgBytes)) return text::EntitiesTooLarge();
    }
    return TagsProblem(xml, subset.end);
}

std::optional<XmlDamage> FindXmlDamage(std::string_view xml) {
    const Subset subset = ReadSubset(xml);
    return DamageFinder(xml, subset).Find();
}

bool SvgStructure::Refuse(std::string problem) {
    problem_ = std::move(problem);
    return false;
}

// picture: the reference names what an <image> shows, which must be a picture it holds.
bool SvgStructure::Follow(std::string_view reference, bool picture) {
    if (!problem_.empty()) return false;
    const std::string_view trimmed = Trimmed(reference);
    FollowedReference followed = FollowReference(trimmed);
    if (!followed.problem.empty()) return Refuse(std::move(followed.problem));
    // The desktop's renderer would read "#..." as a file's name.
    if (picture && !followed.embedded) {
        return Refuse(text::ImageNotEmbedded(ShownReference(trimmed)));
    }
    if (followed.embedded) embedded_.push_back(std::move(*followed.embedded));
    return true;
}

bool SvgStructure::FollowCss(std::string_view css) {
    // Few values name anything, and unescaping costs more than looking.
    if (css.find('(') == std::string_view::npos && css.find('@') == std::string_view::npos) {
        return true;
    }
    for (const std::string& target : CssReferences(css)) {
        if (!Follow(target, false)) return false;
    }
    return true;
}

bool SvgStructure::CountFamily(std::string family) {
    families_.insert(std::move(family));
    if (families_.size() > static_cast<std::size_t>(kMaxSvgFontFamilies)) {
        return Refuse(text::TooManyFontFamilies());
    }
    return true;
}

bool SvgStructure::Start(std::string_view localName, const Attributes& attributes) {
    if (!problem_.empty()) return false;
    if (copies_.size() >= static_cast<std::size_t>(kMaxSvgElements)) {
        return Refuse(text::TooManyElements());
    }
    if (open_.size() >= static_cast<std::size_t>(kMaxSvgDepth)) {
        return Refuse(text::NestedElementsTooDeep());
    }
    // HTML inside a drawing, which browsers draw through other rules than the rest, and the
    // desktop not at all.
    if (localName == "foreignObject") return Refuse(std::string(text::kForeignObject));
    const int element = static_cast<int>(copies_.size());
    copies_.emplace_back();
    if (!open_.empty()) copies_[static_cast<std::size_t>(open_.back())].push_back(element);
    open_.push_back(element);
    openStyles_.push_back(localName == "style");
    if (openStyles_.back()) ++styles_;

    // An animation that gives an href other values names what they are, maybe an image's.
    bool animatesHref = false;
    if (IsAnimation(localName)) {
        for (const auto& [name, value] : attributes) {
            if (name == "attributeName") animatesHref = EndsWithNoCase(Trimmed(value), "href");
        }
    }
    for (const auto& [name, value] : attributes) {
        if (name == "href") {
            if (!Follow(value, TakesPicture(localName))) return false;
            const std::string_view target = Trimmed(value);
            if (localName == "use" && target.starts_with('#')) {
                uses_.emplace_back(element, std::string(target.substr(1)));
            }
            continue;
        }
        if (animatesHref && (name == "to" || name == "from" || name == "by" || name == "values")) {
            for (std::size_t at = 0; at <= value.size();) {
                const std::size_t end = std::min(value.find(';', at), value.size());
                const std::string_view one = Trimmed(std::string_view(value).substr(at, end - at));
                if (!one.empty() && !Follow(one, true)) return false;
                at = end + 1;
            }
            continue;
        }
        if (name == "id") ids_.emplace(Trimmed(value), element);
        if (!FollowCss(value)) return false;
        for (std::string& family : AttributeFamilies(name, value)) {
            if (!CountFamily(std::move(family))) return false;
        }
    }
    return true;
}

bool SvgStructure::End() {
    if (!problem_.empty()) return false;
    if (open_.empty()) return true;
    open_.pop_back();
    const bool style = openStyles_.back();
    openStyles_.pop_back();
    // The sheet read whole, text of child elements and CDATA sections and all, so that no
    // reference can be split across what the reader gives in pieces.
    if (style && --styles_ == 0) {
        const std::string sheet = std::move(sheet_);
        sheet_.clear();
        if (!FollowCss(sheet)) return false;
        for (std::string& family : FontDeclarations(sheet)) {
            if (!CountFamily(std::move(family))) return false;
        }
    }
    return true;
}

bool SvgStructure::Text(std::string_view text) {
    if (!problem_.empty()) return false;
    if (styles_ > 0) sheet_ += text;
    return true;
}

bool SvgStructure::Instruction(std::string_view target, std::string_view data) {
    if (!problem_.empty()) return false;
    // <?xml-stylesheet href="..."?> names a style sheet file.
    if (target != "xml-stylesheet") return true;
    const std::optional<std::string> sheet = StylesheetReference(data);
    return !sheet || Follow(*sheet, false);
}

bool SvgStructure::Finish() {
    if (!problem_.empty()) return false;
    if (copies_.empty()) return true;
    for (const auto& [use, id] : uses_) {
        const auto found = ids_.find(id);
        if (found != ids_.end()) copies_[static_cast<std::size_t>(use)].push_back(found->second);
    }
    uses_.clear();  // resolved once, should more elements follow
    const std::vector<std::int64_t> own(copies_.size(), 1);
    const Expanded expanded = Expand(own, copies_, kMaxSvgElements + 1, kMaxSvgDepth + 1);
    // Every element hangs from the first, the document's own.
    if (expanded.sizes[0] > kMaxSvgElements) return Refuse(text::TooManyElements());
    if (expanded.heights[0] > kMaxSvgDepth) return Refuse(text::NestedElementsTooDeep());
    return true;
}

std::optional<std::string> StylesheetReference(std::string_view data) {
    if (data.find("href") == std::string_view::npos) return std::nullopt;
    for (std::size_t at = data.find("href"); at != std::string_view::npos;
         at = data.find("href", at + 1)) {
        std::size_t quote = SkipSpaces(data, at + 4);
        if (quote >= data.size() || data[quote] != '=') continue;
        quote = SkipSpaces(data, quote + 1);
        if (quote >= data.size() || (data[quote] != '"' && data[quote] != '\'')) continue;
        for (std::size_t end = quote + 1; end < data.size() && data[end] != '\n'; ++end) {
            if (data[end] == data[quote])
                return std::string(data.substr(quote + 1, end - quote - 1));
        }
    }
    return std::string(data);
}

FollowedReference FollowReference(std::string_view reference) {
    reference = Trimmed(reference);
    if (!reference.empty() && reference.front() == '#') return {};
    if (StartsWithNoCase(reference, 0, "data:")) {
        const std::string_view uri = reference.substr(5);
        const std::size_t comma = uri.find(',');
        if (comma == std::string_view::npos)
            return {std::nullopt, std::string(text::kNotSoundDataUri)};
        const std::string_view header = uri.substr(0, comma), payload = uri.substr(comma + 1);
        if (EndsWithNoCase(header, ";base64")) {
            std::optional<std::vector<std::uint8_t>> decoded = FromBase64(payload);
            if (!decoded) return {std::nullopt, std::string(text::kNotBase64)};
            return {std::move(decoded), {}};
        }
        return {FromPercentEncoding(payload), {}};
    }
    return {std::nullopt, text::RefersToAnotherFile(ShownReference(reference))};
}

std::string ShownReference(std::string_view reference) {
    std::string shown;
    std::size_t units = 0;  // UTF-16 code units, as the desktop counts characters
    for (std::size_t at = 0; at < reference.size();) {
        const auto lead = static_cast<unsigned char>(reference[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t taken = std::min(length, reference.size() - at);
        const std::size_t unitsOf = length == 4 ? 2 : 1;
        if (units + unitsOf > 60) return shown + "...";
        std::uint32_t code = lead;
        if (length == 2 && taken == 2) code = ((lead & 0x1F) << 6) | (reference[at + 1] & 0x3F);
        const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
        shown += control ? std::string("?") : std::string(reference.substr(at, taken));
        units += unitsOf;
        at += taken;
    }
    return shown;
}

namespace text {

std::string NestedTooDeep() {
    return "it holds pictures nested more than " + std::to_string(kMaxSvgNesting) + " deep.";
}
std::string PictureInsideRefused(std::string_view reason) {
    return "a picture inside it is refused: " + std::string(reason);
}
std::string SvgTooLarge() {
    return "the drawing is larger than " + std::to_string(kMaxSvgBytes / 1024) + " KB of text.";
}
std::string NestedElementsTooDeep() {
    return "the drawing nests its elements more than " + std::to_string(kMaxSvgDepth) +
           " deep (a <use> counting as one more than what it copies).";
}
std::string EntitiesTooLarge() {
    return "its entities expand the drawing to more than " + std::to_string(kMaxSvgBytes / 1024) +
           " KB of text.";
}
std::string EntityTooLarge() {
    return "an entity in it expands to more than " + std::to_string(kMaxSvgEntityCharacters) +
           " characters.";
}
std::string TooManyFontFamilies() {
    return "the drawing names more than " + std::to_string(kMaxSvgFontFamilies) + " font families.";
}
std::string ImageNotEmbedded(std::string_view shownReference) {
    return "an image in it names " + std::string(shownReference) +
           ", where a drawing's pictures must be data: URIs inside it.";
}
std::string TooManyElements() {
    return "the drawing has more than " + std::to_string(kMaxSvgElements) +
           " elements (a <use> counting as many as it copies).";
}
std::string SvgInflatesTooLarge() {
    return "the compressed drawing inflates to more than " + std::to_string(kMaxSvgBytes / 1024) +
           " KB of text.";
}
std::string SvgDamagedAt(std::int64_t line, std::string_view error) {
    std::string text =
        "the drawing is damaged at line " + std::to_string(line) + ": " + std::string(error);
    if (text.back() != '.') text += '.';
    return text;
}

}  // namespace text

}  // namespace sigil
