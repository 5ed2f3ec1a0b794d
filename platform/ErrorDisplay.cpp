/*
 * Keeps one unowned pointer to the current display, so whoever installed it must install another,
 * or nullptr, before destroying it.
 */
#include "ErrorDisplay.h"

#include <cstdio>

namespace sigil {

namespace {
ErrorDisplay* installedDisplay = nullptr;
}

void ShowPlatformError(const QString& text) {
    if (installedDisplay) {
        installedDisplay->Show(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

ErrorDisplay* InstallErrorDisplay(ErrorDisplay* display) {
    ErrorDisplay* previous = installedDisplay;
    installedDisplay = display;
    return previous;
}

}  // namespace sigil
