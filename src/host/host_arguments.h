#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <string>
#include <vector>

namespace tovera {

// The longest argument the app module receives, in UTF-16 code units.
inline constexpr qsizetype argumentUnitLimit = 32767;

// One argument as the app module receives it: its first argumentUnitLimit
// UTF-16 code units (one fewer where the cut would split a surrogate pair) as
// UTF-8. A text that is not valid UTF-16 (an unpaired surrogate) gives the
// empty text.
std::string toUtf8(QStringView wide);

// The same for an argument as the bytes of argv: bytes that are not valid
// UTF-8 give the empty text.
std::string toUtf8(QByteArrayView bytes);

// The program's arguments after its path, in order, each through toUtf8. On
// Windows they are split from the wide command line and argv is not read.
std::vector<std::string> readArguments(int argc, const char* const* argv);

}  // namespace tovera
