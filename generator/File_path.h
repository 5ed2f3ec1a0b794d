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

// A UTF-8 name without the characters that change how a name reads but show nothing: controls,
// bidirectional marks, embeddings, overrides and isolates, zero-width spaces and joiners, the
// byte-order mark. A browser saves a download under such a name cleaned its own way ("abc" with
// U+202E before "gpj.exe" reads as "abcexe.jpg"), so the page offers the cleaned name itself.
std::string WithoutInvisibleControls(std::string_view utf8);

}  // namespace sigil
