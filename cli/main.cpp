#include <unistd.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "DecoderMessages.h"
#include "FreedMemory.h"
#include "PackTool.h"

namespace {

// Qt's GUI application wants a runtime folder, and makes one in the temporary folder when the
// session has none (root's, often), which it then leaves there. The tool gives it a folder of
// its own for the run instead, removed at the end; an empty path when the session has one.
std::filesystem::path OwnRuntimeFolder() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given != nullptr && *given != '\0') return {};
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
        "/sigilwork-pack-runtime-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    sigil::KeepFreedBlocks();
    const std::filesystem::path runtimeFolder = OwnRuntimeFolder();
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Drawings that hold text need Qt's fonts, which need a GUI application. The tool shows no
    // window, so it takes the offscreen platform, which needs no display; it is given none of
    // the tool's arguments, which it would read as its own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    const std::optional<QGuiApplication> application = [&] {
        // What Qt notes while it starts (that root has no XDG_RUNTIME_DIR, say) is not the
        // tool's to tell.
        const sigil::DecoderMessages quiet;
        return std::optional<QGuiApplication>(std::in_place, qtArgc, qtArgv);
    }();
    const int status =
        sigil::RunPackTool(args, std::cout, std::cerr, isatty(STDIN_FILENO) ? &std::cin : nullptr);
    // Everything is written by now. The tool ends here rather than tearing the application
    // down: Qt's font database, when no text was drawn, would first load fontconfig's whole
    // configuration only to free it, which takes about as long as a whole build.
    std::cout.flush();
    std::cerr.flush();
    if (!runtimeFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeFolder, ignored);
    }
    std::_Exit(status);
}
