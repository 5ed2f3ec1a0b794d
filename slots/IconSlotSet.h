// The fifteen icon slots of one pack kind as Qt sees them: a view of the document (Document.h),
// which keeps the slots, their rules and their history. Slots are handed out read-only, as
// QImages; every change goes through the set, which announces the slots that changed.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "Colour.h"
#include "Document.h"
#include "Generation_request.h"
#include "Generator.h"
#include "Pack_kinds.h"
#include "Pdb_reader.h"
#include "Pictures.h"
#include "SlotOutcome.h"

namespace sigil {

struct PictureFile;

enum class Resolution { High, Low };

struct IconSlot {
    int number = 0;      // 1 to 15, the caption of the slot's box
    int tag = 0;         // number - 1, carried by every control of the slot
    QImage highPicture;  // null while the slot has no picture
    QImage lowPicture;
    bool transparent = false;
    TColor transparentColour = kWhite;  // white whenever transparent is off

    const QImage& picture(Resolution resolution) const {
        return resolution == Resolution::High ? highPicture : lowPicture;
    }
    // The same pictures, flag and colour.
    bool SameContents(const IconSlot& other) const {
        return highPicture == other.highPicture && lowPicture == other.lowPicture &&
               transparent == other.transparent && transparentColour == other.transparentColour;
    }
};

// A picture read and made ready for a slot: fitted or cropped to its size.
struct PreparedPicture {
    QImage picture;           // null when it could not be read
    bool seeThrough = false;  // alpha, some of it below the threshold
    QString error;            // why not, naming the file
};

class IconSlotSet final : public QObject {
    Q_OBJECT

public:
    explicit IconSlotSet(const PackKind& kind, QObject* parent = nullptr);
    ~IconSlotSet() override;

    // The size of a slot's pictures in a pack.
    QSize NominalSize(Resolution resolution) const;
    const IconSlot& slotAt(int index) const { return slots_[static_cast<std::size_t>(index)]; }

    // nullptr for a tag outside 0..14.
    const IconSlot* SlotByTag(int tag) const;

    // Replaces the picture of the slot with this tag by the file's, of any picture format; on
    // failure the outcome says why and the previous picture is kept. A picture with alpha,
    // some of it below the threshold, switches a slot without transparency to a key colour
    // that its pictures do not use.
    SlotOutcome LoadPicture(int tag, Resolution resolution, const QString& path);
    // Every slot from a pack that opens into this kind, as one step that is also the clean
    // state.
    PackOpened OpenPack(const PackContents& pack);
    // LoadPicture in two halves: reading the file and making it ready for a slot, which only
    // reads the set's kind and fit and so may run on any thread, and placing it in the slot.
    PreparedPicture PreparePicture(Resolution resolution, const QString& path) const;
    // The same from a file opened already, which is read from where it stands.
    PreparedPicture PreparePicture(Resolution resolution, PictureFile& file) const;
    SlotOutcome PlacePicture(int tag, Resolution resolution, PreparedPicture prepared);

    // Path k goes into slot k + 1. Stops at the first file that fails. Of more than fifteen
    // paths the first fifteen are loaded and the outcome's notice tells of the rest.
    SlotOutcome LoadAll(Resolution resolution, const QStringList& paths);

    // Replaces the slot's picture by one from elsewhere (the clipboard, say), which messages call
    // name; of a picture that cannot be taken the outcome says why, and the previous one is kept.
    SlotOutcome TakePicture(int tag, Resolution resolution, const QImage& image,
                            const QString& name);
    // Makes the picture empty again, as it was before anything was loaded.
    void ClearPicture(int tag, Resolution resolution);

    // Makes one density's picture from the other's, placed in its slot as the encoder places
    // it: low from high by 2 : 1 averaging, high from low by doubling. False when there is
    // nothing to make it from.
    bool DerivePicture(int tag, Resolution made);
    // Makes every missing picture (of one density only, if given) that its partner can make.
    // Gives how many were made.
    int DeriveMissing(std::optional<Resolution> only = std::nullopt);

    // Pictures loaded from now on that are not of the slot's size are scaled to fit it, their
    // shape kept, instead of being cropped or padded.
    void SetFitPictures(bool fit) { document_.SetFit(fit); }
    // What pixels with alpha are composited over; white unless told.
    void SetMatte(TColor matte) { document_.SetMatte(matte); }
    TColor matte() const { return document_.matte(); }

    // Path k goes into the slot firstTag + k, up to slot 15; the outcome's notice tells of paths
    // beyond it. A file that fails is in the outcome's errors and the rest still load.
    SlotOutcome LoadSeries(int firstTag, Resolution resolution, const QStringList& paths);

    // Off always means white.
    void SetTransparency(int tag, bool on, TColor colour = kWhite);
    void SetTransparencyForAll(TColor colour);
    // Where a choice of a transparent colour starts: the colour chosen last.
    TColor ColourToOffer() const { return document_.ColourToOffer(); }

    // Puts back the pictures, flag and colour of a slot as slotAt gave them before, as no step
    // of the history.
    void Restore(int tag, const IconSlot& contents);

    // Fills the slot with what a pack's slot holds, exactly as it would encode it again.
    void TakePackSlot(int tag, const PackSlot& packSlot);

    // A whole generation: the document's questions asked in turn through ShowMessageBox, the
    // first Cancel ending it, then the snapshot written into files as GenerateIconPack writes
    // it.
    GenerationResult Generate(const QString& outputPath, PackOutputService& files);

    // The snapshot for a generation. Its picture handles stay valid while this set lives; an
    // empty slot read through them receives a white picture of its nominal size.
    GenerationRequest MakeRequest(const QString& outputPath);
    // The same for a look at the pack before it is made: empty slots read as white and stay
    // empty.
    GenerationRequest MakePreviewRequest();

    // The document this set is a view of: its history and its questions.
    Document& document() { return document_; }
    const Document& document() const { return document_; }

signals:
    // A picture, flag or colour of the slot changed.
    void slotChanged(int tag);

private:
    void ShowChange(int tag);

    Document document_;
    std::array<IconSlot, kSlotCount> slots_;
};

// The density of the document's pictures.
constexpr Density DensityOf(Resolution resolution) {
    return resolution == Resolution::High ? Density::High : Density::Low;
}

// A slot's picture as a QImage: RGB32 when it is opaque, else ARGB32; null for none.
QImage ImageOfPicture(const SharedPicture& picture);
// A picture as the document holds it: straight alpha, null for a null image.
SharedPicture PictureOfImage(const QImage& image);
// What a loaded picture comes to for the document.
DecodedFile DecodedOf(const LoadedPicture& loaded);
// The document's account of a change, in the words the user is shown.
SlotOutcome SlotOutcomeOf(const LoadOutcome& outcome);

// What follows the reason when Load all stopped at the file paths[failed]: which files went
// into slots and which did not.
QString StoppedLoadingMessage(const QStringList& paths, int failed);

// What the user is told when more files were chosen than the slots from firstNumber to 15
// can take.
QString TooManyFilesMessage(int chosenCount, int firstNumber = 1);

}  // namespace sigil
