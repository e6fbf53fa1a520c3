#pragma once

#include <QString>

#include <optional>
#include <span>
#include <string_view>

namespace tovera::accounting {

// One code of the audit trail with its English and Arabic words.
struct AuditWord {
    std::string_view code;
    const char* english;
    const char* arabic;
};

// The kinds of record a change concerns, in the kind picker's order.
std::span<const AuditWord> auditTargetWords();
// What was done.
std::span<const AuditWord> auditActionWords();
// The fields whose before and after values are shown; any other field is never shown.
std::span<const AuditWord> auditFieldWords();
// The code values a field can hold; any other code is never shown.
std::span<const AuditWord> auditCodeWords();

// The code's word in the table, in Arabic or English; none when the table lacks it.
std::optional<QString> auditWord(std::span<const AuditWord> table, std::string_view code, bool arabic);

}  // namespace tovera::accounting
