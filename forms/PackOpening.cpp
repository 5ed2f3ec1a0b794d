/*
 * Takes file paths to the editor that can show them. A path is read into pack contents, whose kind
 * picks the editor, and that editor then takes the contents over. Dropped files are first sorted
 * into packs and pictures by name and leading bytes, without reading them whole.
 */
#include "PackOpening.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "AppWindows.h"
#include "ApplicationTitle.h"
#include "Editor_texts.h"
#include "ErrorDisplay.h"
#include "Message_box.h"
#include "PackFiles.h"
#include "Pdb_layout.h"

namespace sigil {

bool OpenIconPack(const QString& path) {
    const std::string name = QFileInfo(path).fileName().toStdString();
    const ReadPack read = ReadPackFile(path);
    if (!read.contents) {
        ShowPlatformError(QString::fromStdString(text::CannotReadPack(read.error.toStdString())));
        return false;
    }
    const PackContents& pack = *read.contents;
    // A pack without a recognised kind gets no editor and ends in the same message as one that
    // cannot be opened.
    IconPackEditor* editor = pack.kind ? EditorForKind(*pack.kind) : nullptr;
    if (!pack.opens() || !editor) {
        ShowPlatformError(
            QString::fromStdString(PackOpenedText(PackOpened::NotOpened, name, pack.problems)));
        return false;
    }
    // Asked only once the pack is known to open, so a bad file never makes the user decide about
    // unsaved changes.
    if (editor->HoldsChanges() &&
        ShowMessageBox(std::string(text::kEditorHoldsChanges), kApplicationTitle.toStdString(),
                       MB_ICONQUESTION | MB_OKCANCEL) == IDCANCEL) {
        return false;
    }
    const PackOpened opened = editor->OpenPack(pack, path);
    if (opened == PackOpened::OpenedWithProblems) {
        ShowMessageBox(PackOpenedText(opened, name, pack.problems), kApplicationTitle.toStdString(),
                       MB_ICONWARNING);
    }
    return opened != PackOpened::NotOpened;
}

bool IsIconPackFile(const QString& path) {
    QByteArray head;
    QFile file(path);
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
        // The header is enough to tell a pack; a file that cannot be read leaves head empty, and
        // its name alone decides.
        head = file.read(pdb_header::kBytes);
    }
    return IsPackFile(QFileInfo(path).fileName().toStdString(),
                      {reinterpret_cast<const std::uint8_t*>(head.constData()),
                       static_cast<std::size_t>(head.size())});
}

DroppedFiles FilesOf(const QMimeData* data) {
    DroppedFiles files;
    if (!data) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        (IsIconPackFile(path) ? files.packs : files.pictures) << path;
    }
    return files;
}

void OpenIconPacks(const QStringList& paths) {
    // The result is ignored on purpose: a pack that fails or is cancelled does not stop the ones
    // after it.
    for (const QString& path : paths) OpenIconPack(path);
}

}  // namespace sigil
