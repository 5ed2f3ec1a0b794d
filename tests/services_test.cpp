#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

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
    chooseIn(packs.dir.path(), began);
    ASSERT_TRUE(dialogs.AskSavePath(nullptr, QStringLiteral("Save Icon Set"), QString()));
    EXPECT_NE(began, pictures.dir.path()) << "the save dialog does not start among the pictures";

    // Each kind starts where it ended, in a later run as well.
    chooseIn(pictures.dir.path(), began);
    dialogs.OpenPictures(nullptr, QStringLiteral("Open 15 images"));
    EXPECT_EQ(began, pictures.dir.path());
    chooseIn(packs.dir.path(), began);
    dialogs.AskSavePath(nullptr, QStringLiteral("Save Icon Set"), QString());
    EXPECT_EQ(began, packs.dir.path());
    EXPECT_EQ(QSettings().value(QStringLiteral("folders/packs")).toString(), packs.dir.path());
    QSettings().clear();
}

}  // namespace
}  // namespace sigil
