// The texts that the picture and pack files layer puts into its messages, for the windows and
// the tool alike.
#pragma once

#include <QFileInfo>
#include <QString>

namespace sigil::text {

// A file as messages name it: its name without the folder, in double quotes ("a.bmp").
inline QString QuotedFileName(const QString& path) {
    return "\"" + QFileInfo(path).fileName() + "\"";
}

}  // namespace sigil::text
