#pragma once

#include <QString>

#include <exception>
#include <optional>

#include "app/ui/tovera_language.h"

namespace tovera {

// The words of a failure the Main auth controller holds, in both languages;
// none when there is no failure or nothing is to be shown for it (uploads
// paused: the pages show their own notice). `lacksLocalSequence` says that
// the controller has a snapshot whose last local sequence is none.
std::optional<Words> mainFailureWords(const std::exception_ptr& failure, bool lacksLocalSequence);

// The text without internal codes such as " (GAP-12)" or "(S3)", trimmed.
QString withoutInternalCodes(const QString& text);

}  // namespace tovera
