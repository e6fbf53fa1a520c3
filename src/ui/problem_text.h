#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ui/tovera_language.h"

namespace tovera {

class ProblemDetails;

// "Tovera cannot be reached…": the words for a request that got no answer.
Words serviceUnreachableWords();

// A screen's own words for the problems it knows.
struct ProblemTextWords {
    std::map<std::string, Words> codes;  // by refusal code
    std::map<int, Words> statuses;       // by HTTP status
    // A finished text for a problem, or none to let the tables decide.
    std::function<std::optional<QString>(const ProblemDetails&)> special;
    Words unreachable = serviceUnreachableWords();
    // Whether the server's own detail may be shown.
    bool serverWords = true;
};

// One sentence in the language in force for any failure; the empty text for
// none, so a screen may call it unconditionally. No answer at all wins over
// every word a screen supplies; a code's words win over a status's, and both
// over the server's.
QString problemText(const std::exception_ptr& failure, const ProblemTextWords& words = {});

// "Other": the one word that label lists fall back to.
QString otherWords();

}  // namespace tovera
