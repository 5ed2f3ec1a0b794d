// What every window of the program shares: its font, its background, and how it is brought up.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

class QWidget;

class QPushButton;

namespace sigil {

// The one-line notice shown on the editor forms and the chooser.
inline const QString kMakersNotice = QStringLiteral("Made with Sigilwork");

// "MS Sans Serif" 11 pixels high, or a face of like metrics, or the system's sans-serif face.
QFont FormFont();

// The form font, and the face colour of buttons as the background.
void ApplyFormStyle(QWidget* form);

// The small pictures of the editors' buttons.
enum class Glyph { Folder, OpenPack, Transparency, Save, Close, Help, Preview };

// Drawn here rather than taken from the style, whose icons are PNG files decoded at every first
// showing: that cost more than all the rest of an editor's widgets together.
QIcon GlyphIcon(Glyph glyph);

// Return and Enter press the button when it has the focus, as Space does: what desktop users
// expect, and what Qt gives only to the buttons of dialogs.
void PressedByReturn(QPushButton* button);

// Shows the window, or brings it to the front when it is already shown.
void Present(QWidget* window);

}  // namespace sigil
