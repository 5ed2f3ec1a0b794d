#include "PictureBox.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

#include "FormStyle.h"

namespace sigil {

PictureBox::PictureBox(QWidget* parent) : QGroupBox(parent) { setFocusPolicy(Qt::StrongFocus); }

void PictureBox::Press() {
    QMetaObject::invokeMethod(this, &PictureBox::pressed, Qt::QueuedConnection);
}

void PictureBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // Some styles (Windows) mark a focused group box's title; with the mark below that made two.
    option.state &= ~QStyle::State_HasFocus;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
    // A group box draws no focus of its own: it usually passes the focus to its children.
    if (!hasFocus()) return;
    // Just around the picture, which would cover a mark inside it.
    const QRect picture = childrenRect().isEmpty() ? contentsRect() : childrenRect();
    DrawFocusMark(painter, picture.adjusted(-2, -2, 2, 2) & rect().adjusted(1, 1, -1, -1));
}

}  // namespace sigil
