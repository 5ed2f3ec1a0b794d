#include "FormStyle.h"

#include <QPalette>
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

void Present(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace sigil
