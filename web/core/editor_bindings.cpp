// The editor's side of the core for a page: the order in which files fill the slots and the
// texts the desktop's editors show, each from the same code as theirs.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <numeric>
#include <string>
#include <vector>

#include "Editor_hints.h"
#include "Editor_texts.h"
#include "Natural_order.h"
#include "Pdb_reader.h"

namespace sigil {

namespace {

using emscripten::val;

// The desktop takes digits and case folding from Qt's Unicode tables; here digits are ASCII's
// and folding is the C library's lower case, which differ from those only for digits of other
// scripts and for the few letters whose folded form is not their lower case.
struct WebChars {
    bool IsDigit(char16_t unit) const { return unit >= u'0' && unit <= u'9'; }
    char16_t Folded(char16_t unit) const {
        if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
        return static_cast<char16_t>(std::towlower(static_cast<wint_t>(unit)));
    }
};

// The strings of a JavaScript array; anything else in it is the empty string.
template <typename Text>
std::vector<Text> StringsFrom(const val& names) {
    std::vector<Text> list;
    if (!val::global("Array").call<bool>("isArray", names)) return list;
    const int count = names["length"].as<int>();
    for (int index = 0; index < count; ++index) {
        const val name = names[index];
        list.push_back(name.isString() ? name.as<Text>() : Text());
    }
    return list;
}

// naturalOrder(names): the indices of the file names in the order they fill the slots.
val NaturalOrder(const val& names) {
    const std::vector<std::u16string> list = StringsFrom<std::u16string>(names);
    std::vector<int> order(list.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return NaturallyBefore(list[static_cast<std::size_t>(a)], list[static_cast<std::size_t>(b)],
                               WebChars{});
    });
    val indices = val::array();
    for (const int index : order) indices.call<void>("push", index);
    return indices;
}

std::string StoppedLoadingJs(const val& names, int failed) {
    return text::StoppedLoading(StringsFrom<std::string>(names), failed);
}

// isPackFile(name, head): a file dropped or chosen is opened as a pack rather than loaded as a
// picture; head is its first bytes, 78 of them or all of a shorter file.
bool IsPackFileJs(const std::string& name, const val& head) {
    const bool isBytes = val::global("Uint8Array")["prototype"].call<bool>("isPrototypeOf", head);
    return IsPackFile(name, isBytes ? emscripten::convertJSArrayToNumberVector<std::uint8_t>(head)
                                    : std::vector<std::uint8_t>());
}

val EditorTexts() {
    val object = val::object();
    object.set("applicationTitle", std::string(text::kApplicationTitle));
    object.set("clipboardHoldsNoPicture", std::string(text::kClipboardHoldsNoPicture));
    object.set("pastedPicture", std::string(text::kPastedPicture));
    object.set("editorHoldsChanges", std::string(text::kEditorHoldsChanges));
    object.set("changesMark", std::string(text::kChangesMark));
    object.set("packWrittenTo", std::string(text::kPackWrittenTo));
    // The controls' hints, under the names the page's controls give them.
    const struct {
        const char* name;
        std::string_view hint;
    } hints[] = {
        {"hintPicture", text::kPictureHint},
        {"hintTransparency", text::kTransparencyHint},
        {"hintLoadHigh", text::kLoadHighHint},
        {"hintLoadLow", text::kLoadLowHint},
        {"hintTransparencyForAll", text::kTransparencyForAllHint},
        {"hintGenerate", text::kGenerateHint},
        {"hintInstructions", text::kInstructionsHint},
        {"hintOpenPack", text::kOpenPackHint},
        {"hintPreview", text::kPreviewHint},
        {"hintFit", text::kFitHint},
        {"hintColourWell", text::kColourWellHint},
        {"hintAllColour", text::kAllColourHint},
        {"hintMakeMissing", text::kMakeMissingHint},
        {"hintPackName", text::kPackNameHint},
        {"hintUndo", text::kUndoHint},
        {"hintRedo", text::kRedoHint},
        {"hintKind", text::kKindHint},
        {"hintZoom", text::kZoomHint},
        {"keyFromAlphaNote", text::kKeyFromAlphaNote},
        {"instructionsTitle", text::kInstructionsTitle},
        {"instructionsButton", text::kInstructionsButton},
    };
    for (const auto& [name, hint] : hints) object.set(name, std::string(hint));
    std::string instructions;
    for (const std::string_view line : text::kInstructionLines) {
        instructions.append(line).push_back('\n');
    }
    object.set("instructions", instructions);
    return object;
}

// editorCaption(kind): the window caption of that kind's editor, empty for no kind.
std::string EditorCaptionJs(const std::string& kindName) {
    return std::string(text::EditorCaption(kindName));
}

}  // namespace

EMSCRIPTEN_BINDINGS(sigilwork_editor) {
    using emscripten::function;
    function("naturalOrder", &NaturalOrder);
    function("editorTexts", &EditorTexts);
    function("editorCaption", &EditorCaptionJs);
    function("isPackFile", &IsPackFileJs);
    function("stoppedLoading", &StoppedLoadingJs);
    function("tooManyFiles", &text::TooManyFiles);
    function("missingPicturesMade", &text::MissingPicturesMade);
    function(
        "notASoundPack", +[](const std::string& name, const std::string& problems) {
            return text::NotASoundPack(name, problems);
        });
    function(
        "openedWithProblems", +[](const std::string& name, const std::string& problems) {
            return text::OpenedWithProblems(name, problems);
        });
    function(
        "cannotReadPack", +[](const std::string& reason) { return text::CannotReadPack(reason); });
}

}  // namespace sigil
