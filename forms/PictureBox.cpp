#include "PictureBox.h"

#include <QPainter>
#include <QPen>

namespace sigil {

PictureBox::PictureBox(QWidget* parent) : QGroupBox(parent) { setFocusPolicy(Qt::StrongFocus); }

void PictureBox::Press() {
    QMetaObject::invokeMethod(this, &PictureBox::pressed, Qt::QueuedConnection);
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QGroupBox::paintEvent(event);
    // A group box draws no focus of its own: it usually passes the focus to its children.
    if (!hasFocus()) return;
    // Black dashes on white, two pixels wide, just around the picture, which would cover a
    // mark inside it: one of the two shows on whatever colour the slot's transparency gives.
    QPainter painter(this);
    const QRect picture = childrenRect().isEmpty() ? contentsRect() : childrenRect();
    const QRect around = picture.adjusted(-2, -2, 2, 2) & rect().adjusted(1, 1, -1, -1);
    const QRect mark = around.adjusted(0, 0, -1, -1);  // a pen's pixels go right of and below
    for (const int inset : {0, 1}) {
        const QRect ring = mark.adjusted(inset, inset, -inset, -inset);
        painter.setPen(QPen(Qt::white, 0));
        painter.drawRect(ring);
        QPen dashes(Qt::black, 0, Qt::CustomDashLine);
        dashes.setDashPattern({2, 2});
        // The inner ring's dashes lie beside the outer ring's gaps: a checkerboard.
        dashes.setDashOffset(2 * inset);
        painter.setPen(dashes);
        painter.drawRect(ring);
    }
}

}  // namespace sigil
