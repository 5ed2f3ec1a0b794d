// The snapshot of one editor form's fifteen slots that a generation works from.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Colour.h"
#include "Pack_kinds.h"
#include "Pixel_source.h"

namespace sigil {

struct GenerationRequest {
    std::string outputPath;  // as entered, UTF-8, extension and all; may be empty
    TypeCode typeCode{};
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::array<PixelSource*, kSlotCount> highPictures{};
    std::array<PixelSource*, kSlotCount> lowPictures{};
    std::array<bool, kSlotCount> transparent{};
    std::array<TColor, kSlotCount> transparentColour{};
};

}  // namespace sigil
