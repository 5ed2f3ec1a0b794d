#include "ToolFonts.h"

#include <QGuiApplication>
#include <optional>

#include "DecoderMessages.h"
#include "Pictures.h"

namespace sigil {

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
    // What Qt notes while it starts (that root has no XDG_RUNTIME_DIR, say) is not the tool's
    // to tell.
    const DecoderMessages quiet;
    application.emplace(argc, argv);
    return true;
}

}  // namespace sigil
