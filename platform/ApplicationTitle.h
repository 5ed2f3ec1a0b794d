// The application's title: the caption of its own message boxes. It is kept apart from Qt's
// display name, which Qt would append to every window caption.
#pragma once

#include <QString>

namespace sigil {

inline const QString kApplicationTitle = QStringLiteral("OB 5 Sigilwork");

}  // namespace sigil
