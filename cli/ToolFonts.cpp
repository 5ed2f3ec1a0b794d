#include "ToolFonts.h"

#include <stdlib.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "DecoderMessages.h"
#include "Pictures.h"

namespace sigil {
namespace {

std::filesystem::path& RuntimeFolder() {
    static std::filesystem::path folder;
    return folder;
}

// Qt's GUI application wants a runtime folder, and makes one in the temporary folder when the
// session has none (root's, often), which it then leaves there. The tool gives it a folder of
// its own for the run instead, removed by EndFonts.
void GiveOwnRuntimeFolder() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given != nullptr && *given != '\0') return;
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
        "/sigilwork-pack-runtime-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    RuntimeFolder() = pattern;
}

}  // namespace

bool StartFonts() {
    if (FontsAvailable()) return true;
    if (QCoreApplication::instance() != nullptr) return false;
    // The application keeps a reference to its arguments; it is given none of the tool's,
    // which it would read as its own.
    static int argc = 1;
    static char name[] = "sigilwork-pack";
    static char* argv[] = {name, nullptr};
    static std::optional<QGuiApplication> application;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GiveOwnRuntimeFolder();
    // What Qt notes while it starts (that root has no XDG_RUNTIME_DIR, say) is not the tool's
    // to tell.
    const DecoderMessages quiet;
    application.emplace(argc, argv);
    return true;
}

void EndFonts() {
    if (RuntimeFolder().empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(RuntimeFolder(), ignored);
}

}  // namespace sigil
