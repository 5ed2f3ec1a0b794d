// The texts the editors show besides a generation's: loading pictures, making them from their
// partners, opening packs and the state of the slots. Every front end shows these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sigil::text {

// The caption of the program's own message boxes.
inline constexpr std::string_view kApplicationTitle = "OB 5 Sigilwork";
inline constexpr std::string_view kClipboardHoldsNoPicture =
    "The clipboard holds no picture to paste";
// What messages call a picture pasted from the clipboard.
inline constexpr std::string_view kPastedPicture = "the pasted picture";
inline constexpr std::string_view kEditorHoldsChanges =
    "This editor holds changes that are not in a pack yet. Open the pack anyway?";
inline constexpr std::string_view kChangesMark = "Changes not in a pack yet";
// Followed by the pack's path or name.
inline constexpr std::string_view kPackWrittenTo = "Icon pack written to ";

// "\"name\"": a file's name as messages quote it.
std::string QuotedName(std::string_view fileName);

// What follows the reason when Load all stopped at the file of names[failed]: which files went
// into slots and which did not. names are the files' names, in the order they were loaded.
std::string StoppedLoading(const std::vector<std::string>& names, int failed);

// What the user is told when more files were chosen than the slots from firstNumber to 15
// can take.
std::string TooManyFiles(int chosenCount, int firstNumber = 1);

// What making every missing picture from its partner came to, made pictures having been made.
std::string MissingPicturesMade(int made);

// A file that could not be read as a pack at all; reason without a closing full stop.
std::string CannotReadPack(std::string_view reason);
// A file read but not opened, and one opened that breaks the format's rules; problemList as
// ProblemListText gives it.
std::string NotASoundPack(std::string_view fileName, std::string_view problemList);
std::string OpenedWithProblems(std::string_view fileName, std::string_view problemList);

}  // namespace sigil::text
