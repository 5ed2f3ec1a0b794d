/*
 * Holds the slots of one icon pack, each with a high and a low picture and a transparent colour,
 * and changes them with undo and redo. Files are decoded, prepared at a bounded size and then
 * placed, singly or in a series through a LoadPlan. Public edits open a StepScope, which compares
 * the slots before and after and pushes the differences as one history step. For encoding,
 * RequestFrom hands out SlotSource objects that read the slots as they are at the moment of
 * reading, filling in white for missing pictures and applying alpha.
 */
#include "Document.h"

#include <algorithm>
#include <iterator>

#include "Flattening.h"
#include "Generator.h"

namespace sigil {

namespace {

// Comparing the pointers first settles two empty pictures and the common case of a shared,
// untouched one without looking at pixels. When one side alone is null, the pictures differ.
bool SamePicture(const SharedPicture& a, const SharedPicture& b) {
    if (a == b) return true;
    return a && b && *a == *b;
}

Picture WhitePicture(PixelSize size) {
    Picture white = BlankPicture(size);
    std::fill(white.pixels.begin(), white.pixels.end(), MakeRgba(0xFF, 0xFF, 0xFF));
    return white;
}

// A null picture becomes an empty view, so that KeyAfterPlacing can be given both densities while
// one of them is missing.
ConstPixelView ViewOf(const SharedPicture& picture) {
    return picture ? picture->view() : ConstPixelView{};
}

}  // namespace

DecodedFile DecodedFile::Of(Picture picture, bool hasAlpha) {
    // The picture is moved to the heap before its view is taken: handing on the shared pointer
    // afterwards leaves the pixels where they are, so the view stays valid for as long as the
    // owner is kept.
    auto owned = std::make_shared<const Picture>(std::move(picture));
    const ConstPixelView pixels = owned->view();
    return {pixels, std::move(owned), hasAlpha, {}};
}

DecodedFile DecodedFile::Failed(std::string error) {
    return {{}, nullptr, false, std::move(error)};
}

// keyFromAlpha is left out, so a change of that flag alone makes no history step.
bool DocumentSlot::SameContents(const DocumentSlot& other) const {
    return SamePicture(high, other.high) && SamePicture(low, other.low) && key == other.key;
}

std::string FileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// One slot picture as the encoder reads it.
class Document::SlotSource final : public PixelSource {
public:
    // A generation keeps the white picture it gave an empty slot; a preview leaves the slot
    // empty.
    SlotSource(Document& document, int tag, Density density, bool preview)
        : document_(document), tag_(tag), density_(density), preview_(preview) {}

    // The source keeps a tag, not a picture, and looks the slot up anew each time, so it follows
    // later edits, undo and redo.
    bool IsDefined() const override { return Slot().picture(density_) != nullptr; }

    Extent Size() override {
        const Picture& picture = Read();
        return {picture.width, picture.height};
    }

    TColor PixelAt(std::int32_t x, std::int32_t y) override {
        const Picture& picture = Read();
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return kNoPixel;
        return ColourOf(picture.view().row(y)[x]);
    }

    void ReadRow(std::int32_t x, std::int32_t y, std::span<TColor> out) override {
        std::fill(out.begin(), out.end(), kNoPixel);
        const Picture& picture = Read();
        if (y < 0 || y >= picture.height) return;
        // Clips the wanted columns to the picture; the rest keeps kNoPixel. With x = -2, five
        // pixels wanted and a width of 32, first is 0 and last is 3, so out[2] to out[4] get
        // columns 0 to 2. The sum is made in 64 bits because x plus the length could overflow 32.
        const std::int64_t first = std::max<std::int64_t>(x, 0);
        const std::int64_t last =
            std::min<std::int64_t>(std::int64_t{x} + std::ssize(out), picture.width);
        const Rgba* row = picture.view().row(y);
        for (std::int64_t column = first; column < last; ++column) {
            out[static_cast<std::size_t>(column - x)] = ColourOf(row[column]);
        }
    }

    std::optional<PixelRows> Rows() override {
        // The rows point straight into the slot's picture, lent_ or flattened_, so they must not
        // be used after a change to the slot or the matte, or after a later read that rebuilds the
        // buffer. The stride is the width, in pixels.
        const Picture& picture = Read();
        return PixelRows{picture.pixels.data(), static_cast<std::size_t>(picture.width),
                         PixelRows::Order::Xrgb};
    }

private:
    const DocumentSlot& Slot() const { return *document_.SlotByTag(tag_); }

    // Finds the pixels to read: white for a missing picture, the slot's own picture when it has no
    // alpha, or else a flattened copy. The reference leads into the slot or into this object's
    // buffers, so callers use it at once and do not keep it.
    const Picture& Read() {
        if (!IsDefined()) {
            const PixelSize size = document_.NominalSize(density_);
            if (preview_) {
                // The white picture is kept between reads and made again only if the nominal size
                // differs, since a read of a single pixel comes through here too.
                if (lent_.size() != size) lent_ = WhitePicture(size);
                return lent_;
            }
            // No StepScope is opened here, so filling the slot makes no undo step of its own,
            // though the slotChanged_ callback is called as for other changes. The next read finds
            // the picture in the slot.
            document_.SetPicture(tag_, density_, std::make_shared<Picture>(WhitePicture(size)));
        }
        const DocumentSlot& slot = Slot();
        const SharedPicture& picture = slot.picture(density_);
        // Told once a picture: every read of a pixel comes here.
        if (checked_ != picture) {
            // Holding the shared pointer, not a bare address, keeps the picture alive, so a new
            // picture cannot turn up at the same address and be taken for the one already checked.
            checked_ = picture;
            hasAlpha_ = HasAlpha(*picture);
        }
        if (!hasAlpha_) return *picture;
        // A picture with alpha is read with it applied, for the key and matte of this moment.
        const Flattening wanted{picture, FlatteningKey(slot.key), document_.matte()};
        // The flattened copy is reused until the picture, the key or the matte differs. Pictures
        // are compared here by pointer, which keeps the test cheap enough to run for each pixel
        // read.
        if (!flattenedFrom_ || !(*flattenedFrom_ == wanted)) {
            flattened_ = BlankPicture(picture->size());
            EncodedPixels(picture->view(), flattened_.view(), slot.key, document_.matte());
            flattenedFrom_ = wanted;
        }
        return flattened_;
    }

    struct Flattening {
        SharedPicture picture;
        std::optional<TColor> key;
        TColor matte = kWhite;
        bool operator==(const Flattening&) const = default;
    };

    Document& document_;
    int tag_;
    Density density_;
    bool preview_;
    Picture lent_;
    SharedPicture checked_;
    bool hasAlpha_ = false;
    Picture flattened_;
    std::optional<Flattening> flattenedFrom_;
};

// The changes made while this lives are one step of the history, should they change any slot;
// changes made within it by a call of another change belong to the outer one.
class Document::StepScope {
public:
    StepScope(Document& document, EditAction action) : document_(document), action_(action) {
        // The outermost scope alone copies the slots. The copy shares the pictures and does not
        // duplicate their pixels, which works because edits put a new picture in a slot and do not
        // alter the old one.
        if (document_.depth_++ == 0) document_.stepBefore_ = document_.slots_;
    }
    ~StepScope() {
        // An inner scope ends here without a step, so its action is dropped: opening a pack is one
        // OpenPack step, although it runs TakePackSlot for each slot.
        if (--document_.depth_ != 0) return;
        Step step{action_, {}};
        for (int tag = 0; tag < kSlotCount; ++tag) {
            const auto at = static_cast<std::size_t>(tag);
            const DocumentSlot& after = document_.slots_[at];
            if (!after.SameContents(document_.stepBefore_[at])) {
                step.changes.push_back({tag, document_.stepBefore_[at], after});
            }
        }
        // Lets go of the old slots, so that pictures no step refers to can be freed. An edit that
        // changed nothing, such as clearing an empty slot, then leaves the history and its redo
        // steps alone.
        document_.stepBefore_ = {};
        if (!step.changes.empty()) document_.Push(std::move(step));
    }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    Document& document_;
    EditAction action_;
};

Document::Document(const PackKind& kind, DecodePicture decode)
    : kind_(kind), decode_(std::move(decode)) {
    // Each slot gets four sources: high and low for generating, which may fill the slot, and high
    // and low for previews, which do not. They hold a reference to this document, so it must stay
    // at its address while they live.
    for (int tag = 0; tag < kSlotCount; ++tag) {
        const auto at = static_cast<std::size_t>(tag);
        highSources_[at] = std::make_unique<SlotSource>(*this, tag, Density::High, false);
        lowSources_[at] = std::make_unique<SlotSource>(*this, tag, Density::Low, false);
        previewHigh_[at] = std::make_unique<SlotSource>(*this, tag, Density::High, true);
        previewLow_[at] = std::make_unique<SlotSource>(*this, tag, Density::Low, true);
    }
}

Document::~Document() = default;

PixelSize Document::NominalSize(Density density) const {
    return density == Density::High ? PixelSize{kind_.width, kind_.height}
                                    : PixelSize{kind_.lowWidth(), kind_.lowHeight()};
}

// Tags count from 0, while the slot numbers in packs and messages count from 1. A tag out of range
// gives null, which the public edits rely on to refuse it.
const DocumentSlot* Document::SlotByTag(int tag) const {
    if (tag < 0 || tag >= kSlotCount) return nullptr;
    return &slots_[static_cast<std::size_t>(tag)];
}

// Casting const away is sound because the slots are members of this document, which is not const
// in a non-const method.
DocumentSlot* Document::MutableSlot(int tag) { return const_cast<DocumentSlot*>(SlotByTag(tag)); }

void Document::SlotChanged(int tag) {
    if (slotChanged_) slotChanged_(tag);
}

void Document::HistoryChanged() {
    if (historyChanged_) historyChanged_();
}

// Does not check the tag, so callers must have done so. It records no history either; a StepScope
// around the call finds the change by comparing.
void Document::SetPicture(int tag, Density density, SharedPicture picture) {
    DocumentSlot* slot = MutableSlot(tag);
    (density == Density::High ? slot->high : slot->low) = std::move(picture);
    SlotChanged(tag);
}

void Document::SetKey(int tag, SlotKey key, bool fromAlpha) {
    DocumentSlot* slot = MutableSlot(tag);
    slot->key = KeySetTo(key.on, key.colour);
    // The flag cannot be set while the key is off: it tells where a transparent colour came from,
    // and without one there is nothing to tell.
    slot->keyFromAlpha = fromAlpha && slot->key.on;
    SlotChanged(tag);
}

// Replaces a whole slot with one notification, where SetPicture and SetKey would give one for each
// part. Undo, Redo and Restore come through here, and a tag out of range is ignored.
void Document::Put(int tag, const DocumentSlot& contents) {
    DocumentSlot* slot = MutableSlot(tag);
    if (!slot) return;
    slot->high = contents.high;
    slot->low = contents.low;
    slot->key = KeySetTo(contents.key.on, contents.key.colour);
    slot->keyFromAlpha = contents.keyFromAlpha && slot->key.on;
    SlotChanged(tag);
}

ReadyPicture Document::Prepare(Density density, const std::string& path) const {
    // Without a decoder the load takes the ordinary failure path, with an empty error text.
    const DecodedFile decoded =
        decode_ ? decode_(path, NominalSize(density)) : DecodedFile::Failed({});
    return Prepare(density, decoded);
}

// Does the costly scaling without touching a slot, so a LoadPlan can prepare many pictures before
// the first one is placed.
ReadyPicture Document::Prepare(Density density, const DecodedFile& decoded) const {
    if (!decoded.decoded()) return {nullptr, false, decoded.error};
    // A slot keeps no more of a large picture than it can show or encode.
    Picture prepared =
        BlankPicture(PreparedSize(decoded.pixels.size(), NominalSize(density), fit_));
    PrepareForSlot(decoded.pixels, prepared.view(), fit_);
    const bool seeThrough = BringsKey(decoded.hasAlpha, prepared.view());
    return {std::make_shared<const Picture>(std::move(prepared)), seeThrough, {}};
}

// Opens no step itself; its callers do, so that a series of placements can be undone as one.
LoadOutcome Document::PlaceInSlot(int tag, Density density, ReadyPicture ready) {
    LoadOutcome outcome;
    DocumentSlot* slot = MutableSlot(tag);
    if (!slot) {
        outcome.noSlot = true;
        return outcome;
    }
    if (!ready.picture) {
        outcome.failures.push_back({{}, ready.error});
        return outcome;
    }
    // The picture goes in before the key is chosen, because KeyAfterPlacing looks at both of the
    // slot's pictures, the new one included.
    SetPicture(tag, density, std::move(ready.picture));
    // Alpha means transparency: a slot without a transparent colour gets one that its
    // pictures do not use.
    const SlotKey placed =
        KeyAfterPlacing(ready.seeThrough, slot->key, ViewOf(slot->high), ViewOf(slot->low), matte_);
    if (placed != slot->key) SetKey(tag, placed, /*fromAlpha=*/true);
    outcome.loaded = 1;
    return outcome;
}

LoadOutcome Document::Place(int tag, Density density, ReadyPicture ready) {
    StepScope step(*this, EditAction::LoadPicture);
    return PlaceInSlot(tag, density, std::move(ready));
}

LoadOutcome Document::LoadPicture(int tag, Density density, const std::string& path) {
    StepScope step(*this, EditAction::LoadPicture);
    // The tag is checked before the file is decoded; the empty ReadyPicture passed here is not
    // looked at, since PlaceInSlot answers noSlot first.
    if (!SlotByTag(tag)) return PlaceInSlot(tag, density, {});
    LoadOutcome outcome = PlaceInSlot(tag, density, Prepare(density, path));
    // PlaceInSlot does not know the path, so the failure gets its file name here.
    for (PictureFailure& failure : outcome.failures) failure.fileName = FileNameOf(path);
    return outcome;
}

LoadOutcome Document::Paste(int tag, Density density, const DecodedFile& decoded) {
    StepScope step(*this, EditAction::PastePicture);
    if (!SlotByTag(tag)) return PlaceInSlot(tag, density, {});
    return PlaceInSlot(tag, density, Prepare(density, decoded));
}

LoadPlan::LoadPlan(Document& document, EditAction action, Density density, int firstTag,
                   std::vector<std::string> names)
    : document_(&document),
      action_(action),
      density_(density),
      firstTag_(firstTag),
      names_(std::move(names)) {
    outcome_.chosen = static_cast<int>(names_.size());
    outcome_.firstNumber = firstTag + 1;
    if (!document.SlotByTag(firstTag)) {
        outcome_.noSlot = true;
        return;
    }
    // Names beyond the last slot are not loaded. With fifteen slots, five names and firstTag 12,
    // count_ is 3, while outcome_.chosen stays 5 so that the difference can be told.
    count_ = std::min<int>(outcome_.chosen, kSlotCount - firstTag);
}

// The number of entries in ready_ says which name this file belongs to, so files must be added in
// the order of the names. The result tells whether another is wanted.
bool LoadPlan::Add(const DecodedFile& decoded) {
    const int index = static_cast<int>(ready_.size());
    if (stopped_ || index >= count_) return false;
    ReadyPicture ready = document_->Prepare(density_, decoded);
    if (!ready.picture) {
        outcome_.failures.push_back(
            {FileNameOf(names_[static_cast<std::size_t>(index)]), ready.error});
        // Load all stops here: the later slots keep what they hold.
        if (action_ == EditAction::LoadAll) {
            stopped_ = true;
            outcome_.stoppedAt = index;
            for (const std::string& name : names_) outcome_.chosenNames.push_back(FileNameOf(name));
            return false;
        }
    }
    // In a series a failed file is kept as an entry without a picture; leaving it out would shift
    // the later files one slot down.
    ready_.push_back(std::move(ready));
    return index + 1 < count_;
}

// The document's slots change here for the first time, within one scope, so the whole plan is one
// undo step. After a stopped Load all, the pictures added before the failure are still placed.
LoadOutcome LoadPlan::Finish() {
    Document::StepScope step(*document_, action_);
    for (std::size_t index = 0; index < ready_.size(); ++index) {
        if (!ready_[index].picture) continue;
        const LoadOutcome one = document_->PlaceInSlot(SlotOf(static_cast<int>(index)), density_,
                                                       std::move(ready_[index]));
        outcome_.loaded += one.loaded;
    }
    // The pictures have been moved out, so the entries go too; a second call would place nothing.
    ready_.clear();
    return outcome_;
}

LoadPlan Document::PlanSeries(int firstTag, Density density, std::vector<std::string> paths) {
    const EditAction action =
        paths.size() == 1 ? EditAction::DropPicture : EditAction::DropPictures;
    return LoadPlan(*this, action, density, firstTag, std::move(paths));
}

LoadPlan Document::PlanLoadAll(Density density, std::vector<std::string> paths) {
    return LoadPlan(*this, EditAction::LoadAll, density, 0, std::move(paths));
}

// The front end's decoder in the plan's place.
namespace {
LoadOutcome RunPlan(LoadPlan plan, const Document& document, Density density,
                    const std::vector<std::string>& paths, const DecodePicture& decode) {
    // Decodes one file at a time and stops as soon as the plan wants no more. With a first tag out
    // of range, Count() is 0, nothing is decoded and Finish reports noSlot.
    for (int index = 0; index < plan.Count(); ++index) {
        const std::string& path = paths[static_cast<std::size_t>(index)];
        const DecodedFile decoded =
            decode ? decode(path, document.NominalSize(density)) : DecodedFile::Failed({});
        if (!plan.Add(decoded)) break;
    }
    return plan.Finish();
}
}  // namespace

LoadOutcome Document::LoadSeries(int firstTag, Density density,
                                 const std::vector<std::string>& paths) {
    return RunPlan(PlanSeries(firstTag, density, paths), *this, density, paths, decode_);
}

LoadOutcome Document::LoadAll(Density density, const std::vector<std::string>& paths) {
    return RunPlan(PlanLoadAll(density, paths), *this, density, paths, decode_);
}

void Document::Clear(int tag, Density density) {
    StepScope step(*this, EditAction::ClearPicture);
    const DocumentSlot* slot = SlotByTag(tag);
    // An empty slot is left alone, which spares listeners a notification about nothing.
    if (slot && slot->picture(density)) SetPicture(tag, density, nullptr);
}

bool Document::DeriveInSlot(int tag, Density made) {
    const DocumentSlot* slot = SlotByTag(tag);
    if (!slot) return false;
    // The source is the slot's other density. Without it nothing is made and the result is false.
    const Density from = made == Density::Low ? Density::High : Density::Low;
    const SharedPicture source = slot->picture(from);
    if (!source) return false;
    SetPicture(tag, made,
               std::make_shared<const Picture>(DerivedPicture(*source, NominalSize(from), made)));
    return true;
}

bool Document::Derive(int tag, Density made) {
    StepScope step(*this, EditAction::MakePicture);
    return DeriveInSlot(tag, made);
}

// A slot with one picture gets the other; a slot with neither is left as it is, since DeriveInSlot
// has no source there. The result counts the pictures made, so two slots lacking only their low
// picture give 2.
int Document::DeriveMissing(std::optional<Density> only) {
    StepScope step(*this, EditAction::MakeMissingPictures);
    int made = 0;
    for (int tag = 0; tag < kSlotCount; ++tag) {
        for (const Density density : {Density::High, Density::Low}) {
            if (only && *only != density) continue;
            if (!slots_[static_cast<std::size_t>(tag)].picture(density) &&
                DeriveInSlot(tag, density)) {
                ++made;
            }
        }
    }
    return made;
}

void Document::SetTransparency(int tag, bool on, TColor colour) {
    StepScope step(*this, on ? EditAction::Transparency : EditAction::NoTransparency);
    if (!SlotByTag(tag)) return;
    // The colour is remembered only when transparency is turned on, so turning it off keeps the
    // last one chosen.
    if (on) lastColour_ = colour;
    SetKey(tag, KeySetTo(on, colour));
}

void Document::SetTransparencyForAll(TColor colour) {
    StepScope step(*this, EditAction::TransparencyForAll);
    lastColour_ = colour;
    for (int tag = 0; tag < kSlotCount; ++tag) SetKey(tag, KeyForAll(colour));
}

void Document::TakePackSlot(int tag, const PackSlot& packSlot) {
    StepScope step(*this, EditAction::TakePackSlot);
    const auto pictureOf = [](const DecodedBitmap& bitmap) -> SharedPicture {
        Picture picture = PictureOfBitmap(bitmap);
        // An empty bitmap becomes null and not an empty picture, because null is what marks a
        // picture as missing elsewhere in this document.
        if (picture.empty()) return nullptr;
        return std::make_shared<const Picture>(std::move(picture));
    };
    Put(tag, {pictureOf(packSlot.high),
              pictureOf(packSlot.low),
              {packSlot.transparent, packSlot.transparentColour}});
}

PackOpened Document::OpenPack(const PackContents& pack) {
    if (!pack.opens() || !pack.kind || !(pack.kind->typeCode == kind_.typeCode)) {
        return PackOpened::NotOpened;
    }
    {
        // The inner block ends the scope, and so pushes the step, before MarkClean runs. In one
        // block MarkClean would note the position before the step, and the freshly opened pack
        // would not stand at the clean position.
        StepScope step(*this, EditAction::OpenPack);
        for (const PackSlot& packSlot : pack.iconSlots) TakePackSlot(packSlot.number - 1, packSlot);
    }
    MarkClean();
    return pack.ok() ? PackOpened::Opened : PackOpened::OpenedWithProblems;
}

void Document::Restore(int tag, const DocumentSlot& contents) { Put(tag, contents); }

// index_ is the number of steps in effect: those before it can be undone, those from it on redone.
// A new step drops the latter. With five steps, index_ 3 and a clean position of 5, two steps go,
// and the clean position, now out of reach, is forgotten.
void Document::Push(Step step) {
    steps_.resize(static_cast<std::size_t>(index_));
    if (cleanIndex_ && *cleanIndex_ > index_) cleanIndex_.reset();
    steps_.push_back(std::move(step));
    ++index_;
    if (StepCount() > kHistoryLimit) {
        // Dropping the oldest step moves the positions down by one, the clean one included. A
        // clean position of 0 was the state before that step, which undo can no longer reach.
        steps_.erase(steps_.begin());
        --index_;
        if (cleanIndex_) {
            if (*cleanIndex_ == 0) {
                cleanIndex_.reset();
            } else {
                --*cleanIndex_;
            }
        }
    }
    HistoryChanged();
}

void Document::Undo() {
    // Refused while a scope is open: the scope would record the undone slots as part of its own
    // step.
    if (!CanUndo() || depth_ != 0) return;
    --index_;
    for (const SlotChange& change : steps_[static_cast<std::size_t>(index_)].changes) {
        // Put opens no scope, so going back does not itself become a step.
        Put(change.tag, change.before);
    }
    HistoryChanged();
}

void Document::Redo() {
    if (!CanRedo() || depth_ != 0) return;
    for (const SlotChange& change : steps_[static_cast<std::size_t>(index_)].changes) {
        Put(change.tag, change.after);
    }
    ++index_;
    HistoryChanged();
}

std::optional<EditAction> Document::UndoAction() const {
    if (!CanUndo()) return std::nullopt;
    return steps_[static_cast<std::size_t>(index_ - 1)].action;
}

std::optional<EditAction> Document::RedoAction() const {
    if (!CanRedo()) return std::nullopt;
    return steps_[static_cast<std::size_t>(index_)].action;
}

void Document::MarkClean() {
    // A position in the history and not a flag, so that undo and redo can lead away from the clean
    // state and back to it.
    cleanIndex_ = index_;
    HistoryChanged();
}

void Document::ForgetClean() {
    cleanIndex_.reset();
    HistoryChanged();
}

std::vector<Question> Document::QuestionsBeforeGenerating() const {
    std::vector<Question> questions;
    const auto anyMissing = [this](Density density) {
        return std::any_of(slots_.begin(), slots_.end(),
                           [&](const DocumentSlot& slot) { return !slot.picture(density); });
    };
    if (anyMissing(Density::High)) questions.push_back(Question::HighMissing);
    if (anyMissing(Density::Low)) questions.push_back(Question::LowMissing);
    return questions;
}

std::optional<GenerationRequest> Document::Generate(std::span<const Answer> answers,
                                                    const std::string& outputPath) {
    const std::vector<Question> questions = QuestionsBeforeGenerating();
    // Answers are matched to the questions by position. Too few, or one that is not GoOn, gives no
    // request; spare ones are ignored, and with no picture missing an empty list is enough.
    if (answers.size() < questions.size()) return std::nullopt;
    for (std::size_t index = 0; index < questions.size(); ++index) {
        if (answers[index] != Answer::GoOn) return std::nullopt;
    }
    return Snapshot(outputPath);
}

GenerationRequest Document::Snapshot(const std::string& outputPath) {
    return RequestFrom(outputPath, false);
}

std::optional<std::vector<std::uint8_t>> Document::GeneratePack(std::span<const Answer> answers,
                                                                const std::string& databaseName,
                                                                std::uint32_t creationDate) {
    // Encoding through these sources is what puts white pictures into the slots still empty, so
    // the document may differ afterwards.
    const std::optional<GenerationRequest> request = Generate(answers, {});
    if (!request) return std::nullopt;
    return EncodeIconPack(*request, databaseName, creationDate);
}

GenerationRequest Document::PreviewRequest() { return RequestFrom({}, true); }

GenerationRequest Document::RequestFrom(const std::string& outputPath, bool preview) {
    GenerationRequest request;
    request.outputPath = outputPath;
    request.typeCode = kind_.typeCode;
    request.width = kind_.width;
    request.height = kind_.height;
    for (std::size_t index = 0; index < slots_.size(); ++index) {
        // The request gets bare pointers to sources this document owns, so it must not outlive the
        // document. Pictures are read when the encoder asks for them, while the transparency and
        // its colour are copied now; an edit in between would show in the pixels but not in these
        // two.
        request.highPictures[index] = (preview ? previewHigh_ : highSources_)[index].get();
        request.lowPictures[index] = (preview ? previewLow_ : lowSources_)[index].get();
        request.transparent[index] = slots_[index].key.on;
        request.transparentColour[index] = slots_[index].key.colour;
    }
    return request;
}

}  // namespace sigil
