// The message-box service through which a generation speaks to the user.
#pragma once

#include <string>

#include "ScopedInstall.h"

namespace sigil {

// Message-box flags and results, with the values of the Windows message box.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int Show(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

// Shows a modal message through the installed service. With none installed the text goes to
// standard error and a question is answered Cancel.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);

// Installs a service (nullptr for the default) and returns the one it replaces.
MessageBoxService* InstallMessageBoxService(MessageBoxService* service);

// Installs a service for the lifetime of the guard.
using ScopedMessageBoxService = ScopedInstall<MessageBoxService*, &InstallMessageBoxService>;

}  // namespace sigil
