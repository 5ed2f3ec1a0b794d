// The message-box service, the platform error display and the dialogs over Qt Widgets.
#pragma once

#include "Dialogs.h"
#include "ErrorDisplay.h"
#include "Types.h"

class QFileDialog;

namespace sigil {

// Makes a Qt file dialog list names in their natural order, whatever the locale.
void ListNaturally(QFileDialog& dialog);

// Modal QMessageBox over the active window.
class QtMessageBoxService final : public MessageBoxService {
public:
    int Show(const std::string& text, const std::string& caption, unsigned flags) override;
};

// A modal error box with the application's title as caption.
class QtErrorDisplay final : public ErrorDisplay {
public:
    void Show(const QString& text) override;
};

// File dialogs with a picture preview beside the file list, and the colour dialog.
class QtDialogs final : public Dialogs {
public:
    std::optional<QString> OpenPicture(QWidget* parent, const QString& title) override;
    QStringList OpenPictures(QWidget* parent, const QString& title) override;
    std::optional<TColor> ChooseColour(QWidget* parent, TColor start) override;
    std::optional<QString> AskSavePath(QWidget* parent, const QString& title,
                                       const QString& suggestion) override;
    std::optional<QString> OpenPack(QWidget* parent, const QString& title) override;
};

}  // namespace sigil
