/*
 * Reduces optional text, given directly or as a JSON member, to its trimmed form or nothing, so
 * callers treat blank and missing alike.
 */
#include "main_runtime/medical/medical_text.h"

#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {

std::optional<std::string> countedText(const std::optional<std::string>& text) {
    if (!text || isBlank(*text)) return std::nullopt;
    return std::string(trimWhiteSpace(*text));
}

std::optional<std::string> countedText(const Json& record, std::string_view key) {
    return countedText(textOrNone(record, key));
}

}  // namespace tovera
