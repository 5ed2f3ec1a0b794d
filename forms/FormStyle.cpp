#include "FormStyle.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

namespace sigil {

QFont FormFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    // Faces of the same narrow metrics first, then whatever sans-serif the system has.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

void ApplyFormStyle(QWidget* form) {
    form->setFont(FormFont());
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    form->setPalette(palette);
}

QIcon GlyphIcon(Glyph glyph) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor outline(0x40, 0x40, 0x40);
    painter.setPen(QPen(outline, 1));
    switch (glyph) {
        case Glyph::Folder:
        case Glyph::OpenPack:
            painter.setBrush(QColor(0xE8, 0xB8, 0x4A));
            painter.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
            painter.drawRect(QRectF(1.5, 2.5, 5, 2));
            if (glyph == Glyph::OpenPack) {
                painter.setPen(QPen(QColor(0x1F, 0x5F, 0xBF), 2));
                painter.drawLine(QPointF(8, 12), QPointF(8, 6.5));
                painter.drawLine(QPointF(5.5, 8.5), QPointF(8, 6));
                painter.drawLine(QPointF(10.5, 8.5), QPointF(8, 6));
            }
            break;
        case Glyph::Transparency:
            painter.setPen(QPen(QColor(0x2E, 0x8B, 0x3A), 2.2));
            painter.drawLine(QPointF(2.5, 8.5), QPointF(6.5, 12.5));
            painter.drawLine(QPointF(6.5, 12.5), QPointF(13.5, 3.5));
            break;
        case Glyph::Save:
            painter.setBrush(QColor(0x3B, 0x6E, 0xC4));
            painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
            painter.setBrush(Qt::white);
            painter.drawRect(QRectF(4.5, 1.5, 7, 5));
            painter.drawRect(QRectF(3.5, 9.5, 9, 5));
            break;
        case Glyph::Close:
            painter.setPen(QPen(QColor(0xC0, 0x30, 0x30), 2.2));
            painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
            break;
        case Glyph::Help:
            painter.setBrush(QColor(0x3B, 0x6E, 0xC4));
            painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            painter.setPen(QPen(Qt::white, 1.8));
            painter.setBrush(Qt::NoBrush);
            painter.drawArc(QRectF(5.5, 4, 5, 4.5), 180 * 16, -270 * 16);
            painter.drawLine(QPointF(8, 8.5), QPointF(8, 10));
            painter.drawPoint(QPointF(8, 12.3));
            break;
        case Glyph::Preview:
            // A handheld's screen with a grid of icons on it.
            painter.setBrush(QColor(0x50, 0x50, 0x50));
            painter.drawRoundedRect(QRectF(2.5, 0.5, 11, 15), 2, 2);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xA8, 0xD8, 0x70));
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 2; ++column) {
                    painter.drawRect(QRectF(4.5 + 4 * column, 2.5 + 4 * row, 3, 3));
                }
            }
            break;
    }
    return QIcon(pixmap);
}

void Present(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

void PressedByReturn(QPushButton* button) { button->setAutoDefault(true); }

}  // namespace sigil
