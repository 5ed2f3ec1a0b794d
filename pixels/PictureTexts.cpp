/*
 * Builds the refusal messages that carry values: the other functions each return a reason, worded
 * to be the second argument of PictureLoadFailure.
 */
#include "PictureTexts.h"

namespace sigil::text {

// Adds no full stop, since the reasons end with their own.
std::string PictureLoadFailure(std::string_view fileName, std::string_view reason) {
    return "Cannot load the picture \"" + std::string(fileName) + "\": " + std::string(reason);
}

// Both figures are whole units of 1,048,576 bytes, rounded down: 70,000,000 bytes reads as 66 MB.
std::string FileTooLarge(std::int64_t bytes) {
    return "at " + std::to_string(bytes / (1024 * 1024)) +
           " MB the file is larger than any picture Sigilwork takes (" +
           std::to_string(kMaxPictureFileBytes / (1024 * 1024)) + " MB).";
}

std::string TooLarge(std::int64_t width, std::int64_t height) {
    return "at " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels the picture is larger than the " + std::to_string(kMaxPictureSide) + " x " +
           std::to_string(kMaxPictureSide) + " pixels a picture may have.";
}

// The full stop is added here, so detail must come without one.
std::string BitmapDamaged(std::string_view detail) {
    return "the bitmap is damaged or incomplete: " + std::string(detail) + ".";
}

// error must lack a full stop too, as kUnreadableImageData does.
std::string CannotBeDecoded(std::string_view format, std::string_view error) {
    return "it cannot be decoded as " + std::string(format) + ": " + std::string(error) + ".";
}

std::string RefersToAnotherFile(std::string_view shownReference) {
    return "it refers to another file (" + std::string(shownReference) +
           "), which Sigilwork does not follow.";
}

}  // namespace sigil::text
