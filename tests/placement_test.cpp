#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "AppWindows.h"
#include "PreviewWindow.h"
#include "ScreenPlacement.h"
#include "ScriptedDialogs.h"

namespace sigil {
namespace {

TEST(PlacementTest, AFrameMovesJustEnoughToLieInsideTheArea) {
    const QRect area(0, 0, 1024, 768);
    const struct {
        QPoint wanted;
        QSize frame;
        QPoint placed;
    } cases[] = {
        {{197, 464}, {743, 349}, {197, 419}},  // past the bottom edge: up by the overlap
        {{900, 100}, {200, 100}, {824, 100}},  // past the right edge
        {{-40, -10}, {200, 100}, {0, 0}},      // past the top-left corner
        {{327, 321}, {353, 206}, {327, 321}},  // inside: where it was
        {{50, 50}, {1100, 800}, {0, 0}},       // larger than the area: its corner shows
        {{281, 419}, {743, 349}, {281, 419}},  // touching the corner exactly
    };
    for (const auto& test : cases) {
        EXPECT_EQ(PlacedInside(test.wanted, test.frame, area), test.placed) << test.wanted.x();
    }
    // An area that does not start at the origin, as below a panel at the top.
    EXPECT_EQ(PlacedInside({197, 10}, {743, 349}, QRect(0, 28, 1024, 740)), QPoint(197, 28));
}

TEST(PlacementTest, OnASmallScreenEveryWindowIsWhollyOnIt) {
    testing::ScriptedDialogs dialogs;
    AppWindows windows(dialogs);
    windows.ShowChooser();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area, QRect(0, 0, 1024, 768));
    QWidget* all[] = {&windows.first(), &windows.large(), &windows.small(), &windows.category(),
                      &windows.instructions()};
    for (QWidget* window : all) {
        window->show();
        EXPECT_TRUE(area.contains(window->frameGeometry())) << window->objectName().toStdString();
    }
    // The large app icons editor moves up and the other two (741 wide at 290) left, just
    // enough that their frames touch the edge; the chooser and the instructions keep their place.
    EXPECT_EQ(windows.large().pos().x(), 197);
    EXPECT_EQ(windows.large().frameGeometry().bottom(), area.bottom());
    for (QWidget* editor : std::initializer_list<QWidget*>{&windows.small(), &windows.category()}) {
        EXPECT_EQ(editor->pos().y(), 314);
        EXPECT_EQ(editor->frameGeometry().right(), area.right());
    }
    EXPECT_EQ(windows.first().pos(), QPoint(327, 321));
    EXPECT_EQ(windows.instructions().frameGeometry(), QRect(261, 228, 682, 365));
    // Once shown, a window stays where the user puts it.
    windows.large().hide();
    windows.large().move(10, 10);
    windows.large().show();
    EXPECT_EQ(windows.large().pos(), QPoint(10, 10));
}

TEST(PlacementTest, OnASmallScreenThePreviewStaysOnItAtEveryZoomAndShrinksBack) {
    testing::ScriptedDialogs dialogs;
    AppWindows windows(dialogs);
    windows.large().show();
    windows.large().findChild<QPushButton*>(QStringLiteral("PreviewBtn"))->click();
    PreviewWindow* preview = windows.large().preview();
    ASSERT_NE(preview, nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize atFirst = preview->size();
    for (const int zoom : {2, 4, 1}) {
        preview->SetZoom(zoom);
        EXPECT_TRUE(area.contains(preview->frameGeometry())) << zoom;
    }
    EXPECT_EQ(preview->size(), atFirst);
    EXPECT_EQ(atFirst, preview->sizeHint()) << "all that the panels need at 1x";
}

}  // namespace
}  // namespace sigil
