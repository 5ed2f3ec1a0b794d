#include "PictureBox.h"

#include <QPainter>

#include "FormStyle.h"

namespace sigil {

PictureBox::PictureBox(QWidget* parent) : QGroupBox(parent) { setFocusPolicy(Qt::StrongFocus); }

void PictureBox::Press() {
    QMetaObject::invokeMethod(this, &PictureBox::pressed, Qt::QueuedConnection);
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QGroupBox::paintEvent(event);
    // A group box draws no focus of its own: it usually passes the focus to its children.
    if (!hasFocus()) return;
    // Just around the picture, which would cover a mark inside it.
    QPainter painter(this);
    const QRect picture = childrenRect().isEmpty() ? contentsRect() : childrenRect();
    DrawFocusMark(painter, picture.adjusted(-2, -2, 2, 2) & rect().adjusted(1, 1, -1, -1));
}

}  // namespace sigil
