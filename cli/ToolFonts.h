// The tool starts without a Qt application: Qt's GUI application, which alone gives fonts,
// costs at start-up, with its platform plugin and the libraries that plugin loads, about 2 ms,
// a fifteenth of a build of thirty bitmap icons. It is started only for pictures that draw
// text.
#pragma once

namespace sigil {

// Starts a GUI application on the offscreen platform, which needs no display, unless one runs.
// Called on the main thread before other threads use Qt: Qt takes the thread that makes the
// application for its main thread. False when another kind of application runs instead.
bool StartFonts();

// Removes what StartFonts made for the run outside the process (a runtime folder); called once
// everything is written, just before the tool ends.
void EndFonts();

}  // namespace sigil
