/*
 * Cuts paths into parts and joins them again, and filters characters that show nothing out of
 * names. SplitPath loses no character, so MergePath restores the path it was given, and
 * PackFilePath changes just the extension between the two.
 */
#include "File_path.h"

namespace sigil {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

PathParts SplitPath(std::string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0])) {
        parts.drive = path.substr(0, 2);
        path.remove_prefix(2);
    }
    std::size_t elementStart = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (IsSeparator(path[i])) elementStart = i + 1;
    }
    parts.directory = path.substr(0, elementStart);
    const std::string_view element = path.substr(elementStart);
    // Searching the last element alone ignores dots in directories: "a.b/c" has no extension.
    // Without a dot, npos makes substr take the whole element.
    const std::size_t dot = element.rfind('.');
    parts.name = element.substr(0, dot);
    if (dot != std::string_view::npos) parts.extension = element.substr(dot);
    return parts;
}

std::string MergePath(const PathParts& parts) {
    return parts.drive + parts.directory + parts.name + parts.extension;
}

std::string PackFilePath(std::string_view outputPath) {
    PathParts parts = SplitPath(outputPath);
    parts.extension = ".pdb";
    return MergePath(parts);
}

std::string WithoutInvisibleControls(std::string_view utf8) {
    std::string kept;
    kept.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // The lead byte alone decides the length, so valid UTF-8 is expected; substr shortens a
        // sequence cut off at the end.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::string_view character = utf8.substr(at, length);
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes.
        char32_t code = lead < 0x80 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t i = 1; i < character.size(); ++i) {
            code = (code << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
        }
        const bool invisible = code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C ||
                               (code >= 0x200B && code <= 0x200F) ||
                               (code >= 0x202A && code <= 0x202E) ||
                               (code >= 0x2060 && code <= 0x2069) || code == 0xFEFF;
        if (!invisible) kept += character;
        at += length;
    }
    return kept;
}

}  // namespace sigil
