#include <unistd.h>

#include <iostream>

#include "PackTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return sigil::RunPackTool(args, std::cout, std::cerr,
                              isatty(STDIN_FILENO) ? &std::cin : nullptr);
}
