// What a drawing (SVG) names outside itself and what it costs to draw: the references in its
// attributes and style sheets, the data: URIs it holds pictures in, its entities, elements and
// font families. Every front end reads the document with its own XML reader and hands what it
// finds to SvgStructure, so that each rule is made once, here.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sigil {

// Far above the largest SVG icons of the common icon themes (193 KB, 607 elements).
inline constexpr std::size_t kMaxSvgBytes = 1024 * 1024;
inline constexpr int kMaxSvgElements = 20000;
// Drawings hold pictures as data: URIs, which may be drawings again; this many levels is far
// more than any drawing needs.
inline constexpr int kMaxSvgNesting = 4;
// Elements within elements, a <use> one level more than what it copies: real drawings nest 11
// deep at most; the desktop's renderer gives up some thousands deep, and browsers' XML parsers
// at 256.
inline constexpr int kMaxSvgDepth = 64;
// What one entity may expand to: the desktop's XML reader refuses more (its own limit, which
// its renderer's reader keeps too), and a drawing program's entities name namespaces.
inline constexpr std::int64_t kMaxSvgEntityCharacters = 4096;
// Each font family costs the desktop's renderer a font lookup of a few milliseconds, which
// 3 000 <tspan>s of their own families made seconds, and 16 doubled the time of a drawing of
// text; real drawings name 2 at most.
inline constexpr int kMaxSvgFontFamilies = 8;

// The value of a hexadecimal digit, either case; -1 for any other character.
int HexDigitValue(char c);

// CSS text with its escapes (\72, \r) replaced by the characters they stand for, as a CSS
// parser reads them: u\72l( is url(.
std::string CssUnescaped(std::string_view css);

// Every url(...) target and @import'ed sheet a CSS value or style sheet names, in order.
std::vector<std::string> CssReferences(std::string_view css);

// The values of the font-family and font declarations of a CSS value or style sheet, each
// trimmed and in lower case.
std::vector<std::string> FontDeclarations(std::string_view css);

// The checks of a drawing's text before any XML reader reads it: that it is UTF-8, what the
// entities of its internal subset expand it to, how many elements it starts and how deep they nest.
// Empty when it passes, else why it is refused.
std::string SvgTextProblem(std::string_view xml);

// The style sheet an <?xml-stylesheet ...?> instruction names (its href, else all its data),
// or nothing when it names none.
std::optional<std::string> StylesheetReference(std::string_view data);

// What following one reference gives: nothing to follow (a place within the drawing), the
// bytes of a picture a data: URI holds, or why the drawing is refused.
struct FollowedReference {
    std::optional<std::vector<std::uint8_t>> embedded;
    std::string problem;
};
FollowedReference FollowReference(std::string_view reference);

// Where and how XML text is not well-formed, in words of our own: what a front end says when
// its XML reader refuses a drawing, so that the desktop and every browser say the same; nothing
// when this finds no fault where the reader did.
struct XmlDamage {
    std::int64_t line;
    std::string reason;
};
std::optional<XmlDamage> FindXmlDamage(std::string_view xml);

// A drawing's elements as an XML reader gives them (entities expanded), checked as they come:
// every reference followed, no foreign object; once all are in, the elements counted and
// their depth measured with every <use> standing for a copy of what it names, and the font
// families counted.
class SvgStructure {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;  // local name, value

    // Each is false once the drawing is refused.
    bool Start(std::string_view localName, const Attributes& attributes);
    bool End();
    bool Text(std::string_view text);
    // Whether text counts here: only a style sheet's does.
    bool WantsText() const { return styles_ > 0; }
    bool Instruction(std::string_view target, std::string_view data);
    bool Finish();

    const std::string& problem() const { return problem_; }
    // The decoded bytes of every data: URI it holds, pictures that go through every check a
    // picture file does before the drawing is taken.
    std::vector<std::vector<std::uint8_t>>& embedded() { return embedded_; }

private:
    bool Refuse(std::string problem);
    bool Follow(std::string_view reference, bool picture);
    bool FollowCss(std::string_view css);
    bool CountFamily(std::string family);

    std::string problem_;
    std::vector<std::vector<std::uint8_t>> embedded_;
    std::vector<int> open_;                 // the elements open, innermost last
    std::vector<std::vector<int>> copies_;  // each element's children, and what a <use> copies
    std::vector<std::pair<int, std::string>> uses_;  // a <use> and the id it names
    std::unordered_map<std::string, int> ids_;
    std::set<std::string> families_;
    std::vector<bool> openStyles_;  // which of the elements open are <style>s
    int styles_ = 0;
    std::string sheet_;
};

// A reference as a message may show it: control characters and all beyond 60 characters left
// out, since it comes from the file. UTF-8 in and out.
std::string ShownReference(std::string_view reference);

namespace text {
std::string NestedTooDeep();
std::string PictureInsideRefused(std::string_view reason);
std::string SvgTooLarge();
std::string TooManyElements();
std::string NestedElementsTooDeep();
std::string EntitiesTooLarge();
std::string EntityTooLarge();
std::string TooManyFontFamilies();
std::string ImageNotEmbedded(std::string_view shownReference);
inline constexpr std::string_view kParameterEntities =
    "the drawing declares parameter entities, which Sigilwork does not read.";
inline constexpr std::string_view kNotWellFormed = "it is not well-formed XML";
inline constexpr std::string_view kNotUtf8 =
    "its text is not UTF-8, the one encoding Sigilwork reads drawings in";
inline constexpr std::string_view kForeignObject =
    "the drawing holds a foreign object (<foreignObject>), which Sigilwork does not draw.";
std::string SvgInflatesTooLarge();
inline constexpr std::string_view kSvgCompressedDamaged =
    "the compressed drawing is damaged or cut short.";
inline constexpr std::string_view kNotSoundDataUri =
    "a picture inside it is not a sound data: URI.";
inline constexpr std::string_view kNotBase64 = "a picture inside it is damaged (not base64).";
std::string SvgDamagedAt(std::int64_t line, std::string_view error);
}  // namespace text

}  // namespace sigil
