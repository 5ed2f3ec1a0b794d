// What a drawing (SVG) names outside itself: the references in its style values and style
// sheets, the data: URIs it holds pictures in, and a reference as a message shows it. Every
// front end reads the document with its own XML reader and applies these to what it finds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sigil {

// Far above the largest SVG icons of the common icon themes (193 KB, 607 elements).
inline constexpr std::size_t kMaxSvgBytes = 1024 * 1024;
inline constexpr int kMaxSvgElements = 20000;
// Drawings hold pictures as data: URIs, which may be drawings again; this many levels is far
// more than any drawing needs.
inline constexpr int kMaxSvgNesting = 4;

// The value of a hexadecimal digit, either case; -1 for any other character.
int HexDigitValue(char c);

// Every url(...) target and @import'ed sheet a CSS value or style sheet names, in order.
std::vector<std::string> CssReferences(std::string_view css);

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

// A reference as a message may show it: control characters and all beyond 60 characters left
// out, since it comes from the file. UTF-8 in and out.
std::string ShownReference(std::string_view reference);

namespace text {
std::string NestedTooDeep();
std::string PictureInsideRefused(std::string_view reason);
std::string SvgTooLarge();
std::string TooManyElements();
std::string SvgInflatesTooLarge();
inline constexpr std::string_view kSvgCompressedDamaged =
    "the compressed drawing is damaged or cut short.";
inline constexpr std::string_view kNotSoundDataUri =
    "a picture inside it is not a sound data: URI.";
inline constexpr std::string_view kNotBase64 = "a picture inside it is damaged (not base64).";
std::string SvgDamagedAt(std::int64_t line, std::string_view error);
}  // namespace text

}  // namespace sigil
