// Pictures inside Qt's styles that start-up reads ahead of their first use.
#pragma once

#include <QString>

namespace sigil {

// Fusion's picture of a group box frame, a resource inside Qt Widgets that the style reads by
// this name when it first draws a group box. It is Qt's own, not part of Qt's API: a test
// checks that the linked Qt still holds it.
inline QString FusionGroupBoxPicture() {
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
}

}  // namespace sigil
