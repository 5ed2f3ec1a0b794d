// Output paths cut into drive, directory, base name and extension, and put together again.
#pragma once

#include <string>
#include <string_view>

namespace sigil {

// The drive is "X:", the directory keeps its closing separator, the extension runs from the
// last element's last dot on. Both '\' and '/' separate elements.
struct PathParts {
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;
};

PathParts SplitPath(std::string_view path);
std::string MergePath(const PathParts& parts);

// The file a pack for this path is written to: the extension replaced by, or given, ".pdb".
std::string PackFilePath(std::string_view outputPath);

}  // namespace sigil
