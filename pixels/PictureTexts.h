// The limits every front end holds a picture file to and the words its messages use, so that a
// picture refused anywhere is refused for the same reason in the same words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sigil {

// Pictures wider or higher than this are refused before they are decoded: far more than any
// icon artwork needs, and it bounds what a hostile file can cost.
inline constexpr int kMaxPictureSide = 2048;
// The most one decoded picture may take.
inline constexpr int kMaxPictureBytes = 4 * kMaxPictureSide * kMaxPictureSide;
// The largest file of another format than BMP that is read. At the side limit every format
// takes far less but raw ones of 16 bits or floats a channel, which take 48 MB at most.
inline constexpr std::int64_t kMaxPictureFileBytes = 64 * 1024 * 1024;

inline bool WithinSideLimit(std::int64_t width, std::int64_t height) {
    return width <= kMaxPictureSide && height <= kMaxPictureSide;
}

// A side a front end was given as a number (JavaScript's, say): whole, from 1 to the limit.
inline std::optional<int> PictureSide(double side) {
    if (!(side >= 1 && side <= kMaxPictureSide) || side != static_cast<int>(side)) {
        return std::nullopt;
    }
    return static_cast<int>(side);
}

namespace text {

inline constexpr std::string_view kNotABitmap = "it is not a Windows bitmap (.bmp) picture.";
inline constexpr std::string_view kOutOfMemory = "there is not enough memory to load it.";
inline constexpr std::string_view kNoDrawing = "the drawing has no size or content.";
// The formats Sigilwork reads, each told by its content: the page all but TIFF, ICNS, PNM and
// XPM, which no browser decodes. No other is read, however well a decoder at hand takes it
// (MNG, TGA, WBMP, XBM): each would be one more decoder to trust with hostile files.
inline constexpr std::string_view kNotAPicture =
    "it is not a picture in any format Sigilwork reads (BMP, PNG, JPEG, GIF, WebP, ICO, SVG, "
    "TIFF, ICNS, PNM and XPM).";
inline constexpr std::string_view kFileEmpty = "the file is empty.";
inline constexpr std::string_view kCouldNotRead = "the file could not be read.";
// A file of another format than BMP larger than kMaxPictureFileBytes.
std::string FileTooLarge(std::int64_t bytes);
// What Qt's image reader says of a file its decoder gave up on.
inline constexpr std::string_view kUnreadableImageData = "Unable to read image data";

// "Cannot load the picture "NAME": REASON", NAME the file as it was given.
std::string PictureLoadFailure(std::string_view fileName, std::string_view reason);
std::string TooLarge(std::int64_t width, std::int64_t height);
// "the bitmap is damaged or incomplete: DETAIL."
std::string BitmapDamaged(std::string_view detail);
// A decoder's failure: "it cannot be decoded as FORMAT: ERROR."
std::string CannotBeDecoded(std::string_view format, std::string_view error);
// A drawing that names another file.
std::string RefersToAnotherFile(std::string_view shownReference);

}  // namespace text

}  // namespace sigil
