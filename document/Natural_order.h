// The order in which files fill the slots: by name, runs of digits by their value and everything
// else without regard to case, the same under every locale ("icon2" before "icon10").
#pragma once

#include <string_view>

namespace sigil {

// Over UTF-16 code units; Chars tells digits (IsDigit) and gives a unit's case-folded form
// (Folded), as each front end's text library knows them.
template <typename Chars>
bool NaturallyBefore(std::u16string_view a, std::u16string_view b, const Chars& chars) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (chars.IsDigit(a[i]) && chars.IsDigit(b[j])) {
            const std::size_t startA = i, startB = j;
            while (i < a.size() && chars.IsDigit(a[i])) ++i;
            while (j < b.size() && chars.IsDigit(b[j])) ++j;
            std::u16string_view digitsA = a.substr(startA, i - startA);
            std::u16string_view digitsB = b.substr(startB, j - startB);
            while (digitsA.size() > 1 && digitsA[0] == u'0') digitsA.remove_prefix(1);
            while (digitsB.size() > 1 && digitsB[0] == u'0') digitsB.remove_prefix(1);
            if (digitsA.size() != digitsB.size()) return digitsA.size() < digitsB.size();
            if (const int order = digitsA.compare(digitsB); order != 0) return order < 0;
            continue;
        }
        const char16_t charA = chars.Folded(a[i]), charB = chars.Folded(b[j]);
        if (charA != charB) return charA < charB;
        ++i, ++j;
    }
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b;
}

}  // namespace sigil
