#include "PngFile.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "ByteOrder.h"
#include "Crc32.h"
#include "PictureTexts.h"

namespace sigil {

namespace {

// IHDR's data: width and height (4 bytes each), then a byte each for the bit depth, the colour
// type, and the compression, filter and interlace methods.
namespace ihdr {
constexpr std::size_t kWidth = 0, kHeight = 4, kBitDepth = 8, kColourType = 9, kCompression = 10,
                      kFilter = 11, kInterlace = 12;
}  // namespace ihdr

constexpr std::size_t kSignatureBytes = kPngSignature.size();

int Channels(int colourType) {
    switch (colourType) {
        case png::kGrey:
        case png::kPalette:
            return 1;
        case png::kGreyAlpha:
            return 2;
        case png::kRgb:
            return 3;
        default:
            return 4;
    }
}

bool DepthAllowed(int colourType, int depth) {
    switch (colourType) {
        case png::kGrey:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case png::kPalette:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case png::kRgb:
        case png::kGreyAlpha:
        case png::kRgba:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

std::string Undecodable() { return text::CannotBeDecoded("PNG", text::kUnreadableImageData); }

PngLayout Refused(std::string reason) {
    PngLayout layout;
    layout.reason = std::move(reason);
    return layout;
}

// The seven passes of Adam7: the first column and row, and the steps between them.
struct Pass {
    std::uint32_t x, y, dx, dy;
};
constexpr std::array<Pass, 7> kAdam7{{{0, 0, 8, 8},
                                      {4, 0, 8, 8},
                                      {0, 4, 4, 8},
                                      {2, 0, 4, 4},
                                      {0, 2, 2, 4},
                                      {1, 0, 2, 2},
                                      {0, 1, 1, 2}}};
constexpr Pass kWhole{0, 0, 1, 1};

std::uint32_t Across(std::uint32_t side, std::uint32_t first, std::uint32_t step) {
    return side > first ? (side - first + step - 1) / step : 0;
}

std::size_t RowBytes(std::uint32_t width, int channels, int depth) {
    return (static_cast<std::size_t>(width) * channels * depth + 7) / 8;
}

// The filtered rows of every pass, each with its filter byte.
std::size_t FilteredBytes(const PngLayout& layout) {
    const int channels = Channels(layout.colourType);
    std::size_t total = 0;
    for (const Pass& pass :
         layout.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWhole, 1)) {
        const std::uint32_t columns = Across(layout.width, pass.x, pass.dx);
        const std::uint32_t rows = Across(layout.height, pass.y, pass.dy);
        if (columns == 0 || rows == 0) continue;
        total += rows * (1 + RowBytes(columns, channels, layout.bitDepth));
    }
    return total;
}

// A 16-bit sample as 8 bits, rounded to the nearest, as the desktop narrows its 16-bit pictures.
int Narrowed(std::uint32_t sample) { return static_cast<int>((sample * 255 + 32767) / 65535); }

}  // namespace

PngDataFollower::PngDataFollower(std::uint64_t next, std::uint64_t fileSize)
    : next_(next), fileSize_(fileSize), ended_(false) {}

void PngDataFollower::Follow(PictureBytes piece, std::vector<std::uint8_t>& data) {
    const std::uint64_t start = next_, end = next_ + piece.size();
    std::uint64_t at = next_;
    while (!ended_ && at < end) {
        if (dataEnd_ > at) {
            const std::uint64_t count = std::min(dataEnd_, end) - at;
            const PictureBytes part = piece.subspan(at - start, count);
            data.insert(data.end(), part.begin(), part.end());
            at += count;
            if (at == dataEnd_) at += 4;  // the checksum, not read
            continue;
        }
        // A chunk's length and type, which may come in more than one piece.
        const std::size_t count = std::min<std::uint64_t>(framing_.size() - framingHeld_, end - at);
        std::copy_n(piece.begin() + static_cast<std::ptrdiff_t>(at - start), count,
                    framing_.begin() + static_cast<std::ptrdiff_t>(framingHeld_));
        framingHeld_ += count;
        at += count;
        if (framingHeld_ < framing_.size()) break;
        framingHeld_ = 0;
        if (std::string_view(reinterpret_cast<const char*>(framing_.data() + 4), 4) != "IDAT") {
            ended_ = true;
            break;
        }
        dataEnd_ = at + LoadBE32(framing_, 0);
        if (dataEnd_ == at) at += 4;  // no data, and its checksum
    }
    next_ = at;
    if (!ended_ && (fileSize_ <= next_ ||
                    (dataEnd_ <= next_ && fileSize_ - next_ < framing_.size() - framingHeld_))) {
        ended_ = cutShort_ = true;
    }
}

std::string PngLayout::DamageReason() const {
    return rest.cutShort() ? PngCutShortProblem() : Undecodable();
}

std::uint64_t CheckedImageData(std::size_t rowBytes) {
    return std::uint64_t{rowBytes} + rowBytes / 8 + 64 * 1024;
}

namespace {

PngLayout Wanted(std::uint64_t bytes) {
    PngLayout layout;
    layout.wanted = bytes;
    return layout;
}

}  // namespace

PngLayout ReadPngLayout(PictureBytes bytes, std::uint64_t fileSize) {
    fileSize = std::max<std::uint64_t>(fileSize, bytes.size());
    const PngHead head = CheckPngHead(bytes, fileSize);
    if (!head.check.sound()) return Refused(head.check.problem);
    if (head.wanted > 0) return Wanted(head.wanted);
    if (!WithinSideLimit(head.check.width, head.check.height)) {
        return Refused(text::TooLarge(head.check.width, head.check.height));
    }
    PngLayout layout;
    const PictureBytes header = bytes.subspan(kSignatureBytes + 8, 13);
    layout.width = LoadBE32(header, ihdr::kWidth);
    layout.height = LoadBE32(header, ihdr::kHeight);
    layout.bitDepth = header[ihdr::kBitDepth];
    layout.colourType = header[ihdr::kColourType];
    if (!DepthAllowed(layout.colourType, layout.bitDepth) || header[ihdr::kCompression] != 0 ||
        header[ihdr::kFilter] != 0 || header[ihdr::kInterlace] > 1) {
        return Refused(Undecodable());
    }
    layout.interlaced = header[ihdr::kInterlace] == 1;
    if (head.imageDataAt == 0) return Refused(Undecodable());  // IEND before any image data

    // The chunks before the image data, as the desktop's decoder takes them: an unknown
    // critical chunk or a second palette is an error; ancillary chunks of the wrong length are
    // passed over.
    bool seenPalette = false, seenAlphas = false;
    std::span<const std::uint8_t> alphas;
    for (std::size_t at = kSignatureBytes + 25; at < head.imageDataAt;) {
        const std::uint32_t length = LoadBE32(bytes, at);
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        const PictureBytes data = bytes.subspan(at + 8, length);
        at += 12 + std::size_t{length};
        if (type == "PLTE") {
            if (seenPalette && layout.colourType == png::kPalette) return Refused(Undecodable());
            if (seenPalette || layout.colourType == png::kGrey ||
                layout.colourType == png::kGreyAlpha) {
                continue;
            }
            if (length == 0 || length > 3 * 256 || length % 3 != 0) {
                if (layout.colourType == png::kPalette) return Refused(Undecodable());
                continue;
            }
            seenPalette = true;
            if (layout.colourType != png::kPalette) continue;
            const std::size_t most = std::size_t{1} << layout.bitDepth;
            const std::size_t colours = std::min<std::size_t>(length / 3, most);
            for (std::size_t i = 0; i < colours; ++i) {
                layout.palette.push_back(MakeRgba(data[3 * i], data[3 * i + 1], data[3 * i + 2]));
            }
        } else if (type == "tRNS") {
            // An ancillary chunk that fails its checksum is passed over, as if it were not there.
            if (seenAlphas ||
                Crc32(bytes.subspan(at - 8 - length, 4 + length)) != LoadBE32(bytes, at - 4)) {
                continue;
            }
            if (layout.colourType == png::kPalette) {
                if (!seenPalette || length == 0 || length > layout.palette.size()) continue;
                alphas = data;
            } else if (layout.colourType == png::kGrey && length == 2) {
                layout.key[0] = LoadBE16(data, 0);
            } else if (layout.colourType == png::kRgb && length == 6) {
                for (int i = 0; i < 3; ++i) layout.key[i] = LoadBE16(data, 2 * i);
            } else {
                continue;
            }
            layout.hasKey = layout.colourType != png::kPalette;
            seenAlphas = true;
        } else if ((type[0] & 0x20) == 0) {
            return Refused(Undecodable());  // a critical chunk out of place: a second IHDR
        }
    }
    if (layout.colourType == png::kPalette && !seenPalette) return Refused(Undecodable());
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        const Rgba colour = layout.palette[i];
        layout.palette[i] = MakeRgba(RedOf(colour), GreenOf(colour), BlueOf(colour), alphas[i]);
    }
    layout.rowBytes = FilteredBytes(layout);

    const std::uint64_t checkedEnd =
        std::min(fileSize, head.imageDataAt + CheckedImageData(layout.rowBytes));
    if (bytes.size() < checkedEnd) return Wanted(checkedEnd);
    std::string damage =
        CheckPngImageData(bytes, head.imageDataAt, static_cast<std::size_t>(checkedEnd));
    if (!damage.empty()) return Refused(std::move(damage));
    layout.rest = PngDataFollower(head.imageDataAt, fileSize);
    layout.rest.Follow(bytes.subspan(head.imageDataAt), layout.imageData);
    return layout;
}

namespace {

// The predictor of the left, upper and upper-left bytes, with p - a, p - b and p - c worked out
// without p, so that the choice compiles to conditional moves.
inline int Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int upperOrCorner = pb <= pc ? b : c;
    return pa <= std::min(pb, pc) ? a : upperOrCorner;
}

// Undoes a row's filter whose predictor takes the left, upper and upper-left bytes, Step bytes
// a pixel: the pixel to the left is kept in registers, so that each byte waits only on the
// byte a pixel before it, not on a store to the row. Bytes left of the row count 0.
template <std::size_t Step, typename Predictor>
void UnfilterPixels(std::uint8_t* r, const std::uint8_t* u, std::size_t n, Predictor predict) {
    std::array<int, Step> left{}, upLeft{};
    for (std::size_t i = 0; i + Step <= n; i += Step) {
        for (std::size_t k = 0; k < Step; ++k) {
            const int up = u[i + k];
            left[k] = static_cast<std::uint8_t>(r[i + k] + predict(left[k], up, upLeft[k]));
            upLeft[k] = up;
            r[i + k] = static_cast<std::uint8_t>(left[k]);
        }
    }
}

template <typename Predictor>
void UnfilterPixels(std::uint8_t* r, const std::uint8_t* u, std::size_t n, std::size_t step,
                    Predictor predict) {
    switch (step) {
        case 1:
            return UnfilterPixels<1>(r, u, n, predict);
        case 2:
            return UnfilterPixels<2>(r, u, n, predict);
        case 3:
            return UnfilterPixels<3>(r, u, n, predict);
        case 4:
            return UnfilterPixels<4>(r, u, n, predict);
        case 6:
            return UnfilterPixels<6>(r, u, n, predict);
        default:
            return UnfilterPixels<8>(r, u, n, predict);
    }
}

// Undoes a row's filter in place, given the row above (zeros for the first); step is the bytes
// of a pixel (1, 2, 3, 4, 6 or 8), of which the row holds a whole number.
bool Unfilter(int filter, std::span<std::uint8_t> row, std::span<const std::uint8_t> above,
              std::size_t step) {
    const std::size_t n = row.size();
    std::uint8_t* r = row.data();
    const std::uint8_t* u = above.data();
    switch (filter) {
        case png::kFilterNone:
            return true;
        case png::kFilterSub:
            UnfilterPixels(r, u, n, step, [](int left, int, int) { return left; });
            return true;
        case png::kFilterUp:
            for (std::size_t i = 0; i < n; ++i) r[i] = static_cast<std::uint8_t>(r[i] + u[i]);
            return true;
        case png::kFilterAverage:
            UnfilterPixels(r, u, n, step, [](int left, int up, int) { return (left + up) / 2; });
            return true;
        case png::kFilterPaeth:
            UnfilterPixels(r, u, n, step, [](int a, int b, int c) { return Paeth(a, b, c); });
            return true;
        default:
            return false;
    }
}

// How the desktop's decoder gives a pixel of each colour type and depth (the samples read at
// their own depth) once its picture is made 8 bits a channel with straight alpha.
class PixelMaker {
public:
    explicit PixelMaker(const PngLayout& layout) : layout_(layout) {
        const int depth = layout.bitDepth;
        if (layout.colourType == png::kPalette) {
            // Indices past the palette read as index 0; a 1-bit picture has two entries.
            const std::size_t entries = depth == 1 ? 2 : layout.palette.size();
            table_.assign(256, 0);
            for (std::size_t i = 0; i < std::min(entries, layout.palette.size()); ++i) {
                table_[i] = layout.palette[i];
            }
            if (depth != 1) {
                for (std::size_t i = entries; i < 256; ++i) table_[i] = table_[0];
            }
        } else if (layout.colourType == png::kGrey && depth == 1) {
            table_ = {MakeRgba(0, 0, 0), MakeRgba(255, 255, 255)};
            if (layout.hasKey && layout.key[0] <= 1) {
                table_[layout.key[0]] &= 0x00FFFFFF;
            }
        } else if (layout.colourType == png::kGrey &&
                   (depth < 8 || (depth == 8 && layout.hasKey))) {
            // A grey palette, the key's entry transparent black.
            const int colours = 1 << depth;
            for (int i = 0; i < colours; ++i) {
                const int level = i * 255 / (colours - 1);
                table_.push_back(MakeRgba(level, level, level));
            }
            if (layout.hasKey && layout.key[0] < colours) table_[layout.key[0]] = 0;
        }
    }

    Rgba operator()(const std::uint16_t* s) const {
        if (!table_.empty()) return table_[s[0]];
        const bool wide = layout_.bitDepth == 16;
        const auto eight = [wide](std::uint16_t sample) {
            return wide ? Narrowed(sample) : static_cast<int>(sample);
        };
        switch (layout_.colourType) {
            case png::kGrey: {
                const int level = eight(s[0]);
                const int alpha = layout_.hasKey && s[0] == layout_.key[0] ? 0 : 255;
                return MakeRgba(level, level, level, alpha);
            }
            case png::kGreyAlpha:
                return MakeRgba(eight(s[0]), eight(s[0]), eight(s[0]), eight(s[1]));
            case png::kRgb: {
                const bool key = layout_.hasKey && s[0] == layout_.key[0] &&
                                 s[1] == layout_.key[1] && s[2] == layout_.key[2];
                return MakeRgba(eight(s[0]), eight(s[1]), eight(s[2]), key ? 0 : 255);
            }
            default:
                return MakeRgba(eight(s[0]), eight(s[1]), eight(s[2]), eight(s[3]));
        }
    }

private:
    const PngLayout& layout_;
    std::vector<Rgba> table_;
};

}  // namespace

DecodedPicture DecodePngPixels(const PngLayout& layout, PictureBytes inflated) {
    if (!layout.sound()) return {{}, layout.reason};
    if (inflated.size() < layout.rowBytes) return {{}, layout.DamageReason()};
    const auto width = static_cast<int>(layout.width), height = static_cast<int>(layout.height);
    Picture picture{width, height, std::vector<Rgba>(static_cast<std::size_t>(width) * height)};
    std::size_t at = 0;
    const auto next = [&](std::span<std::uint8_t> row) {
        if (inflated.size() - at < row.size()) return false;
        std::copy_n(inflated.begin() + static_cast<std::ptrdiff_t>(at), row.size(), row.begin());
        at += row.size();
        return true;
    };
    std::string reason = DecodePngRows(layout, next, picture.pixels);
    if (!reason.empty()) return {{}, std::move(reason)};
    return {std::move(picture), {}};
}

std::string DecodePngRows(const PngLayout& layout, const PngRowSource& next,
                          std::span<Rgba> pixels) {
    if (!layout.sound()) return layout.reason;
    if (pixels.size() != std::size_t{layout.width} * layout.height) return Undecodable();
    const int channels = Channels(layout.colourType), depth = layout.bitDepth;
    const std::size_t step =
        std::max<std::size_t>(1, static_cast<std::size_t>(channels * depth) / 8);
    const PixelMaker make(layout);
    // Two rows at a time, the one being decoded and the one above it.
    const std::size_t widest = 1 + RowBytes(layout.width, channels, depth);
    std::vector<std::uint8_t> current(widest), previous(widest);
    std::array<std::uint16_t, 4> samples{};
    for (const Pass& pass :
         layout.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWhole, 1)) {
        const std::uint32_t columns = Across(layout.width, pass.x, pass.dx);
        const std::uint32_t passRows = Across(layout.height, pass.y, pass.dy);
        if (columns == 0 || passRows == 0) continue;
        const std::size_t rowBytes = RowBytes(columns, channels, depth);
        for (std::uint32_t r = 0; r < passRows; ++r) {
            if (r > 0) {
                std::swap(current, previous);  // the row just decoded is above this one
            } else {
                std::fill_n(previous.begin(), 1 + rowBytes, std::uint8_t{0});  // none above
            }
            const std::span<std::uint8_t> filtered(current.data(), 1 + rowBytes);
            if (!next(filtered)) return layout.DamageReason();
            const int filter = filtered[0];
            const std::span<std::uint8_t> row = filtered.subspan(1);
            const std::span<const std::uint8_t> above(previous.data() + 1, rowBytes);
            if (!Unfilter(filter, row, above, step)) return layout.DamageReason();
            Rgba* out =
                pixels.data() + static_cast<std::size_t>(pass.y + r * pass.dy) * layout.width;
            const std::size_t dx = pass.dx;
            out += pass.x;
            if (depth == 8 && layout.colourType == png::kRgba) {
                // The commonest kind, taken a pixel at a time without the general path.
                const std::uint8_t* in = row.data();
                for (std::uint32_t c = 0; c < columns; ++c, in += 4) {
                    out[c * dx] = MakeRgba(in[0], in[1], in[2], in[3]);
                }
                continue;
            }
            if (depth == 8 && layout.colourType == png::kRgb && !layout.hasKey) {
                const std::uint8_t* in = row.data();
                for (std::uint32_t c = 0; c < columns; ++c, in += 3) {
                    out[c * dx] = MakeRgba(in[0], in[1], in[2]);
                }
                continue;
            }
            for (std::uint32_t c = 0; c < columns; ++c) {
                for (int k = 0; k < channels; ++k) {
                    const std::size_t index = static_cast<std::size_t>(c) * channels + k;
                    if (depth == 16) {
                        samples[k] = LoadBE16(row, 2 * index);
                    } else if (depth == 8) {
                        samples[k] = row[index];
                    } else {
                        const std::size_t bit = index * depth;
                        samples[k] = static_cast<std::uint16_t>(
                            (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1));
                    }
                }
                out[c * dx] = make(samples.data());
            }
        }
    }
    return {};
}

}  // namespace sigil
