#include "QtServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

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
    QImage shown = ShownOnBox(picture, kWhite);
    // Made smaller before it becomes a pixmap, which would copy the whole picture first: at the
    // size limit, 16 MB for a box of 64 KB.
    if (shown.width() > box.width() || shown.height() > box.height()) {
        shown = shown.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return QPixmap::fromImage(std::move(shown));
}

namespace {

// The folder of the file a dialog of this kind chose last, in this run or an earlier one.
QString RememberedFolder(const QString& key) {
    return QSettings().value(QStringLiteral("folders/") + key).toString();
}

void RememberFolderOf(const QString& key, const QString& file) {
    QSettings().setValue(QStringLiteral("folders/") + key, QFileInfo(file).absolutePath());
}

// The window a dialog or box is over: its parent's, else the active one, else any shown.
const QWidget* OwnerOf(const QWidget& dialog) {
    if (const QWidget* parent = dialog.parentWidget()) return parent->window();
    if (const QWidget* active = QApplication::activeWindow()) return active;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &dialog && window->isVisible() && window->windowType() == Qt::Window) {
            return window;
        }
    }
    return nullptr;
}

// A dialog or box takes the font of the window it is over, which is the program's own rather
// than the desktop's; Qt gives a window its parent's font only when asked.
void TakeWindowFont(QWidget& dialog) {
    if (const QWidget* owner = OwnerOf(dialog)) dialog.setFont(owner->font());
}

// The available area of the screen that the dialog opens on, over its window.
QRect AvailableArea(const QWidget& dialog) {
    const QWidget* parent = dialog.parentWidget();
    const QScreen* screen = parent ? parent->screen() : dialog.screen();
    return screen ? screen->availableGeometry() : QRect();
}

// The largest size of a dialog whose frame fits that area: it has the frame of its window.
QSize RoomFor(const QWidget& dialog) {
    QSize room = AvailableArea(dialog).size();
    if (const QWidget* parent = dialog.parentWidget()) {
        const QWidget* window = parent->window();
        room -= window->frameGeometry().size() - window->size();
    }
    return room;
}

// Qt's icons and type names of files come from the MIME database, which reads a file whose name
// does not tell its type; a FIFO, or a file of /proc such as kmsg, would then hold up the dialog
// for good. Here the name alone tells the type, which is never worth reading a file for.
class IconsByName final : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override {
        if (info.isDir()) return QFileIconProvider::icon(info);
        const QMimeType type = types_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return QIcon::fromTheme(
            type.iconName(),
            QIcon::fromTheme(type.genericIconName(), QFileIconProvider::icon(IconType::File)));
    }

    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QFileIconProvider::type(info);
        const QMimeType type = types_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeDatabase types_;
};

// What the list's type column says of folders, pictures and the files beside them: the MIME
// database's names where it has them.
QStringList FileTypeNames() {
    QStringList names = {QStringLiteral("Folder"), QStringLiteral("svgz File")};
    const QMimeDatabase types;
    for (const char* type : {"image/bmp", "image/png", "image/svg+xml-compressed", "image/webp",
                             "image/x-portable-pixmap", "text/plain"}) {
        names << types.mimeTypeForName(QString::fromLatin1(type)).comment();
    }
    return names;
}

// The widest text a file list shows in each of its detail columns, with this font.
int WidestOf(const QFontMetrics& metrics, const QStringList& texts) {
    int widest = 0;
    for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

// Qt sizes the file list's columns by the font it had when it was made, for sizes and dates
// shorter than the locale's own, and opens the dialog too narrow for even those. Each column
// gets the room of its longest text and, unless it has a size of its own, the dialog the
// width that they need.
class FileColumnsFit final : public QObject {
public:
    FileColumnsFit(QFileDialog& dialog, bool widenDialog)
        : QObject(&dialog), dialog_(dialog), widenDialog_(widenDialog) {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Shown, the dialog has laid out its parts, and it is not yet on the screen.
        if (watched == &dialog_ && event->type() == QEvent::Show) Fit();
        return false;
    }

private:
    void Fit() {
        auto* list = dialog_.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!list || !list->isVisible()) return;
        QHeaderView* header = list->header();
        const QFontMetrics metrics(list->font());
        const QLocale locale = QLocale::system();
        const QString date = locale.toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)),
                                             QLocale::ShortFormat);
        const int texts[] = {
            metrics.horizontalAdvance(QStringLiteral("icon-for-the-launcher-15.png")),
            WidestOf(metrics,
                     {locale.formattedDataSize(1023), locale.formattedDataSize(1023 * 1000),
                      locale.formattedDataSize(1023LL * 1000 * 1024)}),
            WidestOf(metrics, FileTypeNames()),
            metrics.horizontalAdvance(date),
        };
        // The header's own text, its margins and sort arrow, as well as the cells' margins.
        const int padding =
            2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
            list->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) +
            metrics.averageCharWidth();
        int wanted = 0;
        for (int column = 0; column < header->count() && column < std::ssize(texts); ++column) {
            const int width = std::max(texts[column] + padding, header->sectionSizeHint(column));
            header->resizeSection(column, width);
            wanted += width;
        }
        wanted += list->verticalScrollBar()->sizeHint().width() + 2 * list->frameWidth();
        const int lacking = wanted - list->width();
        if (!widenDialog_ || lacking <= 0) return;
        const QRect room = AvailableArea(dialog_);
        const int width = std::min(dialog_.width() + lacking, RoomFor(dialog_).width());
        // Still centred where Qt put it, and on the screen.
        const int left = std::clamp(dialog_.x() - (width - dialog_.width()) / 2, room.left(),
                                    std::max(room.left(), room.right() + 1 - width));
        dialog_.resize(width, dialog_.height());
        dialog_.move(left, dialog_.y());
    }

    QFileDialog& dialog_;
    bool widenDialog_;
};

const QString kPictureFolder = QStringLiteral("pictures");
const QString kPackFolder = QStringLiteral("packs");

// Qt's dialogs would all start in the folder that any of them showed last; each kind of
// dialog starts in its own, or in the working folder before one is known.
void StartInRememberedFolder(QFileDialog& dialog, const QString& folderKey) {
    const QString folder = RememberedFolder(folderKey);
    dialog.setDirectory(folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::currentPath()
                                                                       : folder);
}

QString SizeKey(const QString& folderKey) {
    return QStringLiteral("dialogs/") + folderKey + QStringLiteral("/size");
}

// What every file dialog of a kind shares: Qt's own dialog, with the windows' font, at the
// size it had when it was closed last, or else wide enough for its columns. Its name filters
// are set before.
void PrepareFileDialog(QFileDialog& dialog, const QString& folderKey) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    static IconsByName icons;  // outlives every dialog; the model keeps a pointer to it
    dialog.setIconProvider(&icons);
    TakeWindowFont(dialog);
    const QSize remembered = QSettings().value(SizeKey(folderKey)).toSize();
    if (remembered.isValid()) dialog.resize(remembered.boundedTo(RoomFor(dialog)));
    new FileColumnsFit(dialog, !remembered.isValid());  // owned by the dialog
    // The pictures' patterns are far too many for the box, which cut them after "*.svg": it
    // shows the filters' names, and their tooltips the patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (auto* filters = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        const QStringList whole = dialog.nameFilters();
        for (int index = 0; index < filters->count() && index < whole.size(); ++index) {
            filters->setItemData(index, whole[index], Qt::ToolTipRole);
        }
        const auto tell = [filters, whole](int index) { filters->setToolTip(whole.value(index)); };
        QObject::connect(filters, &QComboBox::currentIndexChanged, filters, tell);
        tell(filters->currentIndex());
    }
}

// The files chosen, or none when cancelled; the dialog's size is remembered either way, their
// folder once they have loaded or been written.
QStringList RunRemembering(QFileDialog& dialog, const QString& folderKey) {
    const int answer = dialog.exec();
    QSettings().setValue(SizeKey(folderKey), dialog.size());
    if (answer != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

void PreparePictureDialog(QFileDialog& dialog, QFileDialog::FileMode mode) {
    StartInRememberedFolder(dialog, kPictureFolder);
    dialog.setFileMode(mode);
    // Every format the image plugins read first; the content decides in the end.
    dialog.setNameFilters({"Pictures (" + PictureNamePatterns().join(' ') + ")",
                           QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("All files (*)")});
    PrepareFileDialog(dialog, kPictureFolder);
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
    TakeWindowFont(box);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(okCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
}

void QtErrorDisplay::Show(const QString& text) {
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok,
                    WindowThatAsks());
    TakeWindowFont(box);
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
    QColorDialog dialog(ToQColor(start), parent);
    TakeWindowFont(dialog);
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid()) {
        return std::nullopt;
    }
    return ToTColor(dialog.selectedColor().rgb());
}

std::optional<QString> QtDialogs::AskSavePath(QWidget* parent, const QString& title,
                                              const QString& suggestion) {
    QFileDialog dialog(parent, title);
    PrepareFileDialog(dialog, kPackFolder);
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
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Icon packs (*.pdb)"), QStringLiteral("All files (*)")});
    PrepareFileDialog(dialog, kPackFolder);
    StartInRememberedFolder(dialog, kPackFolder);
    const QStringList chosen = RunRemembering(dialog, kPackFolder);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first();
}

void QtDialogs::Worked(FileKind kind, const QString& file) {
    RememberFolderOf(kind == FileKind::Pack ? kPackFolder : kPictureFolder, file);
}

}  // namespace sigil
