// The three kinds of icon pack: their sizes and database type codes.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Types.h"

namespace sigil {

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
