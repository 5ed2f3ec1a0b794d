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

}  // namespace sigil
