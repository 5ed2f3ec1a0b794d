#include "SvgReferences.h"

#include <algorithm>
#include <cctype>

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

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<std::string> CssReferences(std::string_view css) {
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
std::string TooManyElements() {
    return "the drawing has more than " + std::to_string(kMaxSvgElements) + " elements.";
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
