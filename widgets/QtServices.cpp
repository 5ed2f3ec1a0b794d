#include "QtServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "ApplicationTitle.h"
#include "Artwork.h"
#include "Pictures.h"

namespace sigil {

namespace {

QMessageBox::Icon IconFor(unsigned flags) {
    switch (flags & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// A pane beside the file list that shows the picture under the cursor and its size. Pictures
// are read on a worker thread, so that a large or slow file never holds up the dialog; only the
// one asked for last is shown.
class PicturePreview final : public QWidget {
    static constexpr QSize kPreviewSize{128, 128};

public:
    explicit PicturePreview(QWidget* parent) : QWidget(parent) {
        connect(&reading_, &QFutureWatcher<LoadedPicture>::finished, this,
                [this] { Show(reading_.result()); });
        auto* layout = new QVBoxLayout(this);
        picture_ = new QLabel(this);
        picture_->setAlignment(Qt::AlignCenter);
        picture_->setFixedSize(136, 136);
        picture_->setFrameShape(QFrame::StyledPanel);
        size_ = new QLabel(this);
        size_->setAlignment(Qt::AlignCenter);
        layout->addStretch();
        layout->addWidget(picture_);
        layout->addWidget(size_);
        layout->addStretch();
    }

    void ShowFile(const QString& path) {
        picture_->clear();
        size_->clear();
        reading_.setFuture(
            QtConcurrent::run([path] { return LoadPictureFile(path, kPreviewSize); }));
    }

private:
    void Show(const LoadedPicture& loaded) {
        if (loaded.image.isNull()) {
            picture_->clear();
            size_->clear();
            return;
        }
        picture_->setPixmap(PreviewPixmap(loaded.image, kPreviewSize));
        size_->setText(
            QString("%1 x %2 pixels").arg(loaded.image.width()).arg(loaded.image.height()));
    }

    QLabel* picture_;
    QLabel* size_;
    QFutureWatcher<LoadedPicture> reading_;
};

}  // namespace

QPixmap PreviewPixmap(const QImage& picture, QSize box) {
    QPixmap pixmap = QPixmap::fromImage(ShownOnBox(picture, kWhite));
    if (pixmap.width() > box.width() || pixmap.height() > box.height()) {
        pixmap = pixmap.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return pixmap;
}

namespace {

// The folder of the file a dialog of this kind chose last, in this run or an earlier one.
QString RememberedFolder(const QString& key) {
    return QSettings().value(QStringLiteral("folders/") + key).toString();
}

void RememberFolderOf(const QString& key, const QString& file) {
    QSettings().setValue(QStringLiteral("folders/") + key, QFileInfo(file).absolutePath());
}

const QString kPictureFolder = QStringLiteral("pictures");
const QString kPackFolder = QStringLiteral("packs");

// Qt's dialogs would all start in the folder that any of them showed last; each kind of
// dialog starts in its own, or in the working folder before one is known.
void StartInRememberedFolder(QFileDialog& dialog, const QString& folderKey) {
    const QString folder = RememberedFolder(folderKey);
    dialog.setDirectory(folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::currentPath()
                                                                       : folder);
}

// The files chosen, or none when cancelled; their folder is remembered.
QStringList RunRemembering(QFileDialog& dialog, const QString& folderKey) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QStringList chosen = dialog.selectedFiles();
    RememberFolderOf(folderKey, chosen.first());
    return chosen;
}

void PreparePictureDialog(QFileDialog& dialog, QFileDialog::FileMode mode) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    StartInRememberedFolder(dialog, kPictureFolder);
    dialog.setFileMode(mode);
    // Every format the image plugins read first; the content decides in the end.
    dialog.setNameFilters({"Pictures (" + PictureNamePatterns().join(' ') + ")",
                           QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setSizeGripEnabled(true);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* preview = new PicturePreview(&dialog);
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
        QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                         [preview](const QString& path) { preview->ShowFile(path); });
        // A name typed into the dialog's file name box is shown as well.
        if (auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            QObject::connect(nameEdit, &QLineEdit::textChanged, preview,
                             [preview, &dialog](const QString& name) {
                                 preview->ShowFile(dialog.directory().absoluteFilePath(name));
                             });
        }
    }
}

}  // namespace

// The file system model sorts with a collator in numeric mode, which gives the slots' order
// under every locale but C: Qt's collator compares code points there, numbers and all. A
// proxy model would sort right too, but Qt's file dialog then loses names typed into it.
NaturalFileOrder::NaturalFileOrder() : before_(QLocale()) {
    if (before_.language() == QLocale::C) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
}

NaturalFileOrder::~NaturalFileOrder() { QLocale::setDefault(before_); }

namespace {

// The window a message box belongs over. Qt's active window is none for a moment after a file
// dialog closes, until the window manager gives the focus back, and a box without a parent
// opens in the middle of the screen, away from the window that asked; so the last window that
// was active serves then. A dialog's window stands for the window it belongs to.
class AskingWindow final : public QObject {
public:
    static AskingWindow& Instance() {
        static AskingWindow* tracker = new AskingWindow(qApp);  // owned by the application
        return *tracker;
    }

    QWidget* Current() const {
        if (QWidget* modal = QApplication::activeModalWidget()) return modal;
        if (QWidget* active = QApplication::activeWindow()) return Owner(active);
        return last_;
    }

private:
    explicit AskingWindow(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) last_ = Owner(widget);
        }
        return false;
    }

    static QWidget* Owner(QWidget* window) {
        while (qobject_cast<QDialog*>(window) && window->parentWidget()) {
            window = window->parentWidget()->window();
        }
        return window;
    }

    QPointer<QWidget> last_;
};

}  // namespace

QtMessageBoxService::QtMessageBoxService() { AskingWindow::Instance(); }

QtErrorDisplay::QtErrorDisplay() { AskingWindow::Instance(); }

QWidget* WindowThatAsks() { return AskingWindow::Instance().Current(); }

int QtMessageBoxService::Show(const std::string& text, const std::string& caption, unsigned flags) {
    const bool okCancel = flags & MB_OKCANCEL;
    QMessageBox box(IconFor(flags), QString::fromStdString(caption), QString::fromStdString(text),
                    okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                    WindowThatAsks());
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(okCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
}

void QtErrorDisplay::Show(const QString& text) {
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok,
                    WindowThatAsks());
    box.exec();
}

std::optional<QString> QtDialogs::OpenPicture(QWidget* parent, const QString& title) {
    const NaturalFileOrder order;
    QFileDialog dialog(parent, title);
    PreparePictureDialog(dialog, QFileDialog::ExistingFile);
    const QStringList chosen = RunRemembering(dialog, kPictureFolder);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first();
}

QStringList QtDialogs::OpenPictures(QWidget* parent, const QString& title) {
    const NaturalFileOrder order;
    QFileDialog dialog(parent, title);
    PreparePictureDialog(dialog, QFileDialog::ExistingFiles);
    return SortedByFileName(RunRemembering(dialog, kPictureFolder));
}

std::optional<TColor> QtDialogs::ChooseColour(QWidget* parent, TColor start) {
    const QColor chosen = QColorDialog::getColor(ToQColor(start), parent);
    if (!chosen.isValid()) return std::nullopt;
    return ToTColor(chosen.rgb());
}

std::optional<QString> QtDialogs::AskSavePath(QWidget* parent, const QString& title,
                                              const QString& suggestion) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An opened or written pack is suggested itself; otherwise the dialog starts in the folder
    // of the last pack, not in the pictures' folder.
    if (suggestion.isEmpty()) {
        StartInRememberedFolder(dialog, kPackFolder);
    } else {
        dialog.selectFile(suggestion);
    }
    const QStringList chosen = RunRemembering(dialog, kPackFolder);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first();
}

std::optional<QString> QtDialogs::OpenPack(QWidget* parent, const QString& title) {
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Icon packs (*.pdb)"), QStringLiteral("All files (*)")});
    StartInRememberedFolder(dialog, kPackFolder);
    const QStringList chosen = RunRemembering(dialog, kPackFolder);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first();
}

}  // namespace sigil
