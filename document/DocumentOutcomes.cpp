/*
 * Turns the codes and counts of a document's changes into the words a user reads. The functions
 * keep no state and change nothing they are given, so they can be called in any order. For a load,
 * ErrorTexts gives the failures and NoticeText the files beyond the last slot, which TooMany
 * detects.
 */
#include "DocumentOutcomes.h"

#include "Editor_texts.h"
#include "Messages.h"
#include "Pack_kinds.h"

namespace sigil {

std::string_view ActionText(EditAction action) {
    switch (action) {
        case EditAction::LoadPicture:
            return "Load picture";
        case EditAction::DropPicture:
            return "Drop picture";
        case EditAction::DropPictures:
            return "Drop pictures";
        case EditAction::PastePicture:
            return "Paste picture";
        case EditAction::ClearPicture:
            return "Clear picture";
        case EditAction::MakePicture:
            return "Make picture";
        case EditAction::MakeMissingPictures:
            return "Make missing pictures";
        case EditAction::Transparency:
            return "Transparency";
        case EditAction::NoTransparency:
            return "No transparency";
        case EditAction::TransparencyForAll:
            return "Transparency for all";
        case EditAction::LoadAll:
            return "Load all";
        case EditAction::OpenPack:
            return "Open icon pack";
        case EditAction::TakePackSlot:
            return "Take slot";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a new
    // action without a text; until it has one, its text is empty.
    return {};
}

std::string_view QuestionText(Question question) {
    // Every value but HighMissing gets the low-density text, so a third question would need its
    // own case here.
    return question == Question::HighMissing ? text::kHighMissing : text::kLowMissing;
}

std::string_view QuestionCaption() { return text::kCheckupCaption; }

// The right side counts the slots from firstNumber to the last: from slot 13 of fifteen it is 3,
// so three files fit and a fourth makes this true.
bool LoadOutcome::TooMany() const { return chosen > kSlotCount - firstNumber + 1; }

std::vector<std::string> ErrorTexts(const LoadOutcome& outcome) {
    std::vector<std::string> texts;
    for (const PictureFailure& failure : outcome.failures) texts.push_back(failure.error);
    // Load all stops at its first failure, so the last text belongs to that file. back() on an
    // empty vector is undefined, hence the second test.
    if (outcome.stoppedAt && !texts.empty()) {
        texts.back() += "\n\n" + text::StoppedLoading(outcome.chosenNames, *outcome.stoppedAt);
    }
    return texts;
}

std::string NoticeText(const LoadOutcome& outcome) {
    // After a stop the notice stays empty even when too many files were chosen.
    if (outcome.stoppedAt || !outcome.TooMany()) return {};
    return text::TooManyFiles(outcome.chosen, outcome.firstNumber);
}

std::string MissingPicturesText(int made) { return text::MissingPicturesMade(made); }

std::string PackOpenedText(PackOpened opened, std::string_view fileName,
                           const std::vector<PackProblem>& problems) {
    switch (opened) {
        case PackOpened::Opened:
            return {};
        case PackOpened::OpenedWithProblems:
            return text::OpenedWithProblems(fileName, ProblemListText(problems));
        case PackOpened::NotOpened:
            return text::NotASoundPack(fileName, ProblemListText(problems));
    }
    return {};
}

// Compares nothing itself: the caller decides that the file is too large. For 2000000 bytes the
// reason gives that number and the limit, 1048576.
std::string PackTooLargeText(std::string_view fileName, std::int64_t bytes) {
    // Appended in turn: GCC 12 warns falsely of overlapping copies in a chain of + here.
    std::string reason = "\"";
    reason.append(fileName).append("\" is ").append(std::to_string(bytes));
    reason.append(" bytes, larger than any icon pack (at most ");
    reason.append(std::to_string(kMostPackFileBytes)).append(" bytes are opened as one)");
    return text::CannotReadPack(reason);
}

std::string_view ColourChoiceCaption() { return "Select Color"; }

std::string_view MixedDropText() {
    return "Icon packs and pictures cannot be dropped together here: drop the pack anywhere to "
           "open it, and the pictures onto the slots they are for.";
}

}  // namespace sigil
