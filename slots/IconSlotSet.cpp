#include "IconSlotSet.h"

#include <QFileInfo>
#include <algorithm>

#include "Artwork.h"
#include "Editor_texts.h"
#include "Pictures.h"
#include "SlotRules.h"

namespace sigil {

class IconSlotSet::SlotPixelSource final : public PixelSource {
public:
    // A generation keeps the white picture it gave an empty slot; a preview leaves the slot
    // empty.
    enum class Empty { KeepsWhite, LendsWhite };

    SlotPixelSource(IconSlotSet& set, IconSlot& slot, Resolution resolution, Empty empty)
        : set_(set), slot_(slot), resolution_(resolution), empty_(empty) {}

    bool IsDefined() const override { return !slot_.picture(resolution_).isNull(); }

    Extent Size() override {
        const QImage& image = Picture();
        return {image.width(), image.height()};
    }

    TColor PixelAt(std::int32_t x, std::int32_t y) override {
        return ImagePixelAt(Picture(), x, y);
    }

    void ReadRow(std::int32_t x, std::int32_t y, std::span<TColor> out) override {
        ReadImageRow(Picture(), x, y, out);
    }

    std::optional<PixelRows> Rows() override { return ImageRows(Picture()); }

private:
    const QImage& Picture() {
        if (!IsDefined()) {
            const QSize size = set_.NominalSize(resolution_);
            if (empty_ == Empty::LendsWhite) {
                if (lent_.isNull()) lent_ = WhitePicture(size.width(), size.height());
                return lent_;
            }
            set_.SetPicture(slot_, resolution_, WhitePicture(size.width(), size.height()));
        }
        const QImage& picture = slot_.picture(resolution_);
        if (!picture.hasAlphaChannel()) return picture;
        // A picture with alpha is read with it applied, for the key and matte of this moment.
        const SlotKey key{slot_.transparent, slot_.transparentColour};
        const FlatteningOf wanted{picture.cacheKey(), FlatteningKey(key), set_.matte()};
        if (flattenedFrom_ != wanted) {
            flattened_ = EncodedPicture(picture, key, set_.matte());
            flattenedFrom_ = wanted;
        }
        return flattened_;
    }

    struct FlatteningOf {
        qint64 picture = 0;
        std::optional<TColor> key;
        TColor matte = kWhite;
        bool operator==(const FlatteningOf&) const = default;
    };

    IconSlotSet& set_;
    IconSlot& slot_;
    Resolution resolution_;
    Empty empty_;
    QImage lent_;
    QImage flattened_;
    std::optional<FlatteningOf> flattenedFrom_;
};

IconSlotSet::IconSlotSet(const PackKind& kind, QObject* parent) : QObject(parent), kind_(kind) {
    for (int index = 0; index < kSlotCount; ++index) {
        IconSlot& slot = slots_[static_cast<std::size_t>(index)];
        slot.number = index + 1;
        slot.tag = index;
        const auto at = static_cast<std::size_t>(index);
        using Empty = SlotPixelSource::Empty;
        highSources_[at] =
            std::make_unique<SlotPixelSource>(*this, slot, Resolution::High, Empty::KeepsWhite);
        lowSources_[at] =
            std::make_unique<SlotPixelSource>(*this, slot, Resolution::Low, Empty::KeepsWhite);
        previewHighSources_[at] =
            std::make_unique<SlotPixelSource>(*this, slot, Resolution::High, Empty::LendsWhite);
        previewLowSources_[at] =
            std::make_unique<SlotPixelSource>(*this, slot, Resolution::Low, Empty::LendsWhite);
    }
}

IconSlotSet::~IconSlotSet() = default;

const IconSlot* IconSlotSet::SlotByTag(int tag) const {
    if (tag < 0 || tag >= kSlotCount) return nullptr;
    return &slots_[static_cast<std::size_t>(tag)];
}

QSize IconSlotSet::NominalSize(Resolution resolution) const {
    return resolution == Resolution::High ? QSize(kind_.width, kind_.height)
                                          : QSize(kind_.lowWidth(), kind_.lowHeight());
}

IconSlot* IconSlotSet::MutableSlot(int tag) { return const_cast<IconSlot*>(SlotByTag(tag)); }

void IconSlotSet::SetPicture(IconSlot& slot, Resolution resolution, QImage picture) {
    (resolution == Resolution::High ? slot.highPicture : slot.lowPicture) = std::move(picture);
    emit slotChanged(slot.tag);
}

SlotOutcome IconSlotSet::LoadPicture(int tag, Resolution resolution, const QString& path) {
    if (!SlotByTag(tag)) return {};
    return PlacePicture(tag, resolution, PreparePicture(resolution, path));
}

SlotOutcome IconSlotSet::TakePicture(int tag, Resolution resolution, const QImage& image,
                                     const QString& name) {
    if (!SlotByTag(tag)) return {};
    return PlacePicture(tag, resolution, Prepared(resolution, PictureFromImage(image, name)));
}

PreparedPicture IconSlotSet::PreparePicture(Resolution resolution, const QString& path) const {
    return Prepared(resolution, LoadPictureFile(path, NominalSize(resolution)));
}

PreparedPicture IconSlotSet::Prepared(Resolution resolution, const LoadedPicture& loaded) const {
    if (loaded.image.isNull()) return {QImage(), false, loaded.error};
    // A slot keeps no more of a large picture than it can show or encode.
    QImage picture = PreparedForSlot(loaded.image, NominalSize(resolution), fit_);
    const bool seeThrough = BringsKey(loaded.hasAlpha, ReadPixels(picture));
    return {std::move(picture), seeThrough, QString()};
}

SlotOutcome IconSlotSet::PlacePicture(int tag, Resolution resolution, PreparedPicture prepared) {
    IconSlot* slot = MutableSlot(tag);
    if (!slot) return {};
    if (prepared.picture.isNull()) return SlotOutcome::Refused(prepared.error);
    SetPicture(*slot, resolution, std::move(prepared.picture));
    // Alpha means transparency: a slot without a transparent colour gets one that its
    // pictures do not use.
    const SlotKey key{slot->transparent, slot->transparentColour};
    const SlotKey placed =
        KeyAfterPlacing(prepared.seeThrough, key, slot->highPicture, slot->lowPicture, matte_);
    if (placed != key) SetTransparency(tag, placed.on, placed.colour);
    return SlotOutcome::Taken();
}

bool IconSlotSet::DerivePicture(int tag, Resolution made) {
    IconSlot* slot = MutableSlot(tag);
    if (!slot) return false;
    const Resolution from = made == Resolution::Low ? Resolution::High : Resolution::Low;
    const QImage& source = slot->picture(from);
    if (source.isNull()) return false;
    SetPicture(*slot, made,
               DerivedPicture(source, NominalSize(from),
                              made == Resolution::Low ? Density::Low : Density::High));
    return true;
}

int IconSlotSet::DeriveMissing(std::optional<Resolution> only) {
    int made = 0;
    for (IconSlot& slot : slots_) {
        for (const Resolution resolution : {Resolution::High, Resolution::Low}) {
            if (only && *only != resolution) continue;
            if (slot.picture(resolution).isNull() && DerivePicture(slot.tag, resolution)) ++made;
        }
    }
    return made;
}

void IconSlotSet::ClearPicture(int tag, Resolution resolution) {
    IconSlot* slot = MutableSlot(tag);
    if (slot && !slot->picture(resolution).isNull()) SetPicture(*slot, resolution, QImage());
}

SlotOutcome IconSlotSet::LoadSeries(int firstTag, Resolution resolution, const QStringList& paths) {
    if (!SlotByTag(firstTag)) return {};
    const int loading = std::min<int>(static_cast<int>(paths.size()), kSlotCount - firstTag);
    SlotOutcome outcome;
    for (int index = 0; index < loading; ++index) {
        outcome.Add(LoadPicture(firstTag + index, resolution, paths[index]));
    }
    outcome.done = outcome.errors.isEmpty();
    outcome.notice = FilesBeyondSlot15(static_cast<int>(paths.size()), firstTag);
    return outcome;
}

SlotOutcome IconSlotSet::LoadAll(Resolution resolution, const QStringList& paths) {
    const int loading = std::min<int>(static_cast<int>(paths.size()), kSlotCount);
    SlotOutcome outcome;
    for (int index = 0; index < loading; ++index) {
        outcome.Add(LoadPicture(index, resolution, paths[index]));
        if (!outcome.errors.isEmpty()) {
            outcome.errors.back() += "\n\n" + StoppedLoadingMessage(paths, index);
            return outcome;
        }
    }
    outcome.done = true;
    outcome.notice = FilesBeyondSlot15(static_cast<int>(paths.size()), 0);
    return outcome;
}

QString IconSlotSet::FilesBeyondSlot15(int chosenCount, int firstTag) {
    if (chosenCount <= kSlotCount - firstTag) return {};
    return TooManyFilesMessage(chosenCount, firstTag + 1);
}

void IconSlotSet::SetTransparency(int tag, bool on, TColor colour) {
    IconSlot* slot = MutableSlot(tag);
    if (!slot) return;
    const SlotKey key = KeySetTo(on, colour);
    slot->transparent = key.on;
    slot->transparentColour = key.colour;
    emit slotChanged(tag);
}

void IconSlotSet::SetTransparencyForAll(TColor colour) {
    const SlotKey key = KeyForAll(colour);
    for (int tag = 0; tag < kSlotCount; ++tag) SetTransparency(tag, key.on, key.colour);
}

void IconSlotSet::Restore(int tag, const IconSlot& contents) {
    IconSlot* slot = MutableSlot(tag);
    if (!slot) return;
    slot->highPicture = contents.highPicture;
    slot->lowPicture = contents.lowPicture;
    const SlotKey key = KeySetTo(contents.transparent, contents.transparentColour);
    slot->transparent = key.on;
    slot->transparentColour = key.colour;
    emit slotChanged(tag);
}

void IconSlotSet::TakePackSlot(int tag, const PackSlot& packSlot) {
    IconSlot contents;
    contents.highPicture = PackPicture(packSlot.high);
    contents.lowPicture = PackPicture(packSlot.low);
    contents.transparent = packSlot.transparent;
    contents.transparentColour = packSlot.transparentColour;
    Restore(tag, contents);
}

GenerationRequest IconSlotSet::MakeRequest(const QString& outputPath) {
    return RequestFrom(outputPath, highSources_, lowSources_);
}

GenerationRequest IconSlotSet::MakePreviewRequest() {
    return RequestFrom(QString(), previewHighSources_, previewLowSources_);
}

GenerationRequest IconSlotSet::RequestFrom(const QString& outputPath, const SourceArray& high,
                                           const SourceArray& low) const {
    GenerationRequest request;
    request.outputPath = outputPath.toStdString();
    request.typeCode = kind_.typeCode;
    request.width = kind_.width;
    request.height = kind_.height;
    for (std::size_t index = 0; index < slots_.size(); ++index) {
        request.highPictures[index] = high[index].get();
        request.lowPictures[index] = low[index].get();
        request.transparent[index] = slots_[index].transparent;
        request.transparentColour[index] = slots_[index].transparentColour;
    }
    return request;
}

QString StoppedLoadingMessage(const QStringList& paths, int failed) {
    std::vector<std::string> names;
    for (const QString& path : paths) names.push_back(QFileInfo(path).fileName().toStdString());
    return QString::fromStdString(text::StoppedLoading(names, failed));
}

QString TooManyFilesMessage(int chosenCount, int firstNumber) {
    return QString::fromStdString(text::TooManyFiles(chosenCount, firstNumber));
}

}  // namespace sigil
