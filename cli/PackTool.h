// sigilwork-pack: builds icon packs from picture files of any format, checks packs, extracts
// their pictures and draws preview sheets.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace sigil {

inline constexpr int kExitWritten = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs one command line (without the program name). The questions about missing pictures are
// read from terminal when it is given; without one they are answered Cancel unless --yes is given.
int RunPackTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                std::istream* terminal);

}  // namespace sigil
