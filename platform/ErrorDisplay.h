// The application-wide display of platform errors, such as a picture file that cannot be read.
#pragma once

#include <QString>

#include "ScopedInstall.h"

namespace sigil {

class ErrorDisplay {
public:
    virtual ~ErrorDisplay() = default;
    virtual void Show(const QString& text) = 0;
};

// Shows the error through the installed display; with none installed it goes to standard error.
void ShowPlatformError(const QString& text);

// Installs a display (nullptr for the default) and returns the one it replaces.
ErrorDisplay* InstallErrorDisplay(ErrorDisplay* display);

using ScopedErrorDisplay = ScopedInstall<ErrorDisplay*, &InstallErrorDisplay>;

}  // namespace sigil
