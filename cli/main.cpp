#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "FreedMemory.h"
#include "PackTool.h"
#include "ToolFonts.h"

int main(int argc, char** argv) {
    sigil::KeepFreedBlocks();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status =
        sigil::RunPackTool(args, std::cout, std::cerr, isatty(STDIN_FILENO) ? &std::cin : nullptr);
    // Everything is written by now. The tool ends here rather than tearing down what Qt
    // started, the GUI application of drawings with text with its font database above all,
    // which takes about as long as a whole build; the process's end frees it all at once.
    std::cout.flush();
    std::cerr.flush();
    sigil::EndFonts();
    std::_Exit(status);
}
