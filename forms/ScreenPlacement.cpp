#include "ScreenPlacement.h"

#include <QApplication>
#include <QEvent>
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

namespace {

QPoint PlacedOnItsScreen(QPoint wanted, QSize frameSize) {
    QScreen* screen = QGuiApplication::screenAt(wanted);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return wanted;
    return PlacedInside(wanted, frameSize, screen->availableGeometry());
}

// Once the window manager has framed the window, its real frame may be larger than the
// margins borrowed: then the window is placed again, once, with the frame it has.
class FramedCheck final : public QObject {
public:
    explicit FramedCheck(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_ ||
            (event->type() != QEvent::Move && event->type() != QEvent::Resize)) {
            return false;
        }
        const QRect frame = window_.frameGeometry();
        if (frame.size() == window_.size()) return false;  // not framed yet
        window_.removeEventFilter(this);
        const QPoint placed = PlacedOnItsScreen(frame.topLeft(), frame.size());
        if (placed != frame.topLeft()) window_.move(placed);
        deleteLater();
        return false;
    }

private:
    QWidget& window_;
};

}  // namespace

void KeepOnScreen(QWidget& window) {
    const QPoint wanted = window.pos();
    QSize frameSize = window.frameGeometry().size();
    if (frameSize == window.size()) {
        frameSize = frameSize.grownBy(KnownFrameMargins(window));
        new FramedCheck(window);  // owned by the window; gone once it has checked
    }
    const QPoint placed = PlacedOnItsScreen(wanted, frameSize);
    if (placed != wanted) window.move(placed);
}

}  // namespace sigil
