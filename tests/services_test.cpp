#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Artwork.h"
#include "Pictures.h"
#include "QtServices.h"
#include "StylePictures.h"

namespace sigil {
namespace {

struct SeenBox {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
};

// Reads the message box that the next modal call opens, then presses the given button in it.
void AnswerNextBox(SeenBox& seen, QMessageBox::StandardButton press) {
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                box->parentWidget()};
        box->button(press)->click();
    });
}

// Start-up reads this picture ahead, with the image plugins out of sight; were it gone from Qt,
// or not a PNG that Qt's built-in reader takes, start-up would quietly lose what that saves.
TEST(StylePicturesTest, FusionsGroupBoxPictureIsInTheLinkedQtAndReadsWithoutPlugins) {
    ASSERT_TRUE(QFile::exists(FusionGroupBoxPicture()));
    const WithoutImagePlugins builtInOnly;
    QImageReader reader(FusionGroupBoxPicture());
    EXPECT_EQ(reader.format(), "png");
    const QImage picture = reader.read();
    EXPECT_FALSE(picture.isNull()) << reader.errorString().toStdString();
    EXPECT_FALSE(QPixmap(FusionGroupBoxPicture()).isNull());
}

// The dialog's preview makes a large picture smaller before it becomes a pixmap; it shows what
// making the pixmap smaller shows, opaque or not, and a picture that fits as it is.
TEST(PreviewPixmapTest, ShowsWhatAPixmapMadeSmallerShows) {
    const QSize box(128, 128);
    const struct {
        QSize size;
        QImage::Format format;
    } cases[] = {
        {{300, 200}, QImage::Format_RGB32},
        {{150, 310}, QImage::Format_ARGB32},
        {{100, 60}, QImage::Format_ARGB32},
    };
    for (const auto& test : cases) {
        QImage picture(test.size, test.format);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                picture.setPixel(x, y, qRgba(x * 7, y * 13, x ^ y, (x + y) & 0xFF));
            }
        }
        QPixmap expected = QPixmap::fromImage(ShownOnBox(picture, kWhite));
        if (expected.width() > box.width() || expected.height() > box.height()) {
            expected = expected.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        const QImage shown = PreviewPixmap(picture, box).toImage();
        EXPECT_EQ(shown.size(), expected.size()) << test.size.width();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                  expected.toImage().convertToFormat(QImage::Format_ARGB32))
            << test.size.width();
    }
}

TEST(QtMessageBoxServiceTest, FlagsGiveIconsAndButtonsAndTheAnswerComesBack) {
    QtMessageBoxService service;
    const struct {
        unsigned flags;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton press;
        int result;
    } cases[] = {
        {MB_ICONERROR, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {MB_ICONINFORMATION, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {MB_ICONQUESTION | MB_OKCANCEL, QMessageBox::Question,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, IDOK},
        {MB_ICONQUESTION | MB_OKCANCEL, QMessageBox::Question,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, IDCANCEL},
    };
    for (const auto& c : cases) {
        SeenBox seen;
        AnswerNextBox(seen, c.press);
        EXPECT_EQ(
            service.Show("Some of large icons is undefined. Process anyway?", "Checkup", c.flags),
            c.result);
        EXPECT_EQ(seen.caption, "Checkup");
        EXPECT_EQ(seen.text, "Some of large icons is undefined. Process anyway?");
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
    }
}

TEST(QtErrorDisplayTest, ErrorBoxCarriesTheApplicationTitle) {
    SeenBox seen;
    AnswerNextBox(seen, QMessageBox::Ok);
    QtErrorDisplay().Show("Cannot load the picture \"a.bmp\": the file is empty.");
    EXPECT_EQ(seen.caption, "OB 5 Sigilwork");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

TEST(QtMessageBoxServiceTest, BoxesGoOverTheWindowThatAskedAlsoJustAfterADialogClosed) {
    QtMessageBoxService boxes;
    QtErrorDisplay errors;
    QWidget editor, other;
    for (QWidget* window : {&other, &editor}) {
        window->show();
        QApplication::setActiveWindow(window);
    }
    const std::function<void()> asks[] = {
        [&] {
            boxes.Show("Icon pack was successfully generated", "Generating", MB_ICONINFORMATION);
        },
        [&] { errors.Show("Cannot load the picture \"a.bmp\": the file is empty."); },
    };
    for (const auto& ask : asks) {
        SeenBox seen;
        AnswerNextBox(seen, QMessageBox::Ok);
        ask();
        EXPECT_EQ(seen.parent, &editor) << "the active window";
        // A file dialog of the editor closes, and for a moment no window is active.
        {
            QDialog dialog(&editor);
            dialog.show();
            QApplication::setActiveWindow(&dialog);
        }
        QApplication::setActiveWindow(nullptr);
        AnswerNextBox(seen, QMessageBox::Ok);
        ask();
        EXPECT_EQ(seen.parent, &editor) << "the window the dialog belonged to";
        QApplication::setActiveWindow(&editor);
    }
}

// A folder of icon1.bmp ... icon15.bmp and a subfolder.
class IconFolder {
public:
    IconFolder() {
        for (int number = 1; number <= 15; ++number) {
            QFile file(dir.filePath(QString("icon%1.bmp").arg(number)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("art")));
    }
    QTemporaryDir dir;
};

// The names the dialog's list shows, top to bottom, once it shows the expected ones in some
// order and has sorted them.
QStringList ListedNames(QFileDialog& dialog, const QStringList& expected) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!list) return {};
    const auto names = [list] {
        QStringList shown;
        const int rows = list->model()->rowCount(list->rootIndex());
        for (int row = 0; row < rows; ++row) {
            shown << list->model()->index(row, 0, list->rootIndex()).data().toString();
        }
        return shown;
    };
    // The model reads the folder on a thread of its own and sorts a moment after.
    if (!QTest::qWaitFor([&] { return names() == expected; }, 3000)) return names();
    return names();
}

TEST(QtDialogsTest, PictureDialogListsInTheSlotsOrderUnderTheCLocaleAndKeepsTypedNames) {
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    IconFolder folder;
    {
        const NaturalFileOrder order;
        QFileDialog dialog(nullptr, QStringLiteral("Open 15 images"), folder.dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(QStringLiteral("Bitmaps (*.bmp)"));
        dialog.show();
        QStringList expected = {QStringLiteral("art")}, typed;
        for (int number = 1; number <= 15; ++number) {
            expected << QString("icon%1.bmp").arg(number);
            typed << "\"" + expected.back() + "\"";
        }
        EXPECT_EQ(ListedNames(dialog, expected).join(' ').toStdString(),
                  expected.join(' ').toStdString());
        // Names typed one key at a time, as a user does, all reach the selection.
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
                         typed.join(' '));
        QMetaObject::invokeMethod(&dialog, "accept");
        QStringList chosen;
        for (const QString& path : dialog.selectedFiles()) chosen << QFileInfo(path).fileName();
        EXPECT_EQ(chosen, expected.mid(1));
    }
    EXPECT_EQ(QLocale(), QLocale::c()) << "the locale is the program's again";
    QLocale::setDefault(before);
}

TEST(QtDialogsTest, DialogsStartInTheFolderChosenLastOfTheirKind) {
    IconFolder pictures, packs;
    QSettings().clear();
    QtDialogs dialogs;
    // Chooses a file in the given folder in the next file dialog, after noting where it began.
    QStringList filters;
    const auto chooseIn = [&filters](const QString& folder, QString& began) {
        QTimer::singleShot(0, [folder, &began, &filters] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            began = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            dialog->setDirectory(folder);
            dialog->selectFile(QDir(folder).filePath(QStringLiteral("icon2.bmp")));
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    QString began;
    chooseIn(pictures.dir.path(), began);
    ASSERT_EQ(dialogs.OpenPicture(nullptr, QStringLiteral("Open an image")),
              QDir(pictures.dir.path()).filePath(QStringLiteral("icon2.bmp")));
    // Every picture format first, the bitmaps' own filter among the rest.
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters[0].startsWith("Pictures (")) << filters[0].toStdString();
    for (const char* pattern : {"*.png", "*.svg", "*.webp", "*.tiff", "*.jpg", "*.bmp"}) {
        EXPECT_TRUE(filters[0].contains(pattern)) << pattern;
    }
    EXPECT_TRUE(filters.contains("Bitmaps (*.bmp)"));
    // Chosen, but the picture did not load: the folder is not one to start in.
    chooseIn(pictures.dir.path(), began);
    dialogs.OpenPictures(nullptr, QStringLiteral("Open 15 images"));
    EXPECT_NE(began, pictures.dir.path());
    dialogs.Worked(FileKind::Picture, QDir(pictures.dir.path()).filePath("icon2.bmp"));
    chooseIn(packs.dir.path(), began);
    ASSERT_TRUE(dialogs.AskSavePath(nullptr, QStringLiteral("Save Icon Set"), QString()));
    EXPECT_NE(began, pictures.dir.path()) << "the save dialog does not start among the pictures";
    dialogs.Worked(FileKind::Pack, QDir(packs.dir.path()).filePath("pack.pdb"));

    // Each kind starts where it last worked, in a later run as well.
    chooseIn(pictures.dir.path(), began);
    dialogs.OpenPictures(nullptr, QStringLiteral("Open 15 images"));
    EXPECT_EQ(began, pictures.dir.path());
    chooseIn(pictures.dir.path(), began);
    dialogs.AskSavePath(nullptr, QStringLiteral("Save Icon Set"), QString());
    EXPECT_EQ(began, packs.dir.path());
    // A save that failed there leaves the packs' folder as it was.
    chooseIn(packs.dir.path(), began);
    dialogs.AskSavePath(nullptr, QStringLiteral("Save Icon Set"), QString());
    EXPECT_EQ(began, packs.dir.path());
    EXPECT_EQ(QSettings().value(QStringLiteral("folders/packs")).toString(), packs.dir.path());
    QSettings().clear();
}

// Each filter's text fits its box; the patterns, too many for it, are in the tooltips.
TEST(QtDialogsTest, FileTypesAreNamedWholeAndTheirPatternsInTheirTooltips) {
    QSettings().clear();
    QtDialogs dialogs;
    for (const bool pictures : {true, false}) {
        QStringList texts, tips;
        bool fits = true;
        QString currentTip;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            QStyleOptionComboBox option;
            option.initFrom(types);
            const QRect room = types->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, types);
            for (int index = 0; index < types->count(); ++index) {
                texts << types->itemText(index);
                tips << types->itemData(index, Qt::ToolTipRole).toString();
                fits = fits && types->fontMetrics().horizontalAdvance(types->itemText(index)) <=
                                   room.width();
            }
            currentTip = types->toolTip();
            QMetaObject::invokeMethod(dialog, "reject");
        });
        if (pictures) {
            dialogs.OpenPictures(nullptr, QStringLiteral("Open 15 images"));
            EXPECT_EQ(texts, QStringList({"Pictures", "Bitmaps", "All files"}));
            ASSERT_EQ(tips.size(), 3);
            for (const char* pattern : {"*.bmp", "*.png", "*.svg", "*.webp", "*.tiff"}) {
                EXPECT_TRUE(tips[0].contains(pattern)) << pattern;
            }
            EXPECT_EQ(tips[1], "Bitmaps (*.bmp)");
        } else {
            dialogs.OpenPack(nullptr, QStringLiteral("Open Icon Pack"));
            EXPECT_EQ(texts, QStringList({"Icon packs", "All files"}));
            EXPECT_EQ(tips, QStringList({"Icon packs (*.pdb)", "All files (*)"}));
        }
        EXPECT_TRUE(fits) << texts.join(", ").toStdString();
        EXPECT_EQ(currentTip, tips.value(0));
    }
}

// A dialog's list tells a file's type by its name alone, and its preview reads regular files
// only: a FIFO in the folder it shows, or a file of /proc such as kmsg, which is regular and
// blocks whoever reads it, would hold up the dialog for good. The stand-in for kmsg is a file of
// that name that holds a PNG, whose type would be "PNG image" were it read; a watchdog writes to
// the FIFO should the dialog block on it, so that a failure ends.
TEST(QtDialogsTest, ADialogNeverReadsAFileToTellItsType) {
    QSettings().clear();
    IconFolder folder;
    const QDir dir(folder.dir.path());
    const QString fifo = dir.filePath(QStringLiteral("fifo")), kmsg = dir.filePath("kmsg");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(kmsg, "png"));
    const QString pngType = QMimeDatabase().mimeTypeForName("image/png").comment();
    ASSERT_EQ(QMimeDatabase().mimeTypeForFile(kmsg).comment(), pngType) << "read, it is a PNG";
    QtDialogs dialogs;
    dialogs.Worked(FileKind::Picture, dir.filePath(QStringLiteral("icon2.bmp")));
    dialogs.Worked(FileKind::Pack, kmsg);
    std::atomic<bool> closed = false;
    std::thread watchdog([&] {
        for (int tenths = 0; tenths < 100 && !closed; ++tenths) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (closed) return;
        ADD_FAILURE() << "the dialog read the FIFO";
        QFile writer(fifo);
        if (writer.open(QIODevice::WriteOnly)) writer.write(QByteArray(64 * 1024, 'x'));
    });
    QStringList typesShown;
    const auto showAndClose = [&] {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            auto* files = dialog->findChild<QFileSystemModel*>();
            ASSERT_NE(list, nullptr);
            ASSERT_NE(files, nullptr);
            // The details list with its type column, each file current in turn for the preview,
            // listed, painted, and its type asked for as the list asks.
            dialog->setViewMode(QFileDialog::Detail);
            dialog->selectNameFilter(QStringLiteral("All files (*)"));
            for (const QString& file : {fifo, kmsg}) {
                dialog->selectFile(file);
                QTRY_VERIFY_WITH_TIMEOUT(files->index(file).isValid(), 5000);
                list->viewport()->repaint();
                QTest::qWait(100);
                typesShown << files->index(file).siblingAtColumn(2).data().toString();
            }
            QMetaObject::invokeMethod(dialog, "reject");
        });
    };
    showAndClose();
    dialogs.OpenPicture(nullptr, QStringLiteral("Open an image"));
    showAndClose();
    dialogs.OpenPack(nullptr, QStringLiteral("Open Icon Pack"));
    closed = true;
    watchdog.join();
    ASSERT_EQ(typesShown.size(), 4);
    for (const QString& type : typesShown) {
        EXPECT_FALSE(type.isEmpty());
        EXPECT_NE(type.toStdString(), pngType.toStdString());
    }
    QSettings().clear();
}

// A window of a font unlike the desktop's, shown and active, to which the dialogs belong.
class FontedWindow {
public:
    FontedWindow() {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        window.setFont(font);
        window.resize(300, 200);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QWidget window;
};

TEST(QtDialogsTest, DialogsAndBoxesTakeTheFontOfTheirWindow) {
    FontedWindow owner;
    const QFont font = owner.window.font();
    ASSERT_NE(font, QApplication::font());
    QtDialogs dialogs;
    // Notes the font of the next modal dialog and of its widgets, then closes it.
    std::vector<std::pair<QString, QFont>> seen;
    const auto closeNext = [&seen] {
        QTimer::singleShot(0, [&seen] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            seen.emplace_back(dialog->metaObject()->className(), dialog->font());
            for (const QWidget* part : dialog->findChildren<QWidget*>()) {
                if (qobject_cast<const QLabel*>(part) || qobject_cast<const QPushButton*>(part)) {
                    seen.emplace_back(part->objectName(), part->font());
                }
            }
            QMetaObject::invokeMethod(dialog, "reject");
        });
    };
    const std::function<void()> opens[] = {
        [&] { dialogs.OpenPicture(&owner.window, QStringLiteral("Open an image")); },
        [&] { dialogs.OpenPictures(&owner.window, QStringLiteral("Open 15 images")); },
        [&] { dialogs.OpenPack(&owner.window, QStringLiteral("Open Icon Pack")); },
        [&] { dialogs.AskSavePath(&owner.window, QStringLiteral("Save Icon Set"), QString()); },
        [&] { dialogs.ChooseColour(&owner.window, kWhite); },
        [&] { QtMessageBoxService().Show("Generating", "Checkup", MB_ICONINFORMATION); },
        [&] { QtErrorDisplay().Show(QStringLiteral("Cannot load the picture")); },
    };
    int opened = 0;
    for (const auto& open : opens) {
        seen.clear();
        closeNext();
        open();
        ASSERT_GT(seen.size(), 1u) << opened;
        for (const auto& [name, partFont] : seen) {
            EXPECT_EQ(partFont.toString().toStdString(), font.toString().toStdString())
                << opened << " " << name.toStdString();
        }
        ++opened;
    }
    QSettings().clear();
}

TEST(QtDialogsTest, FileDialogsOpenWideEnoughForTheirColumnsAndKeepTheirSize) {
    QSettings().clear();
    IconFolder folder;
    FontedWindow owner;
    QtDialogs dialogs;
    const QRect area = owner.window.screen()->availableGeometry();
    QSize opened;
    bool columnsFit = false;
    // Notes the next file dialog's size and whether its columns fit, then resizes it.
    const auto resizeNext = [&](QSize to) {
        QTimer::singleShot(0, [&, to] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            opened = dialog->size();
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(list, nullptr);
            const QHeaderView* header = list->header();
            const QFontMetrics metrics(list->font());
            const QString date = QLocale::system().toString(
                QDateTime(QDate(2024, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
            // The columns fit, or the dialog is as wide as the screen lets it be.
            columnsFit =
                header->sectionSize(1) > metrics.horizontalAdvance("1023 bytes") &&
                header->sectionSize(3) > metrics.horizontalAdvance(date) &&
                (header->sectionPosition(3) + header->sectionSize(3) <= list->viewport()->width() ||
                 dialog->frameGeometry().width() == area.width());
            EXPECT_TRUE(area.contains(dialog->geometry()));
            if (to.isValid()) dialog->resize(to);
            QMetaObject::invokeMethod(dialog, "reject");
        });
    };
    for (const bool pictures : {true, false}) {
        const auto open = [&] {
            if (pictures) {
                dialogs.OpenPicture(&owner.window, QStringLiteral("Open an image"));
            } else {
                dialogs.OpenPack(&owner.window, QStringLiteral("Open Icon Pack"));
            }
        };
        resizeNext(QSize(700, 450));
        open();
        EXPECT_TRUE(columnsFit) << pictures;
        // Qt's 624 pixels leave too little room beside the picture preview.
        EXPECT_TRUE(!pictures || opened.width() > 624) << opened.width();
        // Opened again, in this run or a later one, it has the size it was left at.
        resizeNext(QSize());
        open();
        EXPECT_EQ(opened, QSize(700, 450)) << pictures;
    }
    // A size kept from a larger screen is cut down to this one.
    QSettings().setValue(QStringLiteral("dialogs/packs/size"), QSize(5000, 4000));
    resizeNext(QSize());
    dialogs.AskSavePath(&owner.window, QStringLiteral("Save Icon Set"), QString());
    EXPECT_LE(opened.width(), area.width());
    EXPECT_LE(opened.height(), area.height());
    QSettings().clear();
}

}  // namespace
}  // namespace sigil
