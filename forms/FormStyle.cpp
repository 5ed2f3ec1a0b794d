#include "FormStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QToolTip>
#include <QWidget>

namespace sigil {

namespace {

// The style the user chose, with the picture boxes' focus mark on buttons and check boxes
// instead of the style's own: Fusion marks a focused button with a faint tint and a check box
// only after a key was pressed, which keyboard users hardly see.
class FocusMarkStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const SubElement focusRect = element == CE_PushButton    ? SE_PushButtonFocusRect
                                     : element == CE_CheckBox    ? SE_CheckBoxFocusRect
                                     : element == CE_RadioButton ? SE_RadioButtonFocusRect
                                                                 : SE_CustomBase;
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (focusRect == SE_CustomBase || !button || !painter ||
            !(button->state & State_HasFocus)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionButton unfocused = *button;
        unfocused.state &= ~State_HasFocus;
        QProxyStyle::drawControl(element, &unfocused, painter, widget);
        // The style's rectangles hug the text, which the rings would touch: a button's go just
        // inside its bevel, a check box's one pixel further out.
        const QRect around =
            element == CE_PushButton
                ? button->rect.adjusted(3, 3, -3, -3)
                : subElementRect(focusRect, button, widget).adjusted(-1, -1, 1, 1) & button->rect;
        DrawFocusMark(*painter, around);
    }

    // Laid-out buttons as wide as their text and margins would have the rings on their text.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        const QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        return type == CT_PushButton ? size + QSize(2 * kMarkRoom, 0) : size;
    }

private:
    static constexpr int kMarkRoom = 3;
};

}  // namespace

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

void ApplyApplicationStyle() {
    if (!dynamic_cast<FocusMarkStyle*>(QApplication::style())) {
        // The proxy takes the chosen style over, so that -style still decides the look.
        QApplication::setStyle(FocusMarksOver(QApplication::style()).release());  // the app's
    }
    // Tooltips are windows of their own, which take the desktop's font and not their control's.
    // After the style, which took the tooltips back to the theme's font when set later.
    QToolTip::setFont(FormFont());
}

std::unique_ptr<QStyle> FocusMarksOver(QStyle* base) {
    return std::make_unique<FocusMarkStyle>(base);
}

void DrawFocusMark(QPainter& painter, const QRect& around) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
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
    painter.restore();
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
