// The texts of sigilwork-pack's messages that more than one command gives.
#pragma once

#include <string>
#include <string_view>

namespace sigil::text {

// A pack that could be read but breaks the format's rules.
inline std::string NotASoundPack(std::string_view path) {
    return std::string(path) +
           " is not a sound icon pack; sigilwork-pack inspect lists its problems";
}

// A colour option's value that names no colour.
inline std::string NotAColour(std::string_view given) {
    return "colour " + std::string(given) + " is not #RRGGBB or a colour name";
}

// A colour option's value with alpha, which no pack colour or sheet background has.
inline std::string ColourHasAlpha(std::string_view given, std::string_view option) {
    return "colour " + std::string(given) + " has alpha, and a colour with alpha has no place in " +
           std::string(option) + ": give #RRGGBB or a colour name";
}

// A file that was not written: "cannot write PATH: WHY; nothing was written".
inline std::string CannotWrite(std::string_view path, std::string_view why) {
    return "cannot write " + std::string(path) + ": " + std::string(why) + "; nothing was written";
}

}  // namespace sigil::text
