// The document an editor of the page edits, as the desktop's forms each hold one: its slots,
// history and questions live here, in the core's memory, and the page shows what it says.
//   new Document(kind): one editor's document; delete() when done.
//   new PictureBuffer(width, height): a picture the page decodes into; bytes() views its R, G,
//     B, A bytes in the core's memory (write them at once: the view goes stale when the memory
//     grows); delete() once it has been added to a plan.
//   document.planSeries(first, density, names, sorted), planLoadAll(density, names, sorted): a
//     LoadPlan whose
//     fileAt(k) is the index in names of the k-th file to decode (in natural name order when
//     sorted), count() how many;
//     addPicture(buffer) and addFailure(message) say how the next went, false when no more is
//     to be decoded; finish(): {loaded, errors, notice}, the whole of it one step.
//   naturalOrder(names), editorTexts() and the editor's texts that are not the document's.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "Db_name.h"
#include "Document.h"
#include "Editor_hints.h"
#include "Editor_texts.h"
#include "Flattening.h"
#include "JsValues.h"
#include "Messages.h"
#include "Natural_order.h"
#include "Pdb_reader.h"
#include "PictureBuffer.h"

namespace sigil {

namespace {

using namespace js;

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

// The file names in the order they fill the slots.
std::vector<int> NaturalIndices(const std::vector<std::u16string>& names) {
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return NaturallyBefore(names[static_cast<std::size_t>(a)],
                               names[static_cast<std::size_t>(b)], WebChars{});
    });
    return order;
}

// naturalOrder(names): the indices of the file names in the order they fill the slots.
val NaturalOrder(const val& names) {
    val indices = val::array();
    for (const int index : NaturalIndices(StringsFrom<std::u16string>(names))) {
        indices.call<void>("push", index);
    }
    return indices;
}

std::string StoppedLoadingJs(const val& names, int failed) {
    return text::StoppedLoading(StringsFrom<std::string>(names), failed);
}

val EditorTexts() {
    val object = val::object();
    object.set("applicationTitle", std::string(text::kApplicationTitle));
    object.set("clipboardHoldsNoPicture", std::string(text::kClipboardHoldsNoPicture));
    object.set("pastedPicture", std::string(text::kPastedPicture));
    object.set("editorHoldsChanges", std::string(text::kEditorHoldsChanges));
    object.set("changesMark", std::string(text::kChangesMark));
    object.set("packWrittenTo", std::string(text::kPackWrittenTo));
    object.set("mixedDrop", std::string(MixedDropText()));
    object.set("colourCaption", std::string(ColourChoiceCaption()));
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

// isPackFile(name, head): a file dropped or chosen is opened as a pack rather than loaded as a
// picture; head is its first bytes, 78 of them or all of a shorter file.
bool IsPackFileJs(const std::string& name, const val& head) {
    const bool isBytes = val::global("Uint8Array")["prototype"].call<bool>("isPrototypeOf", head);
    return IsPackFile(name, isBytes ? emscripten::convertJSArrayToNumberVector<std::uint8_t>(head)
                                    : std::vector<std::uint8_t>());
}

val OutcomeTo(const LoadOutcome& outcome) {
    val object = val::object();
    object.set("loaded", outcome.loaded);
    val errors = val::array();
    for (const std::string& error : ErrorTexts(outcome)) errors.call<void>("push", error);
    object.set("errors", errors);
    val failed = val::array();
    for (const PictureFailure& failure : outcome.failures)
        failed.call<void>("push", failure.fileName);
    object.set("failed", failed);
    object.set("notice", NoticeText(outcome));
    return object;
}

class LoadPlanJs {
public:
    LoadPlanJs(LoadPlan plan, std::vector<int> order)
        : plan_(std::move(plan)), order_(std::move(order)) {}
    int Count() const { return plan_.Count(); }
    int FileAt(int index) const {
        return index >= 0 && index < static_cast<int>(order_.size())
                   ? order_[static_cast<std::size_t>(index)]
                   : -1;
    }
    bool AddPicture(PictureBufferJs& buffer) { return plan_.Add(buffer.Take()); }
    bool AddFailure(const std::string& message) { return plan_.Add(DecodedFile::Failed(message)); }
    val Finish() { return OutcomeTo(plan_.Finish()); }

private:
    LoadPlan plan_;
    std::vector<int> order_;
};

std::string QuestionCode(Question question) {
    return question == Question::HighMissing ? "highMissing" : "lowMissing";
}

std::string OpenedCode(PackOpened opened) {
    switch (opened) {
        case PackOpened::Opened:
            return "opened";
        case PackOpened::OpenedWithProblems:
            return "openedWithProblems";
        case PackOpened::NotOpened:
            return "notOpened";
    }
    return {};
}

class DocumentJs {
public:
    explicit DocumentJs(const std::string& kindName)
        : document_(KindNamed(kindName).value_or(kLargeAppIcons), nullptr) {
        document_.OnSlotChanged([this](int tag) {
            if (tag >= 0 && tag < kSlotCount) ++revisions_[static_cast<std::size_t>(tag)];
        });
    }

    std::string Kind() const { return std::string(document_.kind().name); }

    // slot(tag): {transparent, colour, high, low, revision}: whether each picture is there, and
    // a number that changes whenever the slot does.
    val Slot(int tag) const {
        const DocumentSlot* slot = document_.SlotByTag(tag);
        if (!slot) return Null();
        val object = KeyTo(slot->key);
        object.set("high", slot->high != nullptr);
        object.set("low", slot->low != nullptr);
        object.set("keyFromAlpha", slot->keyFromAlpha);
        object.set("revision", revisions_[static_cast<std::size_t>(tag)]);
        return object;
    }

    // shown(tag, density): {width, height, data} as the slot's box shows the picture, data a
    // view of the core's memory valid until the next call; null for no picture.
    val Shown(int tag, const std::string& densityName) {
        const DocumentSlot* slot = document_.SlotByTag(tag);
        const std::optional<Density> density = DensityNamed(densityName);
        if (!slot || !density || !slot->picture(*density)) return Null();
        const Picture& picture = *slot->picture(*density);
        shown_ = BlankPicture(picture.size());
        if (HasAlpha(picture)) {
            ShowOnBox(picture.view(), shown_.view(), document_.matte());
        } else {
            shown_.pixels = picture.pixels;
        }
        for (Rgba& pixel : shown_.pixels) pixel = RedAndBlueSwapped(pixel);
        val object = val::object();
        object.set("width", shown_.width);
        object.set("height", shown_.height);
        object.set("data", val(emscripten::typed_memory_view(
                               shown_.pixels.size() * 4,
                               reinterpret_cast<std::uint8_t*>(shown_.pixels.data()))));
        return object;
    }

    // One file goes into the picture; several fill its density from its slot on. Sorted, the
    // files fill the slots in natural name order, as the desktop sorts them; else as given.
    LoadPlanJs PlanSeries(int first, const std::string& densityName, const val& names,
                          bool sorted) {
        std::vector<int> order = OrderOf(names, sorted);
        return {document_.PlanSeries(first, DensityNamed(densityName).value_or(Density::High),
                                     Named(names, order)),
                std::move(order)};
    }
    LoadPlanJs PlanLoadAll(const std::string& densityName, const val& names, bool sorted) {
        std::vector<int> order = OrderOf(names, sorted);
        return {document_.PlanLoadAll(DensityNamed(densityName).value_or(Density::High),
                                      Named(names, order)),
                std::move(order)};
    }

    void Clear(int tag, const std::string& density) {
        if (const std::optional<Density> d = DensityNamed(density)) document_.Clear(tag, *d);
    }
    bool Derive(int tag, const std::string& density) {
        const std::optional<Density> d = DensityNamed(density);
        return d && document_.Derive(tag, *d);
    }
    // deriveMissing(density): {made, text}, of both densities for "".
    val DeriveMissing(const std::string& density) {
        const int made = document_.DeriveMissing(DensityNamed(density));
        val object = val::object();
        object.set("made", made);
        object.set("text", MissingPicturesText(made));
        return object;
    }

    bool SetTransparency(int tag, bool on, const val& colour) {
        const std::optional<TColor> value = on ? ColourFrom(colour) : std::optional(kWhite);
        if (!value || !document_.SlotByTag(tag)) return false;
        document_.SetTransparency(tag, on, *value);
        return true;
    }
    bool TransparencyForAll(const val& colour) {
        const std::optional<TColor> value = ColourFrom(colour);
        if (!value) return false;
        document_.SetTransparencyForAll(*value);
        return true;
    }
    std::string ColourToOffer() const { return ColourText(document_.ColourToOffer()); }
    void SetFit(bool fit) { document_.SetFit(fit); }
    bool Fit() const { return document_.fit(); }

    void Undo() { document_.Undo(); }
    void Redo() { document_.Redo(); }
    bool CanUndo() const { return document_.CanUndo(); }
    bool CanRedo() const { return document_.CanRedo(); }
    bool IsClean() const { return document_.IsClean(); }
    int StepCount() const { return document_.StepCount(); }
    int StepIndex() const { return document_.StepIndex(); }

    // picture(tag, density): the slot's picture as it holds it, a copy; null for none.
    val PictureOf(int tag, const std::string& densityName) const {
        const DocumentSlot* slot = document_.SlotByTag(tag);
        const std::optional<Density> density = DensityNamed(densityName);
        if (!slot || !density || !slot->picture(*density)) return Null();
        return PictureTo(*slot->picture(*density));
    }
    // png(tag, density): the picture's exact PNG file, for the clipboard; null for none.
    val Png(int tag, const std::string& densityName) const {
        const DocumentSlot* slot = document_.SlotByTag(tag);
        const std::optional<Density> density = DensityNamed(densityName);
        if (!slot || !density || !slot->picture(*density)) return Null();
        return PngOf(*slot->picture(*density));
    }
    bool HoldsChanges() const { return document_.HoldsChanges(); }
    void MarkClean() { document_.MarkClean(); }

    // questions(): [{code, caption, text}] in the order they are asked.
    val Questions() const {
        val list = val::array();
        for (const Question question : document_.QuestionsBeforeGenerating()) {
            val object = val::object();
            object.set("code", QuestionCode(question));
            object.set("caption", std::string(QuestionCaption()));
            object.set("text", std::string(QuestionText(question)));
            list.call<void>("push", object);
        }
        return list;
    }

    // generatePack(answers, name, date): the pack's bytes once each question is answered (true
    // goes on), or null; date in seconds since 1970-01-01 00:00 UTC. Empty pictures are white
    // after it, as on the desktop.
    val GeneratePack(const val& answers, const std::string& name, double date) {
        std::vector<Answer> list;
        if (val::global("Array").call<bool>("isArray", answers)) {
            const int count = answers[Js().length].as<int>();
            for (int index = 0; index < count; ++index) {
                list.push_back(answers[index].isTrue() ? Answer::GoOn : Answer::Cancel);
            }
        }
        const std::optional<std::vector<std::uint8_t>> pack =
            document_.GeneratePack(list, PackDatabaseName(name), PalmDateOf(date));
        return pack ? Bytes(*pack) : Null();
    }

    // openPack(bytes, fileName): {opened: "opened" | "openedWithProblems" | "notOpened", text}.
    val OpenPack(const val& bytes, const std::string& fileName) {
        if (!HasFields(bytes) || !bytes[Js().length].isNumber()) return Null();
        const PackContents pack =
            ReadIconPack(emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes));
        const PackOpened opened = document_.OpenPack(pack);
        val object = val::object();
        object.set("opened", OpenedCode(opened));
        object.set("text", PackOpenedText(opened, fileName, pack.problems));
        return object;
    }

    val PreviewPanels(const val& background) {
        const std::optional<TColor> colour =
            background.isUndefined() ? std::optional(kWhite) : ColourFrom(background);
        return colour ? PreviewPanelsOf(document_, *colour) : Null();
    }

private:
    static std::vector<int> OrderOf(const val& names, bool sorted) {
        const std::vector<std::u16string> list = StringsFrom<std::u16string>(names);
        if (sorted) return NaturalIndices(list);
        std::vector<int> order(list.size());
        std::iota(order.begin(), order.end(), 0);
        return order;
    }

    static std::vector<std::string> Named(const val& names, const std::vector<int>& order) {
        const std::vector<std::string> list = StringsFrom<std::string>(names);
        std::vector<std::string> sorted;
        for (const int index : order) sorted.push_back(list[static_cast<std::size_t>(index)]);
        return sorted;
    }

    Document document_;
    std::array<int, kSlotCount> revisions_{};
    Picture shown_;
};

// readPackFile(bytes, fileName): {kind, text}: the editor a pack opens in, or null and what
// the user is told.
val ReadPackFile(const val& bytes, const std::string& fileName) {
    if (!HasFields(bytes) || !bytes[Js().length].isNumber()) return Null();
    const PackContents pack =
        ReadIconPack(emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes));
    val object = val::object();
    const bool opens = pack.opens() && pack.kind;
    object.set("kind", opens ? val(std::string(pack.kind->name)) : Null());
    object.set("text", opens ? std::string()
                             : PackOpenedText(PackOpened::NotOpened, fileName, pack.problems));
    return object;
}

}  // namespace

EMSCRIPTEN_BINDINGS(sigilwork_document) {
    using emscripten::function;
    emscripten::class_<PictureBufferJs>("PictureBuffer")
        .constructor<int, int>()
        .function("width", &PictureBufferJs::Width)
        .function("height", &PictureBufferJs::Height)
        .function("bytes", &PictureBufferJs::View);
    emscripten::class_<LoadPlanJs>("LoadPlan")
        .function("count", &LoadPlanJs::Count)
        .function("fileAt", &LoadPlanJs::FileAt)
        .function("addPicture", &LoadPlanJs::AddPicture)
        .function("addFailure", &LoadPlanJs::AddFailure)
        .function("finish", &LoadPlanJs::Finish);
    emscripten::class_<DocumentJs>("Document")
        .constructor<std::string>()
        .function("kind", &DocumentJs::Kind)
        .function("slot", &DocumentJs::Slot)
        .function("shown", &DocumentJs::Shown)
        .function("planSeries", &DocumentJs::PlanSeries)
        .function("planLoadAll", &DocumentJs::PlanLoadAll)
        .function("clear", &DocumentJs::Clear)
        .function("derive", &DocumentJs::Derive)
        .function("deriveMissing", &DocumentJs::DeriveMissing)
        .function("setTransparency", &DocumentJs::SetTransparency)
        .function("transparencyForAll", &DocumentJs::TransparencyForAll)
        .function("colourToOffer", &DocumentJs::ColourToOffer)
        .function("setFit", &DocumentJs::SetFit)
        .function("fit", &DocumentJs::Fit)
        .function("undo", &DocumentJs::Undo)
        .function("redo", &DocumentJs::Redo)
        .function("canUndo", &DocumentJs::CanUndo)
        .function("canRedo", &DocumentJs::CanRedo)
        .function("isClean", &DocumentJs::IsClean)
        .function("stepCount", &DocumentJs::StepCount)
        .function("stepIndex", &DocumentJs::StepIndex)
        .function("picture", &DocumentJs::PictureOf)
        .function("png", &DocumentJs::Png)
        .function("holdsChanges", &DocumentJs::HoldsChanges)
        .function("markClean", &DocumentJs::MarkClean)
        .function("questions", &DocumentJs::Questions)
        .function("generatePack", &DocumentJs::GeneratePack)
        .function("openPack", &DocumentJs::OpenPack)
        .function("previewPanels", &DocumentJs::PreviewPanels);
    function("readPackFile", &ReadPackFile);
    function(
        "mostPackBytes", +[] { return static_cast<double>(kMostPackFileBytes); });
    function(
        "packTooLarge", +[](const std::string& name, double bytes) {
            return PackTooLargeText(name, static_cast<std::int64_t>(bytes));
        });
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
