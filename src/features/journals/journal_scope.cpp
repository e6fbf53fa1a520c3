/*
 * Builds the scope that ties a journal document to an origin, a pharmacy and a person, and hashes
 * it into the document's key.
 */
#include "features/journals/journal_scope.h"

#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

Json journalScope(const std::string& origin, const HumanLoginResponse& login, const std::optional<JournalSubject>& subject) {
    Json scope = Json::object();
    scope["origin"] = origin;
    scope["pharmacy_id"] = login.user().pharmacyId();
    scope["human_id"] = login.user().id();
    if (subject) {
        if (subject->id) requireUuidId(*subject->id);
        // A subject without an id is written as null, so the scope still differs from one without
        // a subject.
        scope[subject->key] = subject->id ? Json(*subject->id) : Json(nullptr);
    }
    return scope;
}

std::string journalKey(const Json& scope) { return WireJson::canonicalHash(scope); }

}  // namespace tovera
