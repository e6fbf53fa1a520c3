#pragma once

#include <QString>

#include <chrono>
#include <exception>
#include <utility>

#include "ui/design/tv_tone.h"

namespace tovera {

// The words of a paid return's stage in the language in force, and its tone.
QString stageWords(const QString& stage);
TvTone stageTone(const QString& stage);

// The words of a return reason code; every unknown code is "Other".
QString returnReasonWords(const QString& reason, bool arabic);
// The words of a pack state; every state but SEALED and OPENED is "Damaged".
QString packWords(const QString& pack);

// A failure of a return step as a headline and a second line (empty for none).
std::pair<QString, QString> failureWords(const std::exception_ptr& failure);
// Whole seconds, halves away from zero, of a delay counted in whole milliseconds.
long long roundedSeconds(std::chrono::microseconds delay);

}  // namespace tovera
