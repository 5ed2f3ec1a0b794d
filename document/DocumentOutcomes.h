// What the document's changes come to, as codes and counts, and the one function that gives
// each its text, so that every front end tells the user the same in the same words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Pdb_reader.h"

namespace sigil {

// The user's changes, each one step of the history.
enum class EditAction {
    LoadPicture,
    DropPicture,
    DropPictures,
    PastePicture,
    ClearPicture,
    MakePicture,
    MakeMissingPictures,
    Transparency,
    NoTransparency,
    TransparencyForAll,
    LoadAll,
    OpenPack,
    TakePackSlot,
};
// "Load all": a step as the history names it.
std::string_view ActionText(EditAction action);

// What a generation asks before it goes on.
enum class Question { HighMissing, LowMissing };
std::string_view QuestionText(Question question);
// The caption of those questions.
std::string_view QuestionCaption();

// A picture that was not taken.
struct PictureFailure {
    std::string fileName;  // without its folder; "the pasted picture" for a paste
    std::string error;     // the decoder's words, naming the file
};

// What loading pictures into slots came to.
struct LoadOutcome {
    int loaded = 0;                        // pictures that went into slots
    std::vector<PictureFailure> failures;  // in the order of the files
    // Load all stopped at this file: the names of all the files chosen, and which failed.
    std::optional<int> stoppedAt;
    std::vector<std::string> chosenNames;
    // Files beyond slot 15: how many were chosen for the slots from this number on.
    int chosen = 0;
    int firstNumber = 1;

    // Every picture asked for went into its slot, files beyond slot 15 aside.
    bool noSlot = false;  // the tag named no slot: nothing was tried

    bool done() const { return failures.empty() && !noSlot; }
    bool TooMany() const;
};

// Each failure's message, in order; the one Load all stopped at followed by which files went
// into slots and which did not.
std::vector<std::string> ErrorTexts(const LoadOutcome& outcome);
// What the user is told after the errors: of files beyond slot 15; empty when none.
std::string NoticeText(const LoadOutcome& outcome);

// What the status line says when every missing picture was made from its partner.
std::string MissingPicturesText(int made);

// How opening a pack into the slots went.
enum class PackOpened { Opened, OpenedWithProblems, NotOpened };
// What the user is told of it, of the pack's file and its problems: nothing when it opened
// without any.
std::string PackOpenedText(PackOpened opened, std::string_view fileName,
                           const std::vector<PackProblem>& problems);

// The largest file opened as a pack: far more than any pack, damaged ones among them, holds
// (the largest sound pack is 73 758 bytes).
inline constexpr std::int64_t kMostPackFileBytes = 1024 * 1024;
// What the user is told of a file too large to be read as a pack.
std::string PackTooLargeText(std::string_view fileName, std::int64_t bytes);

// The caption of the choice of a transparent colour, as the desktop's colour dialog has it.
std::string_view ColourChoiceCaption();

// What the user is told when icon packs and pictures are dropped together onto a slot or a
// column: nothing of it is taken, since the pack would open in its own kind's editor and the
// pictures would land there instead of in the one they were dropped on.
std::string_view MixedDropText();

}  // namespace sigil
