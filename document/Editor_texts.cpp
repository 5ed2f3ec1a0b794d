/*
 * Builds the editors' messages as plain strings from the counts, file names and reasons passed in;
 * nothing here keeps state or shows a window. Slots are numbered from 1 in the texts, while the
 * lists of names are indexed from 0. Singular and plural wordings are picked case by case, so a
 * changed sentence may need changing in both forms.
 */
#include "Editor_texts.h"

#include "Pack_kinds.h"

namespace sigil::text {

namespace {

// The range is half-open, so two calls that meet at the same index split a list without repeating
// a name. An end past the list is cut off, and an empty range gives an empty string.
std::string Joined(const std::vector<std::string>& names, std::size_t from, std::size_t to) {
    std::string joined;
    for (std::size_t index = from; index < to && index < names.size(); ++index) {
        if (!joined.empty()) joined += ", ";
        joined += names[index];
    }
    return joined;
}

// "Slot 3", "Slots 3 and 4", "Slots 3 to 7": "to" over two slots reads oddly.
std::string SlotSpan(int first, int last) {
    if (first == last) return "Slot " + std::to_string(first);
    return "Slots " + std::to_string(first) + (last == first + 1 ? " and " : " to ") +
           std::to_string(last);
}

}  // namespace

std::string QuotedName(std::string_view fileName) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) of "\"" + std::string(...).
    std::string quoted(1, '"');
    quoted.append(fileName).push_back('"');
    return quoted;
}

std::string StoppedLoading(const std::vector<std::string>& names, int failed) {
    // The index of the file that failed is also the number loaded before it: for a, b, c and
    // failed 2 the text is "Slots 1 and 2 were loaded (a, b). Not loaded: c." A negative index
    // counts as 0.
    const auto at = static_cast<std::size_t>(failed < 0 ? 0 : failed);
    const std::string loaded = at == 0 ? std::string("No picture was loaded.")
                                       : SlotSpan(1, static_cast<int>(at)) +
                                             (at == 1 ? " was loaded (" : " were loaded (") +
                                             Joined(names, 0, at) + ").";
    return loaded + " Not loaded: " + Joined(names, at, names.size()) + ".";
}

std::string TooManyFiles(int chosenCount, int firstNumber) {
    // Both end slots count, hence the + 1: with 15 slots and firstNumber 14 there is room for 2,
    // so of 5 files the last 3 are left. The wording holds only if chosenCount exceeds room.
    const int room = kSlotCount - firstNumber + 1;
    const int left = chosenCount - room;
    const std::string notLoaded = left == 1 ? std::string("The last file was")
                                            : "The last " + std::to_string(left) + " files were";
    if (firstNumber == 1) {
        return "An icon pack has " + std::to_string(kSlotCount) + " slots, so only the first " +
               std::to_string(kSlotCount) + " of the " + std::to_string(chosenCount) +
               " chosen files were loaded. " + notLoaded + " not loaded.";
    }
    const std::string first = room == 1 ? std::string("first") : "first " + std::to_string(room);
    return SlotSpan(firstNumber, kSlotCount) + " of the pack " + (room == 1 ? "takes" : "take") +
           " only the " + first + " of the " + std::to_string(chosenCount) + " files. " +
           notLoaded + " not loaded.";
}

std::string MissingPicturesMade(int made) {
    if (made == 0) return "No missing picture has a partner to be made from";
    if (made == 1) return "1 missing picture made from its partner";
    return std::to_string(made) + " missing pictures made from their partners";
}

std::string CannotReadPack(std::string_view reason) {
    return "Cannot open the icon pack: " + std::string(reason) + ".";
}

std::string NotASoundPack(std::string_view fileName, std::string_view problemList) {
    return "Cannot open " + QuotedName(fileName) + ": it is not a sound icon pack.\n\n" +
           std::string(problemList);
}

std::string OpenedWithProblems(std::string_view fileName, std::string_view problemList) {
    return QuotedName(fileName) + " was opened, but it breaks these rules of the format:\n\n" +
           std::string(problemList);
}

}  // namespace sigil::text
