#pragma once

#include <QString>

#include <chrono>

#include "ui/tovera_language.h"

namespace tovera {

class NoticeBanner;

// "main-clock-off": this computer's clock is off by `offset`, the server's
// time minus this computer's, so zero or more means it is behind.
NoticeBanner* clockOffNotice(std::chrono::microseconds offset);

// The notice's headline in both languages: "This computer's clock is <gap>
// behind the server." or "... ahead of the server.".
Words clockOffHeadline(std::chrono::microseconds offset);
// The notice's first advice: where on this computer the clock is set.
Words setTheClockWords();

// The size of the offset in words of the language in force: minutes below
// 120, hours below 48, else days.
QString clockGapWords(std::chrono::microseconds offset);

}  // namespace tovera
