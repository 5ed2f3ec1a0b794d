// Types shared by the generation core and its callers: colours, pack kinds, the snapshot
// handed to the generator, picture access and the message-box service.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ScopedInstall.h"

namespace sigil {

// 0x00BBGGRR, red in the lowest byte.
using TColor = std::uint32_t;

inline constexpr TColor kWhite = 0x00FFFFFF;
// What a pixel read yields outside a picture.
inline constexpr TColor kNoPixel = 0xFFFFFFFF;

inline constexpr int kSlotCount = 15;

using TypeCode = std::array<char, 4>;

struct PackKind {
    std::string_view name;         // "large", "small", "category"
    std::string_view description;  // "large app icons", ...
    std::int32_t width;            // high-density size; low density is half of it
    std::int32_t height;
    TypeCode typeCode;

    constexpr std::int32_t lowWidth() const { return width / 2; }
    constexpr std::int32_t lowHeight() const { return height / 2; }
};

struct Extent {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A picture's pixels as they lie in memory, for sources that keep them so: a 32-bit word a
// pixel, rows `stride` words apart, every word a pixel of the picture (none is kNoPixel).
struct PixelRows {
    enum class Order {
        TColor,  // 0x00BBGGRR
        Xrgb,    // 0xAARRGGBB, alpha ignored
    };
    const std::uint32_t* first = nullptr;  // pixel (0, 0)
    std::size_t stride = 0;
    Order order = Order::TColor;
};

// Read access to one slot picture. Reading a slot that holds no picture gives it a white
// picture of its nominal size first, which then stays in the slot; that is why the reads are
// not const.
class PixelSource {
public:
    virtual ~PixelSource() = default;

    // False when the slot holds no picture or its picture holds no image data. Never creates
    // the white picture.
    virtual bool IsDefined() const = 0;

    virtual Extent Size() = 0;

    // The colour at column x, row y (0, 0 top-left), or kNoPixel outside the picture.
    virtual TColor PixelAt(std::int32_t x, std::int32_t y) = 0;

    // Reads out.size() pixels of row y from column x on, each as PixelAt would give it.
    // Sources with direct access to their rows override this; the default asks PixelAt.
    virtual void ReadRow(std::int32_t x, std::int32_t y, std::span<TColor> out);

    // The rows themselves, which lets the encoder convert them without a copy, valid until
    // the picture changes; nothing for sources that do not keep their pixels so.
    virtual std::optional<PixelRows> Rows() { return std::nullopt; }
};

// The snapshot of one editor form's fifteen slots.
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

// Message-box flags and results, with the values the handheld tool chain has always used.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual int Show(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

// Shows a modal message through the installed service. With none installed the text goes to
// standard error and a question is answered Cancel.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);

// Installs a service (nullptr for the default) and returns the one it replaces.
MessageBoxService* InstallMessageBoxService(MessageBoxService* service);

// Installs a service for the lifetime of the guard.
using ScopedMessageBoxService = ScopedInstall<MessageBoxService*, &InstallMessageBoxService>;

}  // namespace sigil
