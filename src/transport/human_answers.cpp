/*
 * Checks answers and builds path pieces for the user-account calls. Each check throws a
 * FormatException with the caller's message, so a call can decode what comes back without testing
 * its shape again.
 */
#include "transport/human_answers.h"

#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "transport/url_encoding.h"

namespace tovera::human_answer {

void requireDirect(const HumanAnswer& answer, int status, const char* message) {
    if (answer.status != status) throw FormatException(message);
}

const Json& directObject(const HumanAnswer& answer, int status, const char* message) {
    requireDirect(answer, status, message);
    return objectOr(answer, message);
}

const Json& objectOr(const HumanAnswer& answer, const char* message) {
    if (!answer.body.is_object()) throw FormatException(message);
    // The result refers into the answer, so the answer must outlive it; a temporary answer would
    // leave it dangling.
    return answer.body;
}

std::vector<Json> objectsOf(const Json& list, const char* message) {
    if (!list.is_array()) throw FormatException(message);
    std::vector<Json> objects;
    for (const Json& element : list) {
        // One element of another type rejects the whole list; rows are not skipped.
        if (!element.is_object()) throw FormatException(message);
        objects.push_back(element);
    }
    return objects;
}

std::string idSegment(const std::string& id) { return idSegment(id, "id"); }

std::string lowerIdSegment(const std::string& id) { return lowerAscii(idSegment(id)); }

std::string idSegment(const std::string& id, std::string_view key) {
    // The identifier is wrapped in a one-member object so that uuidField() can check it and name
    // the key in its message.
    return "/" + encodePathComponent(uuidField(Json{{std::string(key), id}}, key));
}

std::string joinedQuery(const std::vector<std::pair<std::string, std::string>>& parts) {
    const std::string query = queryString(parts);
    // Drops the leading "?" that queryString() puts before a query, so "?k=v" becomes "k=v"; an
    // empty query has none to drop.
    return query.empty() ? query : query.substr(1);
}

std::string pharmacyPath(const HumanLoginResponse& login) {
    return "/api/v1/identity/pharmacies/" + encodePathComponent(login.user().pharmacyId());
}

}  // namespace tovera::human_answer
