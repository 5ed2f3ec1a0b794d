// The three kinds of icon pack, each of fifteen slots: their sizes and database type codes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sigil {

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

inline constexpr PackKind kLargeAppIcons{"large", "large app icons", 44, 44, {'Q', 'v', 'a', 'i'}};
inline constexpr PackKind kSmallAppIcons{"small", "small app icons", 30, 18, {'Q', 'v', 's', 'i'}};
inline constexpr PackKind kCategoryIcons{
    "category", "category icons", 18, 18, {'Q', 'v', 'c', 'i'}};
inline constexpr std::array<PackKind, 3> kPackKinds = {kLargeAppIcons, kSmallAppIcons,
                                                       kCategoryIcons};

// The kind whose type code this is, if any.
std::optional<PackKind> PackKindByTypeCode(const TypeCode& typeCode);
// The kind of this name ("large", "small", "category"), if any.
std::optional<PackKind> PackKindByName(std::string_view name);

}  // namespace sigil
