// What screen readers and other assistive tools learn of the windows beyond what Qt tells them
// of each widget: the forms are windows (frames), and a picture box is a button to press.
#pragma once

namespace sigil {

// Makes Qt describe the program's own windows and picture boxes so; once is enough, and it
// must come before a tool first asks about them.
void DescribeFormsToAssistiveTools();

}  // namespace sigil
