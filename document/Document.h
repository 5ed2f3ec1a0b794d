// The document an editor edits: the fifteen slots of one pack kind, every change the user
// makes to them, their undo history and whether they are in a pack yet. Standard C++ alone,
// so that every front end is a view of the same rules; a front end decodes picture files
// (DecodePicture), asks the user what the document says to ask and shows its outcomes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DocumentOutcomes.h"
#include "Generation_request.h"
#include "Pack_kinds.h"
#include "Pdb_reader.h"
#include "SlotPictures.h"
#include "SlotRules.h"

namespace sigil {

// A slot's picture, shared between the slot and the history steps that hold it: a step costs
// no pixels of its own. Null while the slot has no picture.
using SharedPicture = std::shared_ptr<const Picture>;

struct DocumentSlot {
    SharedPicture high;
    SharedPicture low;
    SlotKey key;  // off always means white
    // The key came with a picture's see-through pixels, not from the user: why a box turned to a
    // colour nobody chose. Told, not compared: the slot's contents are its pictures and key.
    bool keyFromAlpha = false;

    const SharedPicture& picture(Density density) const {
        return density == Density::High ? high : low;
    }
    // The same pictures, pixel for pixel, and the same key.
    bool SameContents(const DocumentSlot& other) const;
};

// A file decoded by a front end, before it goes into a slot. Its pixels stay where the
// decoder put them: a slot keeps only its own size of them, so a large picture is not copied
// first.
struct DecodedFile {
    ConstPixelView pixels;
    std::shared_ptr<const void> owner;  // holds the pixels; null when the file was not decoded
    // Not a bitmap, and at least one pixel is less than opaque.
    bool hasAlpha = false;
    // The decoder's words when it could not decode the file, naming the file.
    std::string error;

    bool decoded() const { return owner != nullptr; }
    static DecodedFile Of(Picture picture, bool hasAlpha);
    static DecodedFile Failed(std::string error);
};

// The front end's decoders: the file at path decoded, a drawing at the largest size within
// vectorSize that keeps its shape. May be called from any thread.
using DecodePicture = std::function<DecodedFile(const std::string& path, PixelSize vectorSize)>;

// A decoded picture made ready for a slot: fitted or cropped to its size.
struct ReadyPicture {
    SharedPicture picture;    // null when it could not be decoded
    bool seeThrough = false;  // brings a key into a slot without one
    std::string error;
};

// The user's answer to a question of the document.
enum class Answer { GoOn, Cancel };

class Document;

// A series or Load all whose files the front end decodes itself, one after the other and
// perhaps while it does other work: the document says how many to decode, where each goes and
// whether to go on after each, and makes the whole of it one step at the end. The files are
// in the order they fill the slots (the front end sorts them by name first, as it does for
// LoadSeries and LoadAll). It keeps only slot-sized pictures, so that a decoded file can be
// let go of as soon as it is added.
class LoadPlan {
public:
    // The files to decode, file k going into slot SlotOf(k).
    int Count() const { return count_; }
    int SlotOf(int index) const { return firstTag_ + index; }
    // The next file, decoded or not; false when no more are to be decoded, Load all stopping
    // at the first that fails.
    bool Add(const DecodedFile& decoded);
    // The pictures added placed in their slots as one step, and what the user is told.
    LoadOutcome Finish();

private:
    friend class Document;
    LoadPlan(Document& document, EditAction action, Density density, int firstTag,
             std::vector<std::string> names);

    Document* document_;
    EditAction action_;
    Density density_;
    int firstTag_;
    int count_ = 0;
    std::vector<std::string> names_;
    std::vector<ReadyPicture> ready_;
    LoadOutcome outcome_;
    bool stopped_ = false;
};

// The most steps the history keeps; the oldest goes first. Enough to undo a session's work,
// each step keeping only the slots it changed.
inline constexpr int kHistoryLimit = 100;

class Document {
public:
    Document(const PackKind& kind, DecodePicture decode);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const PackKind& kind() const { return kind_; }
    PixelSize NominalSize(Density density) const;
    // nullptr for a tag outside 0..14.
    const DocumentSlot* SlotByTag(int tag) const;

    // Told of every slot whose pictures, flag or colour changed, and of every change of the
    // history (a step made, undone or redone, the clean state moved).
    void OnSlotChanged(std::function<void(int tag)> listener) {
        slotChanged_ = std::move(listener);
    }
    void OnHistoryChanged(std::function<void()> listener) { historyChanged_ = std::move(listener); }

    // The picture of the slot replaced by the file's; on failure the outcome says why and the
    // previous picture is kept. A picture with alpha, some of it below the threshold, switches
    // a slot without transparency to a key colour that its pictures do not use.
    LoadOutcome LoadPicture(int tag, Density density, const std::string& path);
    // LoadPicture in two halves: decoding the file and making it ready, which reads only the
    // kind and the fit setting and so may run on any thread, and placing it in the slot.
    ReadyPicture Prepare(Density density, const std::string& path) const;
    ReadyPicture Prepare(Density density, const DecodedFile& decoded) const;
    LoadOutcome Place(int tag, Density density, ReadyPicture ready);
    // A picture from elsewhere (the clipboard, say) already decoded, as a paste.
    LoadOutcome Paste(int tag, Density density, const DecodedFile& decoded);

    // Path k into slot firstTag + k, up to slot 15: a file that fails is told and the rest
    // still load; the notice tells of paths beyond slot 15. One step, a drop.
    LoadOutcome LoadSeries(int firstTag, Density density, const std::vector<std::string>& paths);
    // Path k into slot k + 1, stopping at the first file that fails: the later slots keep what
    // they hold and the outcome names the files loaded and not. Of more than fifteen paths
    // the first fifteen are loaded and the notice tells of the rest.
    LoadOutcome LoadAll(Density density, const std::vector<std::string>& paths);
    // The same two as plans whose files the front end decodes: paths are for their names.
    LoadPlan PlanSeries(int firstTag, Density density, std::vector<std::string> paths);
    LoadPlan PlanLoadAll(Density density, std::vector<std::string> paths);

    // The picture made empty again.
    void Clear(int tag, Density density);
    // One density's picture made from the other's, as the encoder places it. False when there
    // is nothing to make it from.
    bool Derive(int tag, Density made);
    // Every missing picture (of one density only, if given) that its partner can make: how
    // many were made.
    int DeriveMissing(std::optional<Density> only = std::nullopt);

    // Pictures loaded from now on that are not of the slot's size are scaled to fit it, their
    // shape kept, instead of being cropped or padded. Not a step: it changes no slot.
    void SetFit(bool fit) { fit_ = fit; }
    bool fit() const { return fit_; }
    // What pixels with alpha are composited over; white unless told.
    void SetMatte(TColor matte) { matte_ = matte; }
    TColor matte() const { return matte_; }

    // A colour chosen for one slot or for all is remembered: the next choice starts at it, as
    // the desktop's colour dialog does (white at first). A choice the user cancels changes
    // nothing, so a box ticked for it is unticked again and its slot stays white.
    void SetTransparency(int tag, bool on, TColor colour = kWhite);
    void SetTransparencyForAll(TColor colour);
    // The colour a choice of a transparent colour starts at.
    TColor ColourToOffer() const { return lastColour_; }

    // The slot filled with what a pack's slot holds, exactly as it would encode it again: a
    // slot taken from another pack.
    void TakePackSlot(int tag, const PackSlot& packSlot);
    // Every slot of a pack that opens (PackContents::opens), as one step that is also the
    // clean state; what the user is told of the pack's problems, if any.
    PackOpened OpenPack(const PackContents& pack);

    // Puts a slot's contents back as SlotByTag gave them, as no step of the history.
    void Restore(int tag, const DocumentSlot& contents);

    // The undo history: one step per change of the user that changed any slot.
    int StepCount() const { return static_cast<int>(steps_.size()); }
    // Steps done: those Undo can undo.
    int StepIndex() const { return index_; }
    bool CanUndo() const { return index_ > 0; }
    bool CanRedo() const { return index_ < StepCount(); }
    void Undo();
    void Redo();
    // What the step Undo or Redo would take back or make again.
    std::optional<EditAction> UndoAction() const;
    std::optional<EditAction> RedoAction() const;

    // The slots are as they were in a pack last made or opened.
    bool IsClean() const { return cleanIndex_ == index_; }
    bool HoldsChanges() const { return !IsClean(); }
    void MarkClean();
    // No state of the history is clean any more, this one neither.
    void ForgetClean();

    // What the user is asked before a generation: of missing high-, then low-density pictures.
    std::vector<Question> QuestionsBeforeGenerating() const;
    // The snapshot a generation encodes, once every question is answered in turn; nothing
    // when an answer is Cancel or one is missing. Its picture handles stay valid while the
    // document lives; an empty slot read through them receives a white picture of its nominal
    // size, which stays.
    std::optional<GenerationRequest> Generate(std::span<const Answer> answers,
                                              const std::string& outputPath);
    // The pack's bytes made by today's encoder from Generate's snapshot.
    std::optional<std::vector<std::uint8_t>> GeneratePack(std::span<const Answer> answers,
                                                          const std::string& databaseName,
                                                          std::uint32_t creationDate);
    // The snapshot itself, asking nothing: for a front end that asks on its own (the
    // command-line tool's answers are its options).
    GenerationRequest Snapshot(const std::string& outputPath);
    // The same snapshot for a look at the pack before it is made, asking nothing: empty slots
    // read as white and stay empty.
    GenerationRequest PreviewRequest();

private:
    friend class LoadPlan;
    class SlotSource;
    class StepScope;
    struct SlotChange {
        int tag;
        DocumentSlot before;
        DocumentSlot after;
    };
    struct Step {
        EditAction action;
        std::vector<SlotChange> changes;
    };

    DocumentSlot* MutableSlot(int tag);
    void SetPicture(int tag, Density density, SharedPicture picture);
    void Put(int tag, const DocumentSlot& contents);
    void SlotChanged(int tag);
    void HistoryChanged();
    void Push(Step step);
    LoadOutcome PlaceInSlot(int tag, Density density, ReadyPicture ready);
    bool DeriveInSlot(int tag, Density made);
    void SetKey(int tag, SlotKey key, bool fromAlpha = false);
    GenerationRequest RequestFrom(const std::string& outputPath, bool preview);

    PackKind kind_;
    DecodePicture decode_;
    std::array<DocumentSlot, kSlotCount> slots_;
    std::array<std::unique_ptr<SlotSource>, kSlotCount> highSources_, lowSources_;
    std::array<std::unique_ptr<SlotSource>, kSlotCount> previewHigh_, previewLow_;
    bool fit_ = false;
    TColor matte_ = kWhite;
    TColor lastColour_ = kWhite;
    std::function<void(int)> slotChanged_;
    std::function<void()> historyChanged_;

    std::vector<Step> steps_;
    int index_ = 0;
    // The step index that is in a pack; nothing once that state left the history.
    std::optional<int> cleanIndex_ = 0;
    // A step is being made: the slots as they were when it began.
    int depth_ = 0;
    std::array<DocumentSlot, kSlotCount> stepBefore_;
};

// A file's name without its folder, as messages name it.
std::string FileNameOf(std::string_view path);

}  // namespace sigil
