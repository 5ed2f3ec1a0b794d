/*
 * Translates between Qt's images, strings and sizes and those of the document, and keeps in slots_
 * a QImage copy of each slot for the widgets to read. A change is handed to the document, whose
 * slot callback comes back to ShowChange; that refills the copy and emits slotChanged. So the
 * methods that change a slot leave slots_ alone. Pictures go in through DecodedOf or
 * PictureOfImage and come out through ImageOfPicture, while results pass through SlotOutcomeOf.
 */
#include "IconSlotSet.h"

#include <QFileInfo>
#include <cstring>

#include "Artwork.h"
#include "Editor_texts.h"
#include "File_path.h"
#include "Message_box.h"
#include "Pictures.h"

namespace sigil {

namespace {

// The document's decoders on the desktop: every format Qt reads, with the loader's checks.
DecodedFile DecodeWithQt(const std::string& path, PixelSize vectorSize) {
    return DecodedOf(
        LoadPictureFile(QString::fromStdString(path), QSize(vectorSize.width, vectorSize.height)));
}

std::vector<std::string> Utf8Paths(const QStringList& paths) {
    std::vector<std::string> utf8;
    utf8.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) utf8.push_back(path.toStdString());
    return utf8;
}

}  // namespace

QImage ImageOfPicture(const SharedPicture& picture) {
    if (!picture || picture->empty()) return {};
    QImage image(picture->width, picture->height,
                 HasAlpha(*picture) ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // QImage is null when its memory could not be had, so this must come before WritePixels
    // reaches for the pixels.
    if (image.isNull()) return image;
    const ConstPixelView from = picture->view();
    const PixelView to = WritePixels(image);
    // Row by row, since the two views may have different strides; only the width's pixels of each
    // row are copied.
    for (int y = 0; y < from.height; ++y) {
        std::memcpy(to.row(y), from.row(y), sizeof(Rgba) * static_cast<std::size_t>(from.width));
    }
    return image;
}

namespace {

Picture OwnedPictureOf(const QImage& image) {
    // Indexed, premultiplied and other formats become ARGB32, so that every pixel below is one
    // Rgba with straight alpha. An image already in one of the two formats is only shared here,
    // not copied.
    const QImage readable =
        image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
            ? image
            : image.convertToFormat(QImage::Format_ARGB32);
    Picture picture = BlankPicture({readable.width(), readable.height()});
    const ConstPixelView from = ReadPixels(readable);
    const PixelView to = picture.view();
    const bool opaqueFormat = readable.format() == QImage::Format_RGB32;
    for (int y = 0; y < from.height; ++y) {
        const Rgba* row = from.row(y);
        Rgba* out = to.row(y);
        for (int x = 0; x < from.width; ++x) {
            // RGB32 promises 0xFF in its alpha byte; it is made sure of here.
            out[x] = opaqueFormat ? (row[x] | 0xFF000000u) : row[x];
        }
    }
    return picture;
}

}  // namespace

// A null image gives a null handle, which ImageOfPicture turns back into a null image, so an empty
// slot survives the trip both ways.
SharedPicture PictureOfImage(const QImage& image) {
    if (image.isNull()) return nullptr;
    return std::make_shared<const Picture>(OwnedPictureOf(image));
}

// A null image counts as a failure and carries the loader's error. Otherwise the result either
// owns converted pixels or is a view of the loader's own.
DecodedFile DecodedOf(const LoadedPicture& loaded) {
    if (loaded.image.isNull()) return DecodedFile::Failed(loaded.error.toStdString());
    // The loader gives RGB32 or ARGB32, which the pixel rules read where they lie.
    const QImage& image = loaded.image;
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32) {
        return DecodedFile::Of(OwnedPictureOf(image), loaded.hasAlpha);
    }
    // This QImage shares the loaded pixels and holds a reference to them. The view points into
    // that memory, so the owner has to travel with it; moving the shared_ptr leaves the pixels
    // where they are.
    auto owner = std::make_shared<const QImage>(image);
    const ConstPixelView pixels = ReadPixels(*owner);
    return {pixels, std::move(owner), loaded.hasAlpha, {}};
}

SlotOutcome SlotOutcomeOf(const LoadOutcome& outcome) {
    SlotOutcome shown;
    shown.done = outcome.done();
    shown.loaded = outcome.loaded;
    for (const std::string& error : ErrorTexts(outcome)) {
        shown.errors << QString::fromStdString(error);
    }
    shown.notice = QString::fromStdString(NoticeText(outcome));
    return shown;
}

IconSlotSet::IconSlotSet(const PackKind& kind, QObject* parent)
    : QObject(parent), document_(kind, &DecodeWithQt) {
    // Number and tag are fixed here for the life of the set: index 0 gets number 1 and tag 0.
    // ShowChange replaces only the pictures, flag and colour.
    for (int index = 0; index < kSlotCount; ++index) {
        IconSlot& slot = slots_[static_cast<std::size_t>(index)];
        slot.number = index + 1;
        slot.tag = index;
    }
    document_.OnSlotChanged([this](int tag) { ShowChange(tag); });
}

IconSlotSet::~IconSlotSet() = default;

// Copies the document's slot into slots_. The signal comes last, so that a receiver which reads
// the slot finds all four values already new.
void IconSlotSet::ShowChange(int tag) {
    const DocumentSlot* held = document_.SlotByTag(tag);
    if (!held) return;
    IconSlot& slot = slots_[static_cast<std::size_t>(tag)];
    slot.highPicture = ImageOfPicture(held->high);
    slot.lowPicture = ImageOfPicture(held->low);
    slot.transparent = held->key.on;
    slot.transparentColour = held->key.colour;
    emit slotChanged(tag);
}

// Also the range check for the methods below that take a tag and give a SlotOutcome.
const IconSlot* IconSlotSet::SlotByTag(int tag) const {
    if (tag < 0 || tag >= kSlotCount) return nullptr;
    return &slots_[static_cast<std::size_t>(tag)];
}

QSize IconSlotSet::NominalSize(Resolution resolution) const {
    const PixelSize size = document_.NominalSize(DensityOf(resolution));
    return {size.width, size.height};
}

SlotOutcome IconSlotSet::LoadPicture(int tag, Resolution resolution, const QString& path) {
    // An unknown tag gives a default outcome: not done, nothing loaded and no error text to show.
    if (!SlotByTag(tag)) return {};
    return SlotOutcomeOf(document_.LoadPicture(tag, DensityOf(resolution), path.toStdString()));
}

PackOpened IconSlotSet::OpenPack(const PackContents& pack) { return document_.OpenPack(pack); }

// The image takes the same way through DecodedOf as a file's picture, so the document treats both
// alike from there on.
SlotOutcome IconSlotSet::TakePicture(int tag, Resolution resolution, const QImage& image,
                                     const QString& name) {
    if (!SlotByTag(tag)) return {};
    return SlotOutcomeOf(
        document_.Paste(tag, DensityOf(resolution), DecodedOf(PictureFromImage(image, name))));
}

namespace {

// Without a picture only the error goes back; with one the error is empty.
PreparedPicture PreparedOf(const ReadyPicture& ready) {
    if (!ready.picture) return {QImage(), false, QString::fromStdString(ready.error)};
    return {ImageOfPicture(ready.picture), ready.seeThrough, QString()};
}

}  // namespace

PreparedPicture IconSlotSet::PreparePicture(Resolution resolution, const QString& path) const {
    return PreparedOf(document_.Prepare(DensityOf(resolution), path.toStdString()));
}

PreparedPicture IconSlotSet::PreparePicture(Resolution resolution, PictureFile& file) const {
    // The open file goes to the loader directly, with the nominal size as the size for vector
    // drawings, instead of through the document's path-based decoder.
    const DecodedFile decoded = DecodedOf(LoadPictureFile(file, NominalSize(resolution)));
    return PreparedOf(document_.Prepare(DensityOf(resolution), decoded));
}

SlotOutcome IconSlotSet::PlacePicture(int tag, Resolution resolution, PreparedPicture prepared) {
    if (!SlotByTag(tag)) return {};
    // A null image becomes a null picture here and its error goes along, so a failed preparation
    // reaches the document as a failure.
    ReadyPicture ready{PictureOfImage(prepared.picture), prepared.seeThrough,
                       prepared.error.toStdString()};
    return SlotOutcomeOf(document_.Place(tag, DensityOf(resolution), std::move(ready)));
}

bool IconSlotSet::DerivePicture(int tag, Resolution made) {
    return document_.Derive(tag, DensityOf(made));
}

int IconSlotSet::DeriveMissing(std::optional<Resolution> only) {
    // No resolution given means both densities, which the document is told by nullopt.
    return document_.DeriveMissing(only ? std::optional(DensityOf(*only)) : std::nullopt);
}

void IconSlotSet::ClearPicture(int tag, Resolution resolution) {
    document_.Clear(tag, DensityOf(resolution));
}

SlotOutcome IconSlotSet::LoadSeries(int firstTag, Resolution resolution, const QStringList& paths) {
    if (!SlotByTag(firstTag)) return {};
    return SlotOutcomeOf(document_.LoadSeries(firstTag, DensityOf(resolution), Utf8Paths(paths)));
}

SlotOutcome IconSlotSet::LoadAll(Resolution resolution, const QStringList& paths) {
    return SlotOutcomeOf(document_.LoadAll(DensityOf(resolution), Utf8Paths(paths)));
}

void IconSlotSet::SetTransparency(int tag, bool on, TColor colour) {
    document_.SetTransparency(tag, on, colour);
}

void IconSlotSet::SetTransparencyForAll(TColor colour) { document_.SetTransparencyForAll(colour); }

// Both images are copied into pictures of the document's own, so the caller's IconSlot need not
// outlive the call.
void IconSlotSet::Restore(int tag, const IconSlot& contents) {
    document_.Restore(tag, {PictureOfImage(contents.highPicture),
                            PictureOfImage(contents.lowPicture),
                            {contents.transparent, contents.transparentColour}});
}

void IconSlotSet::TakePackSlot(int tag, const PackSlot& packSlot) {
    document_.TakePackSlot(tag, packSlot);
}

// Asks first, then takes the snapshot, then writes. The files service is not touched until the
// document has given a request.
GenerationResult IconSlotSet::Generate(const QString& outputPath, PackOutputService& files) {
    const std::string path = outputPath.toStdString();
    std::vector<Answer> answers;
    for (const Question question : document_.QuestionsBeforeGenerating()) {
        // Any reply but IDCANCEL counts as consent.
        const bool goOn =
            ShowMessageBox(std::string(QuestionText(question)), std::string(QuestionCaption()),
                           MB_ICONQUESTION | MB_OKCANCEL) != IDCANCEL;
        // The Cancel is recorded too, before the loop ends: OK to the first question and Cancel to
        // the second give GoOn, Cancel. The document judges by this list whether there is a
        // request.
        answers.push_back(goOn ? Answer::GoOn : Answer::Cancel);
        if (!goOn) break;
    }
    const std::optional<GenerationRequest> request = document_.Generate(answers, path);
    if (!request) return {GenerationOutcome::Cancelled, PackFilePath(path), {}};
    // Not a step of the history: the slots as they are now go into a pack.
    return GenerateIconPack(*request, files);
}

// Asks no questions, unlike Generate; a caller that needs the answers has to get them itself.
GenerationRequest IconSlotSet::MakeRequest(const QString& outputPath) {
    return document_.Snapshot(outputPath.toStdString());
}

GenerationRequest IconSlotSet::MakePreviewRequest() { return document_.PreviewRequest(); }

QString StoppedLoadingMessage(const QStringList& paths, int failed) {
    std::vector<std::string> names;
    // Folders are left out, so /a/b.png is named as b.png. The order is kept because failed is an
    // index into this list.
    for (const QString& path : paths) names.push_back(QFileInfo(path).fileName().toStdString());
    return QString::fromStdString(text::StoppedLoading(names, failed));
}

QString TooManyFilesMessage(int chosenCount, int firstNumber) {
    return QString::fromStdString(text::TooManyFiles(chosenCount, firstNumber));
}

}  // namespace sigil
