#pragma once

#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {

class HumanLoginResponse;

// What a journal kept per branch or per count adds to its scope: the key
// ("branch_id" or "count_id") and the identifier, none for the pharmacy default.
struct JournalSubject {
    std::string key;
    std::optional<std::string> id;
};

// The scope of a journal document: origin, pharmacy_id and human_id, then the
// subject when the journal has one. An identifier that is not UUID text fails
// with "Expected UUID id" before anything is read or written.
Json journalScope(const std::string& origin, const HumanLoginResponse& login,
                  const std::optional<JournalSubject>& subject = std::nullopt);
// The entry key of a scope: its canonical hash.
std::string journalKey(const Json& scope);

}  // namespace tovera
