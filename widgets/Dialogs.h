// The dialogs the editor forms and the preview run (pictures of any format, packs, colours and
// the save path), behind an interface so that tests can script them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "Colour.h"

class QWidget;

namespace sigil {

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
};

}  // namespace sigil
