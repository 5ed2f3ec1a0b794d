#include "ScreenPlacement.h"

#include <QApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace sigil {

namespace {

int PlacedAlong(int wanted, int length, int areaStart, int areaLength) {
    if (length >= areaLength) return areaStart;
    return std::clamp(wanted, areaStart, areaStart + areaLength - length);
}

// The frame around a window that is shown now, or none when no shown window has one.
QMargins KnownFrameMargins(const QWidget& except) {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window == &except || !window->isVisible()) continue;
        const QRect frame = window->frameGeometry();
        const QRect client = window->geometry();
        if (frame == client) continue;
        return {client.left() - frame.left(), client.top() - frame.top(),
                frame.right() - client.right(), frame.bottom() - client.bottom()};
    }
    return {};
}

}  // namespace

QPoint PlacedInside(QPoint wanted, QSize frameSize, const QRect& available) {
    return {PlacedAlong(wanted.x(), frameSize.width(), available.left(), available.width()),
            PlacedAlong(wanted.y(), frameSize.height(), available.top(), available.height())};
}

void KeepOnScreen(QWidget& window) {
    const QPoint wanted = window.pos();
    QScreen* screen = QGuiApplication::screenAt(wanted);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QSize frameSize = window.frameGeometry().size();
    if (frameSize == window.size()) frameSize = frameSize.grownBy(KnownFrameMargins(window));
    const QPoint placed = PlacedInside(wanted, frameSize, screen->availableGeometry());
    if (placed != wanted) window.move(placed);
}

}  // namespace sigil
