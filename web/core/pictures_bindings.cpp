// Pictures: what the page reads from a file, checked and decoded here where the desktop's rules
// decode it, else checked here and handed to the browser's own decoders; and the pixel rules a
// picture meets on its way into a slot.
//   readPicture(bytes, name): {picture} for a bitmap; {png: PngReading, rowBytes} for a PNG
//     (an icon's first image among them, which the desktop takes), whose image data the page
//     inflates; {browser: format, width, height, bytes}
//     for JPEG, GIF, WebP and ICO once checked (an icon's first image alone in a file of its
//     own); {svg: true} or {gzip: true} for a drawing; else {message, reason}.
//   readEmbedded(bytes, name): the same for a picture a drawing holds.
//   bitmapExtent(head, fileSize, name): {bytes}, how much of a bitmap file to read for
//     readPicture, from its first bmpHeadBytes; or {message, reason} when its headers refuse it.
//   readPictureHeld(bytes, name): the same, but a picture decoded here stays here, as
//     {held: PictureBuffer, width, height} for a document's plan, not copied out.
//   readPngFile(bytes, fileSize, name): of a PNG file read in parts, from its first bytes:
//     {png: PngReading, rowBytes}; {wanted}, the count of its first bytes to give instead; or
//     {message, reason}. Its image data is followed past them with the PngReading.
//   PngReading: data(), the image data gathered since last asked, no longer kept here; next(),
//     the offset in the file of the piece to follow next, -1 once none is wanted;
//     follow(piece), the piece that begins there; finish(inflated, name), {picture} or
//     {message, reason}; finishHeld(rows, length, name), of the first length bytes of a
//     ByteBuffer, {held, width, height} or {message, reason}; delete() when done.
//   new ByteBuffer(size): bytes() views them in the core's memory, for the rows to be
//     inflated into.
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
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ByteOrder.h"
#include "Flattening.h"
#include "JsValues.h"
#include "PictureBuffer.h"
#include "PictureChecks.h"
#include "PictureTexts.h"
#include "PngFile.h"
#include "Resampling.h"
#include "SlotPictures.h"
#include "SvgReferences.h"

namespace sigil {

namespace {

using namespace js;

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

// held: the picture stays in the core's memory, in a buffer for a plan, and is not copied out.
val PictureResult(DecodedPicture decoded, const std::string& name, bool held = false) {
    if (!decoded.reason.empty()) return Refusal(name, decoded.reason);
    val object = val::object();
    if (held) {
        object.set("width", decoded.picture.width);
        object.set("height", decoded.picture.height);
        object.set("held", PictureBufferJs(std::move(decoded.picture)));
    } else {
        object.set("picture", PictureTo(decoded.picture));
    }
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

class ByteBufferJs;

// A PNG being read: its layout, and the image data gathered and not yet handed out.
class PngReadingJs {
public:
    explicit PngReadingJs(PngLayout layout) : layout_(std::move(layout)) {}

    val Data() {
        val bytes = Bytes(layout_.imageData);
        std::vector<std::uint8_t>().swap(layout_.imageData);
        return bytes;
    }
    double Next() const {
        return layout_.rest.ended() ? -1.0 : static_cast<double>(layout_.rest.next());
    }
    bool Follow(const val& piece);
    val Finish(const val& inflated, const std::string& name) const;
    val FinishHeld(const ByteBufferJs& rows, double length, const std::string& name) const;

private:
    PngLayout layout_;
};

// A PNG's layout for the page to inflate its image data.
val PngToInflate(PngLayout layout, const std::string& name) {
    if (!layout.sound()) return Refusal(name, layout.reason);
    val object = val::object();
    object.set("rowBytes", static_cast<double>(layout.rowBytes));
    object.set("png", PngReadingJs(std::move(layout)));
    return object;
}

val Flag(const char* what) {
    val object = val::object();
    object.set(what, true);
    return object;
}

// A file's bytes, or (embedded) the bytes of a picture a drawing holds, which are not a file.
val ReadBytes(const std::vector<std::uint8_t>& data, const std::string& name, bool embedded,
              bool held = false) {
    const PictureBytes file(data);
    if (file.empty() && !embedded) return Refusal(name, std::string(text::kFileEmpty));
    // A bitmap reads no more of its file than its pixels can take.
    if (StartsWith(file, "BM")) return PictureResult(DecodeBmp(file), name, held);
    if (static_cast<std::int64_t>(file.size()) > kMaxPictureFileBytes && !embedded) {
        return Refusal(name, text::FileTooLarge(static_cast<std::int64_t>(file.size())));
    }
    if (StartsWith(file, kPngSignature)) return PngToInflate(ReadPngLayout(file), name);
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
            return PngToInflate(ReadPngLayout(image), name);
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

val ReadPictureHeld(const val& bytes, const std::string& name) {
    return IsBytes(bytes) ? ReadBytes(BytesFrom(bytes), name, false, true) : Null();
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

val ReadPngFile(const val& bytes, double fileSize, const std::string& name) {
    if (!IsBytes(bytes) || !(fileSize >= 0 && fileSize <= kMaxPictureFileBytes)) return Null();
    const std::vector<std::uint8_t> data = BytesFrom(bytes);
    if (data.empty()) return Refusal(name, std::string(text::kFileEmpty));
    PngLayout layout = ReadPngLayout(data, static_cast<std::uint64_t>(fileSize));
    if (layout.wanted > 0) {
        val object = val::object();
        object.set("wanted", static_cast<double>(layout.wanted));
        return object;
    }
    return PngToInflate(std::move(layout), name);
}

// Bytes the page writes into the core's memory: a PNG's rows as they are inflated, so that
// they are not gathered in JavaScript first.
class ByteBufferJs {
public:
    explicit ByteBufferJs(double size)
        : bytes_(size >= 0 && size <= 2.0 * kMaxPictureBytes + kMaxPictureSide
                     ? static_cast<std::size_t>(size)
                     : 0) {}
    val View() { return val(emscripten::typed_memory_view(bytes_.size(), bytes_.data())); }
    std::span<const std::uint8_t> First(double length) const {
        const auto count = static_cast<std::size_t>(std::max(length, 0.0));
        return std::span<const std::uint8_t>(bytes_).first(std::min(count, bytes_.size()));
    }

private:
    std::vector<std::uint8_t> bytes_;
};

bool PngReadingJs::Follow(const val& piece) {
    if (!IsBytes(piece)) return false;
    const std::vector<std::uint8_t> bytes = BytesFrom(piece);
    layout_.rest.Follow(bytes, layout_.imageData);
    return true;
}

val PngReadingJs::Finish(const val& inflated, const std::string& name) const {
    if (!IsBytes(inflated)) return Null();
    return PictureResult(DecodePngPixels(layout_, BytesFrom(inflated)), name);
}

val PngReadingJs::FinishHeld(const ByteBufferJs& rows, double length,
                             const std::string& name) const {
    return PictureResult(DecodePngPixels(layout_, rows.First(length)), name, true);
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

// The reason of each refusal the page finds itself, by its code: detail is a format or the
// parser's reason, a and b a line or a size.
using ReasonOf = std::string (*)(const std::string& detail, double a, double b);
const std::array<std::pair<std::string_view, ReasonOf>, 13> kPageRefusals{{
    {"fileTooLarge", [](const std::string&, double a,
                        double) { return text::FileTooLarge(static_cast<std::int64_t>(a)); }},
    {"couldNotRead",
     [](const std::string&, double, double) { return std::string(text::kCouldNotRead); }},
    {"noDrawing", [](const std::string&, double, double) { return std::string(text::kNoDrawing); }},
    {"outOfMemory",
     [](const std::string&, double, double) { return std::string(text::kOutOfMemory); }},
    {"cannotBeDecoded",
     [](const std::string& detail, double, double) {
         return text::CannotBeDecoded(detail, text::kUnreadableImageData);
     }},
    {"svgTooLarge", [](const std::string&, double, double) { return text::SvgTooLarge(); }},
    {"tooManyElements", [](const std::string&, double, double) { return text::TooManyElements(); }},
    {"svgInflatesTooLarge",
     [](const std::string&, double, double) { return text::SvgInflatesTooLarge(); }},
    {"svgCompressedDamaged",
     [](const std::string&, double, double) { return std::string(text::kSvgCompressedDamaged); }},
    {"nestedTooDeep", [](const std::string&, double, double) { return text::NestedTooDeep(); }},
    {"insideRefused",
     [](const std::string& detail, double, double) { return text::PictureInsideRefused(detail); }},
    {"damagedAt", [](const std::string& detail, double a,
                     double) { return text::SvgDamagedAt(static_cast<std::int64_t>(a), detail); }},
    {"tooLarge",
     [](const std::string&, double a, double b) {
         return text::TooLarge(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b));
     }},
}};

val PictureMessage(const std::string& name, const std::string& code, const std::string& detail,
                   double a, double b) {
    for (const auto& [known, reason] : kPageRefusals) {
        if (known == code) return Refusal(name, reason(detail, a, b));
    }
    return Null();
}

val PictureLimits() {
    val object = val::object();
    object.set("maxSide", kMaxPictureSide);
    object.set("maxFileBytes", static_cast<double>(kMaxPictureFileBytes));
    object.set("bmpHeadBytes", static_cast<double>(kBmpHeadBytes));
    object.set("maxSvgBytes", static_cast<double>(kMaxSvgBytes));
    object.set("maxSvgElements", kMaxSvgElements);
    object.set("maxSvgNesting", kMaxSvgNesting);
    return object;
}

// ---- The pixel rules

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

// A page's slot with its pictures as they came.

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
    contents->key = KeyAfterPlacing(prepared.seeThrough, contents->key, contents->high,
                                    contents->low, *matteColour);
    return SlotFieldsTo(*contents);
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
    return SlotFieldsTo(*contents);
}

val KeySetToJs(bool on, const val& colour) {
    const std::optional<TColor> value = ColourFrom(colour);
    return value ? KeyTo(KeySetTo(on, *value)) : Null();
}

val KeyForAllJs(const val& colour) {
    const std::optional<TColor> value = ColourFrom(colour);
    return value ? KeyTo(KeyForAll(*value)) : Null();
}

// hasAlpha(picture): the picture is flattened when encoded.
val HasAlphaJs(const val& picture) {
    const std::optional<Picture> read = PictureFrom(picture);
    return read ? val(AnyAlphaBelow(read->view(), 255)) : Null();
}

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

}  // namespace

EMSCRIPTEN_BINDINGS(sigilwork_pictures) {
    using emscripten::function;
    function("readPicture", &ReadPicture);
    function("bitmapExtent", &BitmapExtent);
    function("readEmbedded", &ReadEmbedded);
    function("readPictureHeld", &ReadPictureHeld);
    function("readPngFile", &ReadPngFile);
    emscripten::class_<PngReadingJs>("PngReading")
        .function("data", &PngReadingJs::Data)
        .function("next", &PngReadingJs::Next)
        .function("follow", &PngReadingJs::Follow)
        .function("finish", &PngReadingJs::Finish)
        .function("finishHeld", &PngReadingJs::FinishHeld);
    emscripten::class_<ByteBufferJs>("ByteBuffer")
        .constructor<double>()
        .function("bytes", &ByteBufferJs::View);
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
    function("prepare", &Prepare);
    function("derive", &Derive);
    function("placePicture", &PlacePicture);
    function("deriveMissing", &DeriveMissing);
    function("keySetTo", &KeySetToJs);
    function("keyForAll", &KeyForAllJs);
    function("hasAlpha", &HasAlphaJs);
    function("flatten", &FlattenJs);
    function("fitSize", &FitSizeJs);
    function("whitePicture", &WhitePicture);
}

}  // namespace sigil