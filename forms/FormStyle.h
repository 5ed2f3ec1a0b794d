// What every window of the program shares: its font, its background, and how it is brought up.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>
#include <memory>

class QPainter;
class QPushButton;
class QRect;
class QStyle;
class QWidget;

namespace sigil {

// The one-line notice shown on the editor forms and the chooser.
inline const QString kMakersNotice = QStringLiteral("Made with Sigilwork");

// "MS Sans Serif" 11 pixels high, or a face of like metrics, or the system's sans-serif face.
QFont FormFont();

// The form font, and the face colour of buttons as the background.
void ApplyFormStyle(QWidget* form);

// What the windows share beyond their own widgets, for the whole application: tooltips in the
// form font, and buttons and check boxes that mark their focus as the picture boxes do, in
// every style. Call once the application exists, before the windows are made.
void ApplyApplicationStyle();

// base with those focus marks; the style returned owns base.
std::unique_ptr<QStyle> FocusMarksOver(QStyle* base);

// The focus mark of picture boxes, buttons and check boxes, just inside `around`: two rings of
// black dashes on white, so that one of them shows on any colour under them.
void DrawFocusMark(QPainter& painter, const QRect& around);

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
