// The editors' hints (each control's tooltip, and the status line's text while the pointer or
// the focus is on it), their window captions and the instructions: the desktop's forms and the
// page both take them from here.
#pragma once

#include <array>
#include <string_view>

namespace sigil::text {

inline constexpr std::string_view kPictureHint = "Click to load image";
inline constexpr std::string_view kTransparencyHint = "Select transparent color";
inline constexpr std::string_view kLoadHighHint = "load images for every Hi-Res icon";
inline constexpr std::string_view kLoadLowHint = "Load image for every Low-Res icon";
inline constexpr std::string_view kTransparencyForAllHint = "Select transparency fo every icon";
inline constexpr std::string_view kGenerateHint = "Generate Icon Pack";
inline constexpr std::string_view kCloseHint = "Return to startup form";
inline constexpr std::string_view kInstructionsHint = "View instructions";
inline constexpr std::string_view kOpenPackHint = "Open an icon pack to change it (Ctrl+O)";
inline constexpr std::string_view kPreviewHint = "See the icons as the handheld will show them";
inline constexpr std::string_view kFitHint = "Scale pictures loaded from now on to fit their boxes";

// Controls only the page has: the desktop asks in dialogs for what these hold.
inline constexpr std::string_view kColourWellHint = "The transparent colour of this slot";
inline constexpr std::string_view kAllColourHint =
    "The colour that Transparency for all gives every icon";
inline constexpr std::string_view kMakeMissingHint =
    "Make every missing picture from the other size of its slot";
inline constexpr std::string_view kPackNameHint = "The name of the icon pack to generate";
inline constexpr std::string_view kUndoHint = "Undo the last change to the slots (Ctrl+Z)";
inline constexpr std::string_view kRedoHint = "Redo the change undone last (Ctrl+Y)";
inline constexpr std::string_view kKindHint = "Edit an icon pack of this kind";
inline constexpr std::string_view kZoomHint = "How large the preview shows the icons";
// Said of a slot whose transparent colour a picture's see-through pixels brought.
inline constexpr std::string_view kKeyFromAlphaNote =
    "transparent colour chosen for the picture's see-through pixels";

// The editors' window captions, the first one's spelling as it always was.
inline constexpr std::string_view kLargeAppCaption = "Sigilwork fo Orbidex 5: Large App Icons";
inline constexpr std::string_view kSmallAppCaption = "Sigilwork for Orbidex 5: Small App Icons";
inline constexpr std::string_view kCategoryCaption = "Sigilwork for Orbidex 5: Category Icons";
// The caption of the editor of the kind named kindName ("large", "small", "category"); empty
// for any other name.
constexpr std::string_view EditorCaption(std::string_view kindName) {
    if (kindName == "large") return kLargeAppCaption;
    if (kindName == "small") return kSmallAppCaption;
    if (kindName == "category") return kCategoryCaption;
    return {};
}

inline constexpr std::string_view kInstructionsTitle = "Sigilwork Instructions";
inline constexpr std::string_view kInstructionsButton = "Instructions";
// The nineteen lines of the instructions, in order, their trailing spaces and tabs as the
// window has them.
inline constexpr std::array<std::string_view, 19> kInstructionLines = {
    "Icon Pack consists of 15 icons.",
    "",
    "It means that you should select the corresponding icons, and generate the Icon Pack in "
    "order to create it.",
    "",
    "Please note that you must grant both Hi-Res and Low-Res icons, so you'll need 30 icons "
    "altogether.",
    "",
    "Generally, to create Icon Pack, you should follow these steps: (1) select icons; (2) "
    "adjust icons; (3) generate the Pack. ",
    "",
    "1)\tOn the main form you can see 15 numbered boxes. Each box contains 2 smaller boxes "
    "with icon sizes. You should fill in all these ",
    "boxes. To select the box image, you should click it. Besides, you can fill in all boxes "
    "at once by pressing the corresponding button on the ",
    "right and choosing the group of files.",
    "",
    "2)\tShould this be necessary, you can adjust icon transparency. Each numbered box "
    "contains a checkbox that enables you to set ",
    "transparent color for every single icon. What is more, you can set transparent color "
    "for all icons at once by pressing the corresponding ",
    "button on the right.",
    "",
    "3)\tAfter all preparations have been made, you can generate Icon Pack. To do this, press "
    "the corresponding button on the right and ",
    "enter the name of a new Icon Pack. ",
    "",
};

}  // namespace sigil::text
