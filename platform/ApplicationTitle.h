// The application's title: the caption of its own message boxes. It is kept apart from Qt's
// display name, which Qt would append to every window caption.
#pragma once

#include <QString>

#include "Editor_texts.h"

namespace sigil {

inline const QString kApplicationTitle = QString::fromUtf8(text::kApplicationTitle);

}  // namespace sigil
