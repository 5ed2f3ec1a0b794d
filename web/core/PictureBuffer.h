// A picture in the core's memory on its way into a slot: decoded there by the core's own
// decoders, or written there by the page's.
#pragma once

#include <emscripten/val.h>

#include <cstdint>
#include <memory>

#include "Document.h"
#include "JsValues.h"

namespace sigil::js {

// A picture in the core's memory until it is added to a plan: written by the page, a word
// 0xAABBGGRR a pixel as the page's bytes lie, or made by the core's own decoders.
class PictureBufferJs {
public:
    // A picture one of the core's own decoders made, held where it is.
    explicit PictureBufferJs(Picture picture)
        : picture_(std::make_shared<Picture>(std::move(picture))), native_(true) {}
    PictureBufferJs(int width, int height) {
        if (WithinSideLimit(width, height) && width >= 1 && height >= 1) {
            picture_ = std::make_shared<Picture>(BlankPicture({width, height}));
        }
    }
    int Width() const { return picture_ ? picture_->width : 0; }
    int Height() const { return picture_ ? picture_->height : 0; }
    val View() const {
        if (!picture_) return Null();
        return val(emscripten::typed_memory_view(
            picture_->pixels.size() * 4, reinterpret_cast<std::uint8_t*>(picture_->pixels.data())));
    }
    // The picture as the document takes it; the buffer is empty after.
    DecodedFile Take() {
        if (!picture_) return DecodedFile::Failed({});
        if (!native_) {
            for (Rgba& pixel : picture_->pixels) pixel = RedAndBlueSwapped(pixel);
        }
        const bool alpha = HasAlpha(*picture_);
        std::shared_ptr<const Picture> owned = std::move(picture_);
        return {owned->view(), owned, alpha, {}};
    }

private:
    std::shared_ptr<Picture> picture_;
    bool native_ = false;  // its pixels are the core's 0xAARRGGBB already
};

}  // namespace sigil::js
