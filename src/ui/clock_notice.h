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
// While the clock holds Main's steps back: nothing is recorded until it is
// right, with where to set it.
Words clockHoldsBusinessWords();
// Main's sign-in has run out, or the clock lies outside the window its token
// allows.
Words clockOutsideSignInWords();

// The size of the offset in words of the language in force: "less than a
// minute", minutes below 120, hours below 48, else days.
QString clockGapWords(std::chrono::microseconds offset);

}  // namespace tovera
