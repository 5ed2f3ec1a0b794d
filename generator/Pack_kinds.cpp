/*
 * Looks up a pack kind by type code or by name, both through one linear search over kPackKinds.
 */
#include "Pack_kinds.h"

#include <algorithm>

namespace sigil {

namespace {

// Returns a copy of the first match, or nothing; name comparison is exact, including case.
template <typename Matches>
std::optional<PackKind> FindKind(Matches matches) {
    const auto found = std::find_if(kPackKinds.begin(), kPackKinds.end(), matches);
    if (found == kPackKinds.end()) return std::nullopt;
    return *found;
}

}  // namespace

std::optional<PackKind> PackKindByTypeCode(const TypeCode& typeCode) {
    return FindKind([&](const PackKind& kind) { return kind.typeCode == typeCode; });
}

std::optional<PackKind> PackKindByName(std::string_view name) {
    return FindKind([&](const PackKind& kind) { return kind.name == name; });
}

}  // namespace sigil
