// What the core's bindings share: JavaScript values read and checked, and made. Everything a
// page passes in is checked, since it may come from any file; what cannot be taken is nothing.
//
// A picture is {width, height, data}, data a Uint8ClampedArray or Uint8Array of exactly
// width * height * 4 bytes R, G, B, A with straight alpha (an ImageData has that form); pictures
// given back carry a Uint8ClampedArray. Colours are "#rrggbb"; a slot's key is
// {transparent, colour}.
#pragma once

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Document.h"
#include "Pack_kinds.h"
#include "Pdb_header.h"
#include "PictureChecks.h"
#include "PictureTexts.h"
#include "SlotPictures.h"
#include "SlotRules.h"
#include "SvgReferences.h"

namespace sigil::js {

using emscripten::val;

inline val Null() { return val::null(); }

inline std::optional<PackKind> KindNamed(const std::string& name) { return PackKindByName(name); }

inline std::optional<Density> DensityNamed(const std::string& name) {
    if (name == "high") return Density::High;
    if (name == "low") return Density::Low;
    return std::nullopt;
}

inline PixelSize SlotSize(const PackKind& kind, Density density) {
    return density == Density::High ? PixelSize{kind.width, kind.height}
                                    : PixelSize{kind.lowWidth(), kind.lowHeight()};
}

// A primitive's fields read as undefined (a string's length aside), which every reader here
// refuses; only null and undefined have no fields to read.
inline bool HasFields(const val& value) { return !value.isNull() && !value.isUndefined(); }

// Field names and constructors as JavaScript values made once: a name given as a C string is
// read out of the module's memory into a new string at every use.
struct Names {
    val width{"width"}, height{"height"}, data{"data"}, length{"length"};
    val transparent{"transparent"}, colour{"colour"}, high{"high"}, low{"low"};
    val uint8Array = val::global("Uint8Array");
    val uint8ClampedArray = val::global("Uint8ClampedArray");
};
inline const Names& Js() {
    static const Names names;
    return names;
}

inline std::optional<int> Side(const val& value) {
    return value.isNumber() ? PictureSide(value.as<double>()) : std::nullopt;
}

// data when it is a Uint8Array or a Uint8ClampedArray of exactly that many bytes.
inline std::optional<val> ByteArrayOf(const val& data, std::size_t length) {
    if (!HasFields(data) ||
        !(data.instanceof (Js().uint8ClampedArray) || data.instanceof (Js().uint8Array))) {
        return std::nullopt;
    }
    const val have = data[Js().length];
    if (!have.isNumber() || have.as<double>() != static_cast<double>(length)) return std::nullopt;
    return data;
}

// Copies a checked byte array of out's size into out, at once.
inline void CopyInto(const val& bytes, std::span<std::uint8_t> out) {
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
inline std::optional<PageWords> PageWordsFrom(const val& object) {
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

inline Picture PictureOf(PageWords page) {
    std::transform(page.words.begin(), page.words.end(), page.words.begin(), RedAndBlueSwapped);
    return {page.width, page.height, std::move(page.words)};
}

inline std::optional<Picture> PictureFrom(const val& object) {
    std::optional<PageWords> page = PageWordsFrom(object);
    if (!page) return std::nullopt;
    return PictureOf(std::move(*page));
}

// A copy: a view into the module's memory would go stale when the memory grows.
inline val Bytes(std::span<const std::uint8_t> bytes) {
    return val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<val>("slice");
}

inline val PictureTo(const Picture& picture) {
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
inline std::optional<TColor> ColourFrom(const val& value) {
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

inline std::string ColourText(TColor colour) {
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
inline std::optional<SlotKey> KeyFrom(const val& object) {
    if (!HasFields(object)) return std::nullopt;
    const val on = object[Js().transparent];
    if (!on.isTrue() && !on.isFalse()) return std::nullopt;
    const std::optional<TColor> colour = ColourFrom(object[Js().colour]);
    if (!colour) return std::nullopt;
    return KeySetTo(on.isTrue(), *colour);
}

inline val KeyTo(const SlotKey& key) {
    val object = val::object();
    object.set("transparent", key.on);
    object.set("colour", ColourText(key.colour));
    return object;
}

struct PageSlot {
    PageWords high;
    PageWords low;
    SlotKey key;
};

inline std::optional<PageSlot> PageSlotFrom(const val& slot) {
    const std::optional<SlotKey> key = KeyFrom(slot);
    if (!key) return std::nullopt;
    std::optional<PageWords> high = PageWordsFrom(slot[Js().high]);
    if (!high) return std::nullopt;
    std::optional<PageWords> low = PageWordsFrom(slot[Js().low]);
    if (!low) return std::nullopt;
    return PageSlot{std::move(*high), std::move(*low), *key};
}

inline std::optional<SlotContents> SlotFieldsFrom(const val& slot) {
    std::optional<PageSlot> page = PageSlotFrom(slot);
    if (!page) return std::nullopt;
    return SlotContents{PictureOf(std::move(page->high)), PictureOf(std::move(page->low)),
                        page->key};
}

inline val SlotFieldsTo(const SlotContents& slot) {
    val object = KeyTo(slot.key);
    object.set("high", PictureTo(slot.high));
    object.set("low", PictureTo(slot.low));
    return object;
}

// The fifteen slots of a page: {high, low, transparent, colour} each.
inline std::optional<std::array<SlotContents, kSlotCount>> SlotsFrom(const val& slots) {
    if (!val::global("Array").call<bool>("isArray", slots) ||
        slots[Js().length].as<int>() != kSlotCount) {
        return std::nullopt;
    }
    std::array<SlotContents, kSlotCount> contents;
    for (int index = 0; index < kSlotCount; ++index) {
        std::optional<SlotContents> slot = SlotFieldsFrom(slots[index]);
        if (!slot) return std::nullopt;
        contents[static_cast<std::size_t>(index)] = std::move(*slot);
    }
    return contents;
}

// A document of the kind holding the slots as given, for the bindings that encode a page's
// slots without an editor: the pack is made as the editor's generation makes it.
inline std::unique_ptr<Document> DocumentOf(const PackKind& kind,
                                            std::array<SlotContents, kSlotCount> slots,
                                            TColor matte) {
    auto document = std::make_unique<Document>(kind, nullptr);
    document->SetMatte(matte);
    const auto shared = [](Picture picture) -> SharedPicture {
        if (picture.empty()) return nullptr;
        return std::make_shared<const Picture>(std::move(picture));
    };
    for (int tag = 0; tag < kSlotCount; ++tag) {
        SlotContents& slot = slots[static_cast<std::size_t>(tag)];
        document->Restore(tag,
                          {shared(std::move(slot.high)), shared(std::move(slot.low)), slot.key});
    }
    return document;
}

// Seconds since 1970-01-01 00:00 UTC as a pack's header keeps a date: modulo 2^32, as the
// header's field and the desktop's clock keep it.
inline std::uint32_t PalmDateOf(double unixSeconds) {
    return PalmTimeOf(static_cast<std::int64_t>(unixSeconds));
}

// A picture's exact PNG file, alpha kept when a pixel is less than opaque; null for none.
val PngOf(const Picture& picture);

// previewPanels: {low, high}, the pack the document makes now as the handheld shows it, each
// panel at 1 : 1; empty pictures are white, as in a pack.
val PreviewPanelsOf(Document& document, TColor background);

}  // namespace sigil::js
