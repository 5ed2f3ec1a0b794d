#include "PictureBox.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace sigil {

PictureBox::PictureBox(QWidget* parent) : QGroupBox(parent) { setFocusPolicy(Qt::StrongFocus); }

void PictureBox::paintEvent(QPaintEvent* event) {
    QGroupBox::paintEvent(event);
    // A group box draws no focus of its own: it usually passes the focus to its children.
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = contentsRect().adjusted(-2, -2, 2, 2) & rect().adjusted(1, 1, -1, -1);
    focus.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

}  // namespace sigil
