#pragma once

#include <QString>

#include <string_view>

namespace tovera {

// Whether the file's SHA-256, read as a stream, is `expectedHex` (compared in
// lower case). Throws StateError when the file cannot be read.
bool fileHasSha256(const QString& path, std::string_view expectedHex);

}  // namespace tovera
