#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "QtServices.h"

namespace sigil {
namespace {

struct SeenBox {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Reads the message box that the next modal call opens, then presses the given button in it.
void AnswerNextBox(SeenBox& seen, QMessageBox::StandardButton press) {
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        box->button(press)->click();
    });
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

}  // namespace
}  // namespace sigil
