// Opening an icon pack file into the editor of its kind: from the command line, a drop or the
// editor's "Open Icon Pack".
#pragma once

#include <QString>
#include <QStringList>

class QDragEnterEvent;
class QDropEvent;

namespace sigil {

// Opens the pack into the editor of its kind and shows that editor. A file that is no sound
// pack gets one message and changes nothing; an editor that holds changes asks first. True
// when the pack was opened.
bool OpenIconPack(const QString& path);

// Local files of a drag, in the order given.
QStringList DroppedFiles(const QDropEvent& event);
// Takes a drag of local files, which drop as packs.
void AcceptFileDrag(QDragEnterEvent& event);

// How many of a pack's problems a message lists.
inline constexpr int kProblemsShown = 5;

}  // namespace sigil
