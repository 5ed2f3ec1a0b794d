// The message-box service, the platform error display and the dialogs over Qt Widgets.
#pragma once

#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QSize>

class QWidget;

#include "Colour.h"
#include "Dialogs.h"
#include "ErrorDisplay.h"
#include "Message_box.h"

namespace sigil {

// While it lives, Qt's file dialogs list names in their natural order ("icon2" before
// "icon10"), the order in which the slots fill, whatever the locale.
class NaturalFileOrder {
public:
    NaturalFileOrder();
    ~NaturalFileOrder();
    NaturalFileOrder(const NaturalFileOrder&) = delete;
    NaturalFileOrder& operator=(const NaturalFileOrder&) = delete;

private:
    QLocale before_;
};

// The window a message box goes over: the active window, the one a dialog belongs to, or,
// just after a dialog has closed and before the window manager activates a window again, the
// window that was active last. Made from a service's start on.
QWidget* WindowThatAsks();

// Modal QMessageBox over the window that asks.
class QtMessageBoxService final : public MessageBoxService {
public:
    QtMessageBoxService();
    int Show(const std::string& text, const std::string& caption, unsigned flags) override;
};

// A modal error box with the application's title as caption, over the window that asks.
class QtErrorDisplay final : public ErrorDisplay {
public:
    QtErrorDisplay();
    void Show(const QString& text) override;
};

// A loaded picture as the picture dialogs' preview shows it: on white, as a slot's box shows
// it, and made smaller to fit the box when it is larger.
QPixmap PreviewPixmap(const QImage& picture, QSize box);

// File dialogs with a picture preview beside the file list, and the colour dialog.
class QtDialogs final : public Dialogs {
public:
    std::optional<QString> OpenPicture(QWidget* parent, const QString& title) override;
    QStringList OpenPictures(QWidget* parent, const QString& title) override;
    std::optional<TColor> ChooseColour(QWidget* parent, TColor start) override;
    std::optional<QString> AskSavePath(QWidget* parent, const QString& title,
                                       const QString& suggestion) override;
    std::optional<QString> OpenPack(QWidget* parent, const QString& title) override;
    void Worked(FileKind kind, const QString& file) override;
};

}  // namespace sigil
