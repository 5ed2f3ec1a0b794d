// The core's JavaScript interface: packs encoded from RGBA pictures and read back, and the
// pixel and slot rules a page applies to its pictures. Everything a page passes in is checked
// here, since it may come from any file; what cannot be taken gives null.
//
// A picture is {width, height, data}, data a Uint8ClampedArray or Uint8Array of exactly
// width * height * 4 bytes R, G, B, A with straight alpha (an ImageData has that form); pictures
// given back carry a Uint8ClampedArray.
// Colours are "#rrggbb"; a slot's key is {transparent, colour}.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <span>
#include <string>

#include "Bmpresource.h"
#include "ByteOrder.h"
#include "Db_name.h"
#include "File_path.h"
#include "Flattening.h"
#include "Generator.h"
#include "Messages.h"
#include "Pdb_header.h"
#include "Pdb_reader.h"
#include "PictureChecks.h"
#include "PictureTexts.h"
#include "Pixel_source.h"
#include "PngFile.h"
#include "Resampling.h"
#include "SlotPictures.h"
#include "SvgReferences.h"

namespace sigil {

namespace {

using emscripten::val;

val Null() { return val::null(); }

std::optional<PackKind> KindNamed(const std::string& name) { return PackKindByName(name); }

std::optional<Density> DensityNamed(const std::string& name) {
    if (name == "high") return Density::High;
    if (name == "low") return Density::Low;
    return std::nullopt;
}

PixelSize SlotSize(const PackKind& kind, Density density) {
    return density == Density::High ? PixelSize{kind.width, kind.height}
                                    : PixelSize{kind.lowWidth(), kind.lowHeight()};
}

// A primitive's fields read as undefined (a string's length aside), which every reader here
// refuses; only null and undefined have no fields to read.
bool HasFields(const val& value) { return !value.isNull() && !value.isUndefined(); }

// Field names and constructors as JavaScript values made once: a name given as a C string is
// read out of the module's memory into a new string at every use.
struct Names {
    val width{"width"}, height{"height"}, data{"data"}, length{"length"};
    val transparent{"transparent"}, colour{"colour"}, high{"high"}, low{"low"};
    val uint8Array = val::global("Uint8Array");
    val uint8ClampedArray = val::global("Uint8ClampedArray");
};
const Names& Js() {
    static const Names names;
    return names;
}

std::optional<int> Side(const val& value) {
    if (!value.isNumber()) return std::nullopt;
    const double side = value.as<double>();
    if (!(side >= 1 && side <= kMaxPictureSide) || side != static_cast<int>(side)) {
        return std::nullopt;
    }
    return static_cast<int>(side);
}

// data when it is a Uint8Array or a Uint8ClampedArray of exactly that many bytes.
std::optional<val> ByteArrayOf(const val& data, std::size_t length) {
    if (!HasFields(data) ||
        !(data.instanceof (Js().uint8ClampedArray) || data.instanceof (Js().uint8Array))) {
        return std::nullopt;
    }
    const val have = data[Js().length];
    if (!have.isNumber() || have.as<double>() != static_cast<double>(length)) return std::nullopt;
    return data;
}

// Copies a checked byte array of out's size into out, at once.
void CopyInto(const val& bytes, std::span<std::uint8_t> out) {
    val(emscripten::typed_memory_view(out.size(), out.data())).call<void>("set", bytes);
}

// R, G, B, A bytes read as a word of little-endian memory are 0xAABBGGRR; a pixel is 0xAARRGGBB.
// Changing red and blue over turns either into the other.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint32_t RedAndBlueSwapped(std::uint32_t word) {
    return (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
}

// A page's picture as its bytes lie in the module's memory, a word 0xAABBGGRR a pixel; empty
// (0 x 0) for no picture.
struct PageWords {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> words;

    bool empty() const { return words.empty(); }
};

// A picture from JavaScript; null and undefined are the empty picture, anything malformed is
// nothing.
std::optional<PageWords> PageWordsFrom(const val& object) {
    if (!HasFields(object)) return PageWords{};
    const std::optional<int> width = Side(object[Js().width]), height = Side(object[Js().height]);
    if (!width || !height) return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height);
    const std::optional<val> data = ByteArrayOf(object[Js().data], count * 4);
    if (!data) return std::nullopt;
    PageWords picture{*width, *height, std::vector<std::uint32_t>(count)};
    CopyInto(*data, {reinterpret_cast<std::uint8_t*>(picture.words.data()), count * 4});
    return picture;
}

Picture PictureOf(PageWords page) {
    std::transform(page.words.begin(), page.words.end(), page.words.begin(), RedAndBlueSwapped);
    return {page.width, page.height, std::move(page.words)};
}

std::optional<Picture> PictureFrom(const val& object) {
    std::optional<PageWords> page = PageWordsFrom(object);
    if (!page) return std::nullopt;
    return PictureOf(std::move(*page));
}

// A copy: a view into the module's memory would go stale when the memory grows.
val Bytes(std::span<const std::uint8_t> bytes) {
    return val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<val>("slice");
}

val PictureTo(const Picture& picture) {
    if (picture.empty()) return Null();
    std::vector<std::uint32_t> words(picture.pixels.size());
    std::transform(picture.pixels.begin(), picture.pixels.end(), words.begin(), RedAndBlueSwapped);
    const val copy = Bytes({reinterpret_cast<const std::uint8_t*>(words.data()), words.size() * 4});
    val object = val::object();
    object.set(Js().width, picture.width);
    object.set(Js().height, picture.height);
    object.set(Js().data, Js().uint8ClampedArray.new_(copy[val("buffer")]));
    return object;
}

// "#rrggbb" as 0x00BBGGRR.
std::optional<TColor> ColourFrom(const val& value) {
    if (!value.isString()) return std::nullopt;
    const std::string text = value.as<std::string>();
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    int channels[3];
    for (int channel = 0; channel < 3; ++channel) {
        const int high = HexDigitValue(text[1 + 2 * channel]),
                  low = HexDigitValue(text[2 + 2 * channel]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[channel] = high * 16 + low;
    }
    return ColourOf(MakeRgba(channels[0], channels[1], channels[2]));
}

std::string ColourText(TColor colour) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    for (const int channel :
         {RedOf(RgbaOf(colour)), GreenOf(RgbaOf(colour)), BlueOf(RgbaOf(colour))}) {
        text += kDigits[channel >> 4];
        text += kDigits[channel & 0xF];
    }
    return text;
}

// Both fields are needed: a key that is on names its colour; off is white whatever it names.
std::optional<SlotKey> KeyFrom(const val& object) {
    if (!HasFields(object)) return std::nullopt;
    const val on = object[Js().transparent];
    if (!on.isTrue() && !on.isFalse()) return std::nullopt;
    const std::optional<TColor> colour = ColourFrom(object[Js().colour]);
    if (!colour) return std::nullopt;
    return KeySetTo(on.isTrue(), *colour);
}

// keyFromAlpha: a picture's see-through pixels brought the key, not the user; a key the user
// sets clears it, and a key kept keeps it.
val KeyTo(const SlotKey& key, bool fromAlpha = false) {
    val object = val::object();
    object.set("transparent", key.on);
    object.set("colour", ColourText(key.colour));
    object.set("keyFromAlpha", key.on && fromAlpha);
    return object;
}

bool KeyFromAlphaOf(const val& object) {
    return HasFields(object) && object["keyFromAlpha"].isTrue();
}

val Kinds() {
    val kinds = val::array();
    for (const PackKind& kind : kPackKinds) {
        val object = val::object();
        object.set("name", std::string(kind.name));
        object.set("description", std::string(kind.description));
        object.set("width", kind.width);
        object.set("height", kind.height);
        object.set("lowWidth", kind.lowWidth());
        object.set("lowHeight", kind.lowHeight());
        object.set("typeCode", std::string(kind.typeCode.begin(), kind.typeCode.end()));
        kinds.call<void>("push", object);
    }
    return kinds;
}

// prepare(picture, kind, density, fit): {picture, seeThrough} as the slot keeps it.
val Prepare(const val& decoded, const std::string& kindName, const std::string& densityName,
            bool fit) {
    const std::optional<PackKind> kind = KindNamed(kindName);
    const std::optional<Density> density = DensityNamed(densityName);
    const std::optional<Picture> picture = PictureFrom(decoded);
    if (!kind || !density || !picture || picture->empty()) return Null();
    const SlotPicture prepared = PreparedForSlot(*picture, SlotSize(*kind, *density), fit);
    val object = val::object();
    object.set("picture", PictureTo(prepared.picture));
    object.set("seeThrough", prepared.seeThrough);
    return object;
}

// derive(from, kind, made): the made density's picture from the other one's.
val Derive(const val& from, const std::string& kindName, const std::string& madeName) {
    const std::optional<PackKind> kind = KindNamed(kindName);
    const std::optional<Density> made = DensityNamed(madeName);
    const std::optional<Picture> picture = PictureFrom(from);
    if (!kind || !made || !picture || picture->empty()) return Null();
    const Density other = *made == Density::Low ? Density::High : Density::Low;
    return PictureTo(DerivedPicture(*picture, SlotSize(*kind, other), *made));
}

// keyAfterPlacing(seeThrough, key, high, low, matte): the slot's key with both its pictures in.
val KeyAfterPlacingJs(bool seeThrough, const val& key, const val& high, const val& low,
                      const val& matte) {
    const std::optional<SlotKey> slot = KeyFrom(key);
    const std::optional<Picture> highPicture = PictureFrom(high), lowPicture = PictureFrom(low);
    const std::optional<TColor> matteColour = ColourFrom(matte);
    if (!slot || !highPicture || !lowPicture || !matteColour) return Null();
    return KeyTo(KeyAfterPlacing(seeThrough, *slot, *highPicture, *lowPicture, *matteColour),
                 PictureBringsKey(seeThrough, *slot) || KeyFromAlphaOf(key));
}

// A page's slot with its pictures as they came.
struct PageSlot {
    PageWords high;
    PageWords low;
    SlotKey key;
};

std::optional<PageSlot> PageSlotFrom(const val& slot) {
    const std::optional<SlotKey> key = KeyFrom(slot);
    if (!key) return std::nullopt;
    std::optional<PageWords> high = PageWordsFrom(slot[Js().high]);
    if (!high) return std::nullopt;
    std::optional<PageWords> low = PageWordsFrom(slot[Js().low]);
    if (!low) return std::nullopt;
    return PageSlot{std::move(*high), std::move(*low), *key};
}

std::optional<SlotContents> SlotFieldsFrom(const val& slot) {
    std::optional<PageSlot> page = PageSlotFrom(slot);
    if (!page) return std::nullopt;
    return SlotContents{PictureOf(std::move(page->high)), PictureOf(std::move(page->low)),
                        page->key};
}

val SlotFieldsTo(const SlotContents& slot, bool keyFromAlpha) {
    val object = KeyTo(slot.key, keyFromAlpha);
    object.set("high", PictureTo(slot.high));
    object.set("low", PictureTo(slot.low));
    return object;
}

// placePicture(slot, kind, density, decoded, fit, matte): the slot with the picture in it, as
// loading a file puts it there: prepared for the slot, and a key brought by its alpha.
val PlacePicture(const val& slot, const std::string& kindName, const std::string& densityName,
                 const val& decoded, bool fit, const val& matte) {
    std::optional<SlotContents> contents = SlotFieldsFrom(slot);
    const std::optional<PackKind> kind = KindNamed(kindName);
    const std::optional<Density> density = DensityNamed(densityName);
    const std::optional<Picture> picture = PictureFrom(decoded);
    const std::optional<TColor> matteColour = ColourFrom(matte);
    if (!contents || !kind || !density || !picture || picture->empty() || !matteColour) {
        return Null();
    }
    SlotPicture prepared = PreparedForSlot(*picture, SlotSize(*kind, *density), fit);
    (*density == Density::High ? contents->high : contents->low) = std::move(prepared.picture);
    const bool brought = PictureBringsKey(prepared.seeThrough, contents->key);
    contents->key = KeyAfterPlacing(prepared.seeThrough, contents->key, contents->high,
                                    contents->low, *matteColour);
    return SlotFieldsTo(*contents, brought || KeyFromAlphaOf(slot));
}

// deriveMissing(slot, kind, density): the slot with that density's picture made from the
// other's when it has none and the other is there; else the slot as it is.
val DeriveMissing(const val& slot, const std::string& kindName, const std::string& madeName) {
    std::optional<SlotContents> contents = SlotFieldsFrom(slot);
    const std::optional<PackKind> kind = KindNamed(kindName);
    const std::optional<Density> made = DensityNamed(madeName);
    if (!contents || !kind || !made) return Null();
    const bool low = *made == Density::Low;
    Picture& target = low ? contents->low : contents->high;
    const Picture& source = low ? contents->high : contents->low;
    if (target.empty() && !source.empty()) {
        target = DerivedPicture(source, SlotSize(*kind, low ? Density::High : Density::Low), *made);
    }
    return SlotFieldsTo(*contents, KeyFromAlphaOf(slot));
}

val KeySetToJs(bool on, const val& colour) {
    const std::optional<TColor> value = ColourFrom(colour);
    return value ? KeyTo(KeySetTo(on, *value)) : Null();
}

val KeyForAllJs(const val& colour) {
    const std::optional<TColor> value = ColourFrom(colour);
    return value ? KeyTo(KeyForAll(*value)) : Null();
}

// hasAlpha(picture): the picture is flattened when encoded. anyAlphaBelow(picture, alpha).
val AnyAlphaBelowJs(const val& picture, int alpha) {
    const std::optional<Picture> read = PictureFrom(picture);
    return read ? val(AnyAlphaBelow(read->view(), alpha)) : Null();
}
val HasAlphaJs(const val& picture) { return AnyAlphaBelowJs(picture, 255); }

// flatten(picture, key, matte): the picture as the encoder reads it, opaque.
val FlattenJs(const val& picture, const val& key, const val& matte) {
    const std::optional<Picture> read = PictureFrom(picture);
    const std::optional<SlotKey> slot = KeyFrom(key);
    const std::optional<TColor> matteColour = ColourFrom(matte);
    if (!read || read->empty() || !slot || !matteColour) return Null();
    const std::vector<TColor> colours = EncodedColours(*read, *slot, *matteColour);
    Picture flat{read->width, read->height, std::vector<Rgba>(colours.size())};
    std::transform(colours.begin(), colours.end(), flat.pixels.begin(),
                   [](TColor colour) { return RgbaOf(colour); });
    return PictureTo(flat);
}

// showOnBox(picture, matte): the picture as a slot's box shows it.
val ShowOnBoxJs(const val& picture, const val& matte) {
    const std::optional<Picture> read = PictureFrom(picture);
    const std::optional<TColor> matteColour = ColourFrom(matte);
    if (!read || read->empty() || !matteColour) return Null();
    if (!HasAlpha(*read)) return PictureTo(*read);
    Picture shown = BlankPicture(read->size());
    ShowOnBox(read->view(), shown.view(), *matteColour);
    return PictureTo(shown);
}

// whitePicture(kind, density): what an empty slot holds once a pack has been generated from it.
val WhitePicture(const std::string& kindName, const std::string& densityName) {
    const std::optional<PackKind> kind = KindNamed(kindName);
    const std::optional<Density> density = DensityNamed(densityName);
    if (!kind || !density) return Null();
    const PixelSize size = SlotSize(*kind, *density);
    return PictureTo(
        {size.width, size.height,
         std::vector<Rgba>(static_cast<std::size_t>(size.width) * size.height, RgbaOf(kWhite))});
}

// fitSize(width, height, slotWidth, slotHeight): {width, height}.
val FitSizeJs(int width, int height, int slotWidth, int slotHeight) {
    if (width < 1 || height < 1 || slotWidth < 1 || slotHeight < 1) return Null();
    const PixelSize size = FitSize({width, height}, {slotWidth, slotHeight});
    val object = val::object();
    object.set("width", size.width);
    object.set("height", size.height);
    return object;
}

using PageSlots = std::array<PageSlot, kSlotCount>;

// The fifteen slots of a page: {high, low, transparent, colour} each.
std::optional<PageSlots> SlotsFrom(const val& slots) {
    if (!val::global("Array").call<bool>("isArray", slots) ||
        slots[Js().length].as<int>() != kSlotCount) {
        return std::nullopt;
    }
    PageSlots contents;
    for (int index = 0; index < kSlotCount; ++index) {
        std::optional<PageSlot> slot = PageSlotFrom(slots[index]);
        if (!slot) return std::nullopt;
        contents[static_cast<std::size_t>(index)] = std::move(*slot);
    }
    return contents;
}

// A slot picture as the encoder reads it. An opaque picture's words are its colours already
// (0x00BBGGRR, the alpha above them ignored by the encoder), so only a picture with alpha is
// made into colours, flattened as EncodedColours does; a slot without one is white of its
// nominal size.
class PageSource final : public PixelSource {
public:
    PageSource(PageWords picture, const SlotKey& key, TColor matte, PixelSize nominal)
        : defined_(!picture.empty()),
          size_(defined_ ? PixelSize{picture.width, picture.height} : nominal) {
        const auto opaque = [](const std::vector<std::uint32_t>& words) {
            const std::uint32_t all =
                std::accumulate(words.begin(), words.end(), ~0u, std::bit_and<std::uint32_t>());
            return (all >> 24) == 0xFF;
        };
        if (!defined_) {
            colours_.assign(static_cast<std::size_t>(nominal.width) * nominal.height, kWhite);
        } else if (opaque(picture.words)) {
            colours_ = std::move(picture.words);
        } else {
            colours_ = EncodedColours(PictureOf(std::move(picture)), key, matte);
        }
    }

    bool IsDefined() const override { return defined_; }
    Extent Size() override { return {size_.width, size_.height}; }
    TColor PixelAt(std::int32_t x, std::int32_t y) override {
        if (x < 0 || y < 0 || x >= size_.width || y >= size_.height) return kNoPixel;
        return colours_[static_cast<std::size_t>(y) * size_.width + x] & 0xFFFFFFu;
    }
    std::optional<PixelRows> Rows() override {
        return PixelRows{colours_.data(), static_cast<std::size_t>(size_.width),
                         PixelRows::Order::TColor};
    }

private:
    bool defined_;
    PixelSize size_;
    std::vector<std::uint32_t> colours_;
};

// The pack of a page's slots, as a generation on the desktop writes it for the same slots.
std::optional<std::vector<std::uint8_t>> EncodePageSlots(const PackKind& kind, PageSlots slots,
                                                         TColor matte, std::string_view outputPath,
                                                         std::uint32_t creationDate) {
    std::array<std::optional<PageSource>, kSlotCount> high, low;
    GenerationRequest request;
    request.outputPath = std::string(outputPath);
    request.typeCode = kind.typeCode;
    request.width = kind.width;
    request.height = kind.height;
    for (std::size_t index = 0; index < kSlotCount; ++index) {
        PageSlot& slot = slots[index];
        high[index].emplace(std::move(slot.high), slot.key, matte,
                            PixelSize{kind.width, kind.height});
        low[index].emplace(std::move(slot.low), slot.key, matte,
                           PixelSize{kind.lowWidth(), kind.lowHeight()});
        request.highPictures[index] = &*high[index];
        request.lowPictures[index] = &*low[index];
        request.transparent[index] = slot.key.on;
        request.transparentColour[index] = slot.key.colour;
    }
    return EncodeIconPack(request, PackDatabaseName(outputPath), creationDate);
}

// encodePack({kind, name, matte, date, slots}): the pack's bytes; date in seconds since
// 1970-01-01 00:00 UTC, as the desktop's clock gives it.
val EncodePack(const val& options) {
    if (!HasFields(options)) return Null();
    const val kindName = options["kind"], name = options["name"], date = options["date"];
    if (!kindName.isString() || !name.isString() || !date.isNumber()) {
        return Null();
    }
    const std::optional<PackKind> kind = KindNamed(kindName.as<std::string>());
    const std::optional<TColor> matte =
        options["matte"].isUndefined() ? std::optional(kWhite) : ColourFrom(options["matte"]);
    std::optional<PageSlots> slots = SlotsFrom(options["slots"]);
    if (!kind || !matte || !slots) return Null();
    // Modulo 2^32, as the header's field and the desktop's clock keep it.
    const auto seconds = static_cast<std::int64_t>(date.as<double>());
    const std::uint32_t creationDate = PalmTimeOf(seconds);
    const std::optional<std::vector<std::uint8_t>> pack =
        EncodePageSlots(*kind, std::move(*slots), *matte, name.as<std::string>(), creationDate);
    return pack ? Bytes(*pack) : Null();
}

// missingPictureQuestions(slots): the questions a generation asks first, in order.
val MissingPictureQuestions(const val& slots) {
    const std::optional<PageSlots> contents = SlotsFrom(slots);
    if (!contents) return Null();
    const auto anyMissing = [&](bool high) {
        return std::any_of(contents->begin(), contents->end(), [&](const PageSlot& slot) {
            return (high ? slot.high : slot.low).empty();
        });
    };
    val questions = val::array();
    if (anyMissing(true)) questions.call<void>("push", std::string(text::kHighMissing));
    if (anyMissing(false)) questions.call<void>("push", std::string(text::kLowMissing));
    return questions;
}

// The name the page shows and downloads the pack under, which no browser cleans further.
std::string PackFileName(const std::string& name) {
    return PackFilePath(WithoutInvisibleControls(name));
}
std::string DatabaseName(const std::string& name) {
    return Windows1252ToUtf8(PackDatabaseName(name));
}

val ProblemsTo(const std::vector<PackProblem>& problems) {
    val list = val::array();
    for (const PackProblem& problem : problems) {
        val object = val::object();
        object.set("offset", static_cast<double>(problem.offset));
        object.set("text", problem.text);
        list.call<void>("push", object);
    }
    return list;
}

val SlotTo(const PackSlot& slot) {
    val object = val::object();
    object.set("number", slot.number);
    object.set("transparent", slot.transparent);
    object.set("colour", ColourText(slot.transparentColour));
    object.set("transparentValue", slot.transparentValue);
    object.set("high", PictureTo(PictureOfBitmap(slot.high)));
    object.set("low", PictureTo(PictureOfBitmap(slot.low)));
    return object;
}

// readPack(bytes): what a pack holds, its problems among it, and those as the desktop lists them
// in its messages (problemList). The name is the field's
// Windows-1252 text; the creation date is in seconds since 1904-01-01 00:00.
val ReadPack(const val& bytes) {
    if (!HasFields(bytes) || !bytes[Js().length].isNumber()) return Null();
    const std::vector<std::uint8_t> file =
        emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
    const PackContents pack = ReadIconPack(file);
    val object = val::object();
    object.set("recognised", pack.recognised);
    object.set("ok", pack.ok());
    object.set("opens", pack.opens());
    object.set("name", Windows1252ToUtf8(pack.name));
    object.set("kind", pack.kind ? val(std::string(pack.kind->name)) : Null());
    object.set("typeCode",
               Windows1252ToUtf8(std::string(pack.typeCode.begin(), pack.typeCode.end())));
    object.set("creator", Windows1252ToUtf8(std::string(pack.creator.begin(), pack.creator.end())));
    object.set("attributes", pack.attributes);
    object.set("version", pack.version);
    object.set("creationDate", static_cast<double>(pack.creationDate));
    object.set("recordCount", pack.recordCount);
    val slots = val::array();
    for (const PackSlot& slot : pack.iconSlots) slots.call<void>("push", SlotTo(slot));
    object.set("slots", slots);
    object.set("problems", ProblemsTo(pack.problems));
    object.set("problemList", ProblemListText(pack.problems));
    return object;
}

val Texts() {
    val object = val::object();
    object.set("checkupCaption", std::string(text::kCheckupCaption));
    object.set("generatingCaption", std::string(text::kGeneratingCaption));
    object.set("highMissing", std::string(text::kHighMissing));
    object.set("lowMissing", std::string(text::kLowMissing));
    object.set("success", std::string(text::kSuccess));
    object.set("unableToGenerateRecords", std::string(text::kUnableToGenerateRecords));
    return object;
}

}  // namespace

EMSCRIPTEN_BINDINGS(sigilwork_core) {
    using emscripten::function;
    function("kinds", &Kinds);
    function("texts", &Texts);
    function("prepare", &Prepare);
    function("derive", &Derive);
    function("keyAfterPlacing", &KeyAfterPlacingJs);
    function("placePicture", &PlacePicture);
    function("deriveMissing", &DeriveMissing);
    function("keySetTo", &KeySetToJs);
    function("keyForAll", &KeyForAllJs);
    function("hasAlpha", &HasAlphaJs);
    function("anyAlphaBelow", &AnyAlphaBelowJs);
    function("flatten", &FlattenJs);
    function("showOnBox", &ShowOnBoxJs);
    function("fitSize", &FitSizeJs);
    function("whitePicture", &WhitePicture);
    function("encodePack", &EncodePack);
    function("missingPictureQuestions", &MissingPictureQuestions);
    function("packFileName", &PackFileName);
    function("databaseName", &DatabaseName);
    function("readPack", &ReadPack);
}

}  // namespace sigil

// The preview's panels, bound apart from the rest.
#include "PreviewPanel.h"

namespace sigil {

namespace {

// previewPanels({kind, slots, matte, background}): {low, high}, the pack the slots make now
// as the handheld shows it, each panel at 1 : 1; empty pictures are white, as in a pack.
val PreviewPanels(const val& options) {
    if (!HasFields(options)) return Null();
    const val kindName = options["kind"];
    if (!kindName.isString()) return Null();
    const std::optional<PackKind> kind = KindNamed(kindName.as<std::string>());
    const std::optional<TColor> matte =
        options["matte"].isUndefined() ? std::optional(kWhite) : ColourFrom(options["matte"]);
    const std::optional<TColor> background = options["background"].isUndefined()
                                                 ? std::optional(kWhite)
                                                 : ColourFrom(options["background"]);
    std::optional<PageSlots> slots = SlotsFrom(options["slots"]);
    if (!kind || !matte || !background || !slots) return Null();
    // The pack exactly as a generation would make it now, read back as the handheld reads it.
    const std::optional<std::vector<std::uint8_t>> pack =
        EncodePageSlots(*kind, std::move(*slots), *matte, "Preview", 0);
    if (!pack) return Null();
    const PackContents contents = ReadIconPack(*pack);
    val object = val::object();
    object.set("low", PictureTo(PreviewPanel(contents, PreviewDensity::Low, RgbaOf(*background))));
    object.set("high",
               PictureTo(PreviewPanel(contents, PreviewDensity::High, RgbaOf(*background))));
    return object;
}

// previewTexts(): the preview's words and its zooms, as the desktop's preview has them.
val PreviewTexts() {
    val object = val::object();
    object.set("title", std::string(text::kPreviewTitle));
    object.set("zoom", std::string(text::kPreviewZoom));
    object.set("zoomTimes", std::string(text::kPreviewZoomTimes));
    object.set("background", std::string(text::kPreviewBackground));
    object.set("backgroundTip", std::string(text::kPreviewBackgroundTip));
    object.set("lowDensity", std::string(text::kPreviewLowDensity));
    object.set("highDensity", std::string(text::kPreviewHighDensity));
    val zooms = val::array();
    for (const int zoom : kPreviewZooms) zooms.call<void>("push", zoom);
    object.set("zooms", zooms);
    return object;
}

}  // namespace

EMSCRIPTEN_BINDINGS(sigilwork_preview) {
    emscripten::function("previewPanels", &PreviewPanels);
    emscripten::function("previewTexts", &PreviewTexts);
}

}  // namespace sigil

// Picture files: what the page reads from a file, checked and decoded here where the desktop's
// rules decode it, else checked here and handed to the browser's own decoders.
//   readPicture(bytes, name): {picture} for a bitmap; {zlib, rowBytes} for a PNG whose image
//     data the page inflates and gives to finishPng (with the PNG's own bytes when it is an
//     icon's first image, which the desktop takes); {browser: format, width, height, bytes}
//     for JPEG, GIF, WebP and ICO once checked (an icon's first image alone in a file of its
//     own); {svg: true} or {gzip: true} for a drawing; else {message, reason}.
//   readEmbedded(bytes, name): the same for a picture a drawing holds.
//   bitmapExtent(head, fileSize, name): {bytes}, how much of a bitmap file to read for
//     readPicture, from its first bmpHeadBytes; or {message, reason} when its headers refuse it.
//   finishPng(bytes, inflated, name): {picture} or {message, reason}.
//   checkDecoded(width, height, name): null, or {message, reason} for a picture too large.
//   followReference(reference, name): {} to follow nothing, {embedded: bytes}, or a message.
//   cssReferences(css), stylesheetReference(data): what a drawing's styles name.
//   svgTextProblem(bytes, name): null, or {message, reason} for a drawing refused from its text.
//   svgDamage(bytes, name, line): {message, reason} for a drawing the browser's parser refused.
//   new SvgStructure(): start(name, [attribute, value, ...]), end(), text(text),
//     instruction(target, data), each false once refused; finish(name): {embedded: [bytes]}
//     or {message, reason}; delete() when done.
//   drawingSize(width, height, slotWidth, slotHeight): a drawing's size within the slot.
//   pictureMessage(name, code, detail, a, b): the message of a picture refused by the page.
namespace sigil {

namespace {

using emscripten::val;

std::vector<std::uint8_t> BytesFrom(const val& bytes) {
    return emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
}

bool IsBytes(const val& bytes) { return HasFields(bytes) && bytes[Js().length].isNumber(); }

val Refusal(const std::string& name, const std::string& reason) {
    val object = val::object();
    object.set("message", text::PictureLoadFailure(name, reason));
    object.set("reason", reason);
    return object;
}

val PictureResult(const DecodedPicture& decoded, const std::string& name) {
    if (!decoded.reason.empty()) return Refusal(name, decoded.reason);
    val object = val::object();
    object.set("picture", PictureTo(decoded.picture));
    return object;
}

bool StartsWith(PictureBytes bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool Holds(PictureBytes bytes, std::string_view text) {
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return head.find(text) != std::string_view::npos;
}

// The first image of an icon alone in an icon file of its own: the desktop takes the first,
// where a browser would choose the largest.
std::vector<std::uint8_t> FirstIcon(PictureBytes file) {
    constexpr std::size_t kHeaderBytes = 6, kEntryBytes = 16;
    const std::size_t size = LoadLE32(file, kHeaderBytes + 8),
                      offset = LoadLE32(file, kHeaderBytes + 12);
    std::vector<std::uint8_t> icon(file.begin(), file.begin() + kHeaderBytes + kEntryBytes);
    icon[4] = 1;
    icon[5] = 0;
    const std::uint32_t at = kHeaderBytes + kEntryBytes;
    for (int i = 0; i < 4; ++i)
        icon[kHeaderBytes + 12 + i] = static_cast<std::uint8_t>(at >> (8 * i));
    icon.insert(icon.end(), file.begin() + static_cast<std::ptrdiff_t>(offset),
                file.begin() + static_cast<std::ptrdiff_t>(offset + size));
    return icon;
}

val ForTheBrowser(const std::string& format, const StructureCheck& check, const std::string& name,
                  const std::vector<std::uint8_t>& bytes) {
    if (!check.sound()) return Refusal(name, check.problem);
    if (!WithinSideLimit(check.width, check.height)) {
        return Refusal(name, text::TooLarge(check.width, check.height));
    }
    val object = val::object();
    object.set("browser", format);
    object.set("width", static_cast<double>(check.width));
    object.set("height", static_cast<double>(check.height));
    if (!bytes.empty()) object.set("bytes", Bytes(bytes));
    return object;
}

// A PNG's image data for the page to inflate; the PNG's own bytes too when they lie inside
// another file.
val PngToFinish(PictureBytes png, const std::string& name, bool inside) {
    const PngLayout layout = ReadPngLayout(png);
    if (!layout.sound()) return Refusal(name, layout.reason);
    val object = val::object();
    object.set("zlib", Bytes(layout.imageData));
    object.set("rowBytes", static_cast<double>(layout.rowBytes));
    if (inside) object.set("bytes", Bytes(png));
    return object;
}

val Flag(const char* what) {
    val object = val::object();
    object.set(what, true);
    return object;
}

// A file's bytes, or (embedded) the bytes of a picture a drawing holds, which are not a file.
val ReadBytes(const std::vector<std::uint8_t>& data, const std::string& name, bool embedded) {
    const PictureBytes file(data);
    if (file.empty() && !embedded) return Refusal(name, std::string(text::kFileEmpty));
    // A bitmap reads no more of its file than its pixels can take.
    if (StartsWith(file, "BM")) return PictureResult(DecodeBmp(file), name);
    if (static_cast<std::int64_t>(file.size()) > kMaxPictureFileBytes && !embedded) {
        return Refusal(name, text::FileTooLarge(static_cast<std::int64_t>(file.size())));
    }
    if (StartsWith(file, kPngSignature)) return PngToFinish(file, name, false);
    if (StartsWith(file, "GIF87a") || StartsWith(file, "GIF89a")) {
        return ForTheBrowser("gif", CheckGifStructure(file), name, {});
    }
    if (StartsWith(file, "\xff\xd8\xff")) {
        return ForTheBrowser("jpeg", CheckJpegStructure(file), name, {});
    }
    if (StartsWith(file, "icns")) {
        const StructureCheck check = CheckIcnsStructure(file);
        if (!check.sound()) return Refusal(name, check.problem);
        return Refusal(name, text::CannotBeDecoded("ICNS", text::kUnreadableImageData));
    }
    if (StartsWith(file, "\x1f\x8b")) return Flag("gzip");
    if (LooksLikeIco(file)) {
        const StructureCheck check = CheckIcoStructure(file);
        if (!check.sound()) return Refusal(name, check.problem);
        const std::vector<std::uint8_t> first = FirstIcon(file);
        // An image kept as a PNG is decoded here as a PNG file is, exactly.
        const PictureBytes image = PictureBytes(first).subspan(22);
        if (StartsWith(image, kPngSignature) && WithinSideLimit(check.width, check.height)) {
            return PngToFinish(image, name, true);
        }
        return ForTheBrowser("ico", check, name, first);
    }
    if (StartsWith(file, "RIFF") && file.size() >= 12 && StartsWith(file.subspan(8), "WEBP")) {
        return ForTheBrowser("webp", CheckWebpStructure(file), name, {});
    }
    // The formats the desktop reads and no browser decodes.
    if (StartsWith(file, "II*\0") || StartsWith(file, std::string_view("MM\0*", 4))) {
        return Refusal(name, text::CannotBeDecoded("TIFF", text::kUnreadableImageData));
    }
    if (file.size() > 2 && file[0] == 'P' && file[1] >= '1' && file[1] <= '6' &&
        std::string_view(" \t\r\n#").find(static_cast<char>(file[2])) != std::string_view::npos) {
        return Refusal(name, text::CannotBeDecoded("PNM", text::kUnreadableImageData));
    }
    if (StartsWith(file, "/* XPM")) {
        return Refusal(name, text::CannotBeDecoded("XPM", text::kUnreadableImageData));
    }
    const PictureBytes head = file.first(std::min<std::size_t>(file.size(), 64));
    if (Holds(head, "<?xml") || Holds(head, "<svg") || Holds(head, "<!--") ||
        Holds(head, "<!DOCTYPE svg")) {
        if (file.size() > kMaxSvgBytes) return Refusal(name, text::SvgTooLarge());
        return Flag("svg");
    }
    return Refusal(name, std::string(text::kNotAPicture));
}

val ReadPicture(const val& bytes, const std::string& name) {
    return IsBytes(bytes) ? ReadBytes(BytesFrom(bytes), name, false) : Null();
}

val BitmapExtent(const val& head, double fileSize, const std::string& name) {
    if (!IsBytes(head)) return Null();
    const std::vector<std::uint8_t> bytes = BytesFrom(head);
    const auto size = static_cast<std::int64_t>(fileSize);
    const BmpHeaders read = ReadBmpGeometry(PictureBytes(bytes), size);
    if (!read.geometry) return Refusal(name, read.reason);
    val object = val::object();
    object.set("bytes", static_cast<double>(BmpBytesRead(*read.geometry, size)));
    return object;
}

val ReadEmbedded(const val& bytes, const std::string& name) {
    return IsBytes(bytes) ? ReadBytes(BytesFrom(bytes), name, true) : Null();
}

val FinishPng(const val& bytes, const val& inflated, const std::string& name) {
    if (!IsBytes(bytes) || !IsBytes(inflated)) return Null();
    const std::vector<std::uint8_t> data = BytesFrom(bytes), rows = BytesFrom(inflated);
    return PictureResult(DecodePngPixels(ReadPngLayout(data), rows), name);
}

val CheckDecoded(double width, double height, const std::string& name) {
    if (!WithinSideLimit(static_cast<std::int64_t>(width), static_cast<std::int64_t>(height))) {
        return Refusal(name, text::TooLarge(static_cast<std::int64_t>(width),
                                            static_cast<std::int64_t>(height)));
    }
    return Null();
}

val FollowReferenceJs(const std::string& reference, const std::string& name) {
    const FollowedReference followed = FollowReference(reference);
    if (!followed.problem.empty()) return Refusal(name, followed.problem);
    val object = val::object();
    if (followed.embedded) object.set("embedded", Bytes(*followed.embedded));
    return object;
}

// The text checks of a drawing, before the browser's XML parser sees it.
val SvgTextProblemJs(const val& bytes, const std::string& name) {
    if (!IsBytes(bytes)) return Null();
    const std::vector<std::uint8_t> data = BytesFrom(bytes);
    const std::string problem =
        SvgTextProblem({reinterpret_cast<const char*>(data.data()), data.size()});
    return problem.empty() ? Null() : Refusal(name, problem);
}

// Why the browser's parser refused a drawing, in the desktop's words; readerLine where the
// parser found the fault, for faults the core does not find.
val SvgDamageJs(const val& bytes, const std::string& name, double readerLine) {
    if (!IsBytes(bytes)) return Null();
    const std::vector<std::uint8_t> data = BytesFrom(bytes);
    const std::optional<XmlDamage> damage =
        FindXmlDamage({reinterpret_cast<const char*>(data.data()), data.size()});
    return Refusal(name, damage ? text::SvgDamagedAt(damage->line, damage->reason)
                                : text::SvgDamagedAt(static_cast<std::int64_t>(readerLine),
                                                     text::kNotWellFormed));
}

// The drawing's elements as the browser's parser made them, in document order.
class SvgStructureJs {
public:
    // attributes: [local name, value, local name, value, ...]
    bool Start(const std::string& name, const val& attributes) {
        const std::vector<std::string> list = emscripten::vecFromJSArray<std::string>(attributes);
        SvgStructure::Attributes pairs;
        for (std::size_t i = 0; i + 1 < list.size(); i += 2)
            pairs.emplace_back(list[i], list[i + 1]);
        return structure_.Start(name, pairs);
    }
    bool End() { return structure_.End(); }
    bool Text(const std::string& text) { return structure_.Text(text); }
    bool Instruction(const std::string& target, const std::string& data) {
        return structure_.Instruction(target, data);
    }
    // {embedded: [bytes, ...]}, or the refusal.
    val Finish(const std::string& name) {
        structure_.Finish();
        if (!structure_.problem().empty()) return Refusal(name, structure_.problem());
        val list = val::array();
        for (const std::vector<std::uint8_t>& bytes : structure_.embedded()) {
            list.call<void>("push", Bytes(bytes));
        }
        val object = val::object();
        object.set("embedded", list);
        return object;
    }

private:
    SvgStructure structure_;
};

val CssReferencesJs(const std::string& css) {
    val list = val::array();
    for (const std::string& reference : CssReferences(css)) list.call<void>("push", reference);
    return list;
}

val StylesheetReferenceJs(const std::string& data) {
    const std::optional<std::string> sheet = StylesheetReference(data);
    return sheet ? val(*sheet) : Null();
}

// As Qt scales a size to fit another with its shape kept, then at least a pixel each way.
val DrawingSize(double width, double height, int slotWidth, int slotHeight) {
    const auto w = static_cast<std::int64_t>(std::llround(width));
    const auto h = static_cast<std::int64_t>(std::llround(height));
    if (w <= 0 || h <= 0 || slotWidth < 1 || slotHeight < 1) return Null();
    std::int64_t outWidth = slotHeight * w / h, outHeight = slotHeight;
    if (outWidth > slotWidth) outWidth = slotWidth, outHeight = slotWidth * h / w;
    val object = val::object();
    object.set("width", static_cast<double>(std::max<std::int64_t>(outWidth, 1)));
    object.set("height", static_cast<double>(std::max<std::int64_t>(outHeight, 1)));
    return object;
}

val PictureMessage(const std::string& name, const std::string& code, const std::string& detail,
                   double a, double b) {
    std::string reason;
    if (code == "noDrawing")
        reason = text::kNoDrawing;
    else if (code == "outOfMemory")
        reason = text::kOutOfMemory;
    else if (code == "cannotBeDecoded")
        reason = text::CannotBeDecoded(detail, text::kUnreadableImageData);
    else if (code == "svgTooLarge")
        reason = text::SvgTooLarge();
    else if (code == "tooManyElements")
        reason = text::TooManyElements();
    else if (code == "svgInflatesTooLarge")
        reason = text::SvgInflatesTooLarge();
    else if (code == "svgCompressedDamaged")
        reason = text::kSvgCompressedDamaged;
    else if (code == "nestedTooDeep")
        reason = text::NestedTooDeep();
    else if (code == "insideRefused")
        reason = text::PictureInsideRefused(detail);
    else if (code == "damagedAt")
        reason = text::SvgDamagedAt(static_cast<std::int64_t>(a), detail);
    else if (code == "tooLarge")
        reason = text::TooLarge(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b));
    else
        return Null();
    return Refusal(name, reason);
}

val PictureLimits() {
    val object = val::object();
    object.set("maxSide", kMaxPictureSide);
    object.set("maxFileBytes", static_cast<double>(kMaxPictureFileBytes));
    // The most of a bitmap that is ever read: its headers and the largest pixel data.
    object.set("bmpHeadBytes", static_cast<double>(kBmpHeadBytes));
    object.set("maxSvgBytes", static_cast<double>(kMaxSvgBytes));
    object.set("maxSvgElements", kMaxSvgElements);
    object.set("maxSvgNesting", kMaxSvgNesting);
    return object;
}

}  // namespace

EMSCRIPTEN_BINDINGS(sigilwork_pictures) {
    using emscripten::function;
    function("readPicture", &ReadPicture);
    function("bitmapExtent", &BitmapExtent);
    function("readEmbedded", &ReadEmbedded);
    function("finishPng", &FinishPng);
    function("checkDecoded", &CheckDecoded);
    function("followReference", &FollowReferenceJs);
    function("cssReferences", &CssReferencesJs);
    function("stylesheetReference", &StylesheetReferenceJs);
    function("svgTextProblem", &SvgTextProblemJs);
    function("svgDamage", &SvgDamageJs);
    emscripten::class_<SvgStructureJs>("SvgStructure")
        .constructor<>()
        .function("start", &SvgStructureJs::Start)
        .function("end", &SvgStructureJs::End)
        .function("text", &SvgStructureJs::Text)
        .function("instruction", &SvgStructureJs::Instruction)
        .function("finish", &SvgStructureJs::Finish);
    function("drawingSize", &DrawingSize);
    function("pictureMessage", &PictureMessage);
    function("pictureLimits", &PictureLimits);
}

}  // namespace sigil
