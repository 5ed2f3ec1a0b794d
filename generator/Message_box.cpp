/*
 * Routes messages to the one installed service, or to standard error when there is none.
 */
#include "Message_box.h"

#include <cstdio>

namespace sigil {

namespace {

// Borrowed, not owned: nothing here deletes it, so a service must stay alive until another, or
// nullptr, is installed.
MessageBoxService* installedService = nullptr;

int ShowOnStandardError(const std::string& text, const std::string& caption, unsigned flags) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return (flags & MB_OKCANCEL) ? IDCANCEL : IDOK;
}

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    if (installedService) return installedService->Show(text, caption, flags);
    return ShowOnStandardError(text, caption, flags);
}

MessageBoxService* InstallMessageBoxService(MessageBoxService* service) {
    MessageBoxService* previous = installedService;
    installedService = service;
    return previous;
}

}  // namespace sigil
