// Opening an icon pack file into the editor of its kind: from the command line, a drop or the
// editor's "Open Icon Pack".
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace sigil {

// Opens the pack into the editor of its kind and shows that editor. A file that is no sound
// pack gets one message and changes nothing; an editor that holds changes asks first. True
// when the pack was opened.
bool OpenIconPack(const QString& path);

// Opens each pack in turn.
void OpenIconPacks(const QStringList& paths);

// A file meant as an icon pack: named .pdb, or starting with a pack's database header.
bool IsIconPackFile(const QString& path);

// The local files of a drag, packs and pictures apart, each in the order given.
struct DroppedFiles {
    QStringList packs;
    QStringList pictures;
};
DroppedFiles FilesOf(const QMimeData* data);

}  // namespace sigil
