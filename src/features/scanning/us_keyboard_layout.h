#pragma once

#include <QString>

#include <cstdint>

namespace tovera {

// What a key types under the US layout, so a scan made while an Arabic (or any
// non-Latin) layout is active reads the same: a character of ASCII units stays
// as it is, a letter or symbol key under another layout becomes its US
// character (shifted when `shift`), anything else stays as typed.
QString sameOnAnyLayout(std::uint32_t physicalKey, const QString& character, bool shift);

}  // namespace tovera
