// The preview's panels: the pack the slots make now as the handheld shows it.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <optional>
#include <string>

#include "Document.h"
#include "Generator.h"
#include "JsValues.h"
#include "Messages.h"
#include "PreviewPanel.h"

namespace sigil {

namespace js {

val PreviewPanelsOf(Document& document, TColor background) {
    // The pack exactly as a generation would make it now, read back as the handheld reads it.
    const std::optional<std::vector<std::uint8_t>> pack =
        EncodeIconPack(document.PreviewRequest(), "Preview", 0);
    if (!pack) return Null();
    const PackContents contents = ReadIconPack(*pack);
    val object = val::object();
    object.set("low", PictureTo(PreviewPanel(contents, PreviewDensity::Low, RgbaOf(background))));
    object.set("high", PictureTo(PreviewPanel(contents, PreviewDensity::High, RgbaOf(background))));
    return object;
}

}  // namespace js

namespace {

using namespace js;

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
    std::optional<std::array<SlotContents, kSlotCount>> slots = SlotsFrom(options["slots"]);
    if (!kind || !matte || !background || !slots) return Null();
    const std::unique_ptr<Document> document = DocumentOf(*kind, std::move(*slots), *matte);
    return PreviewPanelsOf(*document, *background);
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