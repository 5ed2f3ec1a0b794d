// The dialogs the editor forms and the preview run (pictures of any format, packs, colours and
// the save path), behind an interface so that tests can script them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "Colour.h"

class QWidget;

namespace sigil {

// The two kinds of file the dialogs ask for; the dialogs of each kind start in the folder of the
// last file of that kind that was loaded or written.
enum class FileKind { Picture, Pack };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // One existing picture file of any format, or nothing when cancelled.
    virtual std::optional<QString> OpenPicture(QWidget* parent, const QString& title) = 0;
    // Existing picture files in the order the dialog lists them (natural file-name order); empty
    // when cancelled.
    virtual QStringList OpenPictures(QWidget* parent, const QString& title) = 0;
    virtual std::optional<TColor> ChooseColour(QWidget* parent, TColor start) = 0;
    // Any path the user typed; no filter, no default extension, no overwrite question. The
    // dialog starts at the suggested file when there is one.
    virtual std::optional<QString> AskSavePath(QWidget* parent, const QString& title,
                                               const QString& suggestion) = 0;
    // One existing icon pack (.pdb), or nothing when cancelled.
    virtual std::optional<QString> OpenPack(QWidget* parent, const QString& title) = 0;
    // A file chosen in a dialog was loaded or written: its folder is where the next dialog of
    // its kind starts. Only then, so that a folder where nothing worked (one of /proc, say) is
    // never shown again unasked.
    virtual void Worked(FileKind kind, const QString& file) = 0;
};

}  // namespace sigil
