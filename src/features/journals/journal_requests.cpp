/*
 * Finds and drops entries by request id in a JSON list the caller holds, leaving it to the caller
 * to save the document.
 */
#include "features/journals/journal_requests.h"

#include "protocol/core/members.h"

namespace tovera {

std::optional<std::size_t> requestIndex(const Json& entries, const std::string& requestId) {
    for (std::size_t at = 0; at < entries.size(); ++at) {
        if (sameIdText(stringField(entries.at(at), "request_id"), requestId)) return at;
    }
    return std::nullopt;
}

bool dropRequest(Json& entries, const std::string& requestId) {
    const std::optional<std::size_t> index = requestIndex(entries, requestId);
    // Only the first match goes, and later entries move down one, so indexes taken earlier no
    // longer hold.
    if (index) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*index));
    return index.has_value();
}

}  // namespace tovera
