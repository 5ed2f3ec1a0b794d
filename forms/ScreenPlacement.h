// Windows keep their fixed places, unless a place would put part of a window off the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace sigil {

// Where a frame of frameSize wanted at wanted goes: there when it lies inside the available
// area, else moved just enough to lie inside; a frame larger than the area gets the area's
// top-left corner on that side, so that its title bar stays reachable.
QPoint PlacedInside(QPoint wanted, QSize frameSize, const QRect& available);

// Moves a top-level window that is about to be shown so that its frame, wanted where the window
// stands now, lies inside the available area of the screen there. The frame's size is known
// only once a window manager has framed the window, so a window already shown lends its
// margins.
void KeepOnScreen(QWidget& window);

}  // namespace sigil
