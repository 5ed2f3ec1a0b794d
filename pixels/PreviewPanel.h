// A pack's icons as the launcher shows them on a high-density handheld, drawn from the 5-6-5
// pixels the pack holds: a panel for each density, low density with each pixel doubled and high
// density at 1 : 1, each a grid of five columns and three rows in slot order, every cell the
// high-density size. Every front end's preview draws its panels with these.
#pragma once

#include <array>
#include <string_view>

#include "Pack_kinds.h"
#include "Pdb_reader.h"
#include "PixelView.h"
#include "SlotPictures.h"

namespace sigil {

inline constexpr int kPreviewColumns = 5;
inline constexpr int kPreviewRows = 3;
// Between the icons of a panel and around a sheet.
inline constexpr int kPreviewGap = 8;
// Between the two panels of a sheet.
inline constexpr int kPreviewPanelGap = 3 * kPreviewGap;

enum class PreviewDensity { Low, High };

// The zooms a preview offers, the first at the start.
inline constexpr std::array<int, 3> kPreviewZooms = {1, 2, 4};

namespace text {
// Followed by the kind's title.
inline constexpr std::string_view kPreviewTitle = "Preview: ";
inline constexpr std::string_view kPreviewZoom = "Zoom:";
// Follows the zoom's number.
inline constexpr std::string_view kPreviewZoomTimes = "x";
inline constexpr std::string_view kPreviewBackground = "Background...";
inline constexpr std::string_view kPreviewBackgroundTip = "The colour that transparent pixels show";
inline constexpr std::string_view kPreviewLowDensity = "Low density";
inline constexpr std::string_view kPreviewHighDensity = "High density";
}  // namespace text

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The cell of a slot (1 to 15) in a panel.
PixelRect PreviewCell(const PackKind& kind, int slotNumber);
PixelSize PreviewPanelSize(const PackKind& kind);

// The pack's icons of one density into out, whose top-left corner is the panel's, over what is
// there; out is at least PreviewPanelSize. A pixel that is the slot's transparent colour shows
// the background; the pixels of a slot the pack lacks are left as they are.
void DrawPreviewPanel(const PackContents& pack, PreviewDensity density, Rgba background,
                      PixelView out);

// One panel, the background behind it; empty when the pack's kind is not known.
Picture PreviewPanel(const PackContents& pack, PreviewDensity density, Rgba background);

}  // namespace sigil
