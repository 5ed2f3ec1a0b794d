// Packs: the kinds, a page's slots encoded as the desktop's generation encodes them, and packs
// read back with their problems.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Db_name.h"
#include "Document.h"
#include "File_path.h"
#include "Generator.h"
#include "JsValues.h"
#include "Messages.h"
#include "Pdb_header.h"
#include "Pdb_reader.h"

namespace sigil {

namespace {

using namespace js;

// Builds a fresh array on each call from kPackKinds, in that table's order. The low-density size
// comes from the kind's own methods, so the page need not work out how it relates to the full
// size.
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
        // The string is made from the code's first to last character, so it does not depend on a
        // terminating zero.
        object.set("typeCode", std::string(kind.typeCode.begin(), kind.typeCode.end()));
        kinds.call<void>("push", object);
    }
    return kinds;
}

// encodePack({kind, name, matte, date, slots}): the pack's bytes; date in seconds since
// 1970-01-01 00:00 UTC, as the desktop's clock gives it.
val EncodePack(const val& options) {
    // The order of checks matters: fields are read only from a value that can have them, and
    // as<>() runs only after the types are known. A missing name reads as undefined, fails
    // isString() and gives null.
    if (!HasFields(options)) return Null();
    const val kindName = options["kind"], name = options["name"], date = options["date"];
    if (!kindName.isString() || !name.isString() || !date.isNumber()) {
        return Null();
    }
    const std::optional<PackKind> kind = KindNamed(kindName.as<std::string>());
    // A matte left out means white, while one that is given but cannot be read as a colour leaves
    // this empty and ends in null below.
    const std::optional<TColor> matte =
        options["matte"].isUndefined() ? std::optional(kWhite) : ColourFrom(options["matte"]);
    // Not const, because the contents are moved into the document once all three values are known
    // to be present.
    std::optional<std::array<SlotContents, kSlotCount>> slots = SlotsFrom(options["slots"]);
    if (!kind || !matte || !slots) return Null();
    // The document lives for this call only; the encoder works from its snapshot, so nothing
    // carries over to the next pack.
    const std::unique_ptr<Document> document = DocumentOf(*kind, std::move(*slots), *matte);
    const std::string path = name.as<std::string>();
    const std::optional<std::vector<std::uint8_t>> pack = EncodeIconPack(
        document->Snapshot(path), PackDatabaseName(path), PalmDateOf(date.as<double>()));
    return pack ? Bytes(*pack) : Null();
}

// missingPictureQuestions(slots): the questions a generation asks first, in order.
val MissingPictureQuestions(const val& slots) {
    // Null means the slots could not be read; an empty array means there is nothing to ask.
    std::optional<std::array<SlotContents, kSlotCount>> contents = SlotsFrom(slots);
    if (!contents) return Null();
    // The caller gives neither kind nor matte, so fixed ones stand in; the document is used for
    // its questions alone.
    const std::unique_ptr<Document> document =
        DocumentOf(kLargeAppIcons, std::move(*contents), kWhite);
    val questions = val::array();
    for (const Question question : document->QuestionsBeforeGenerating()) {
        questions.call<void>("push", std::string(QuestionText(question)));
    }
    return questions;
}

// The name the page shows and downloads the pack under, which no browser cleans further.
std::string PackFileName(const std::string& name) {
    return PackFilePath(WithoutInvisibleControls(name));
}
std::string DatabaseName(const std::string& name) {
    // Strings cross to JavaScript as UTF-8, so the Windows-1252 name is converted first: é is the
    // single byte E9 there and becomes C3 A9.
    return Windows1252ToUtf8(PackDatabaseName(name));
}

val ProblemsTo(const std::vector<PackProblem>& problems) {
    val list = val::array();
    for (const PackProblem& problem : problems) {
        val object = val::object();
        // A double is what a JavaScript number is, and it holds whole numbers exactly up to 2^53.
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
    // HasFields comes first because reading length from null or undefined would throw in
    // JavaScript. Only a numeric length is asked for, so a plain array of numbers passes as well
    // as a Uint8Array.
    if (!HasFields(bytes) || !bytes[Js().length].isNumber()) return Null();
    const std::vector<std::uint8_t> file =
        emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
    // From here on an object is always returned, even for a file that is not recognised; the page
    // has to look at the flags and problems.
    const PackContents pack = ReadIconPack(file);
    val object = val::object();
    object.set("recognised", pack.recognised);
    object.set("ok", pack.ok());
    object.set("opens", pack.opens());
    object.set("name", Windows1252ToUtf8(pack.name));
    // The kind is optional, so it is tested before it is read; typeCode is given separately and is
    // there even when kind is null.
    object.set("kind", pack.kind ? val(std::string(pack.kind->name)) : Null());
    object.set("typeCode",
               Windows1252ToUtf8(std::string(pack.typeCode.begin(), pack.typeCode.end())));
    object.set("creator", Windows1252ToUtf8(std::string(pack.creator.begin(), pack.creator.end())));
    object.set("attributes", pack.attributes);
    object.set("version", pack.version);
    // This counts from 1904 whereas encodePack takes seconds from 1970: subtract 2,082,844,800
    // (24,107 days of 86,400 seconds) to go from the one to the other.
    object.set("creationDate", static_cast<double>(pack.creationDate));
    object.set("recordCount", pack.recordCount);
    val slots = val::array();
    for (const PackSlot& slot : pack.iconSlots) slots.call<void>("push", SlotTo(slot));
    object.set("slots", slots);
    object.set("problems", ProblemsTo(pack.problems));
    object.set("problemList", ProblemListText(pack.problems));
    return object;
}

// Each constant is copied into a std::string, a type embind turns into a JavaScript string.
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

// The quoted names are what the page calls, so a C++ function can be renamed freely but a change
// to its quoted name must be matched in the page.
EMSCRIPTEN_BINDINGS(sigilwork_packs) {
    using emscripten::function;
    function("kinds", &Kinds);
    function("texts", &Texts);
    function("encodePack", &EncodePack);
    function("missingPictureQuestions", &MissingPictureQuestions);
    function("packFileName", &PackFileName);
    function("databaseName", &DatabaseName);
    function("readPack", &ReadPack);
}

}  // namespace sigil
