#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"
#include "transport/human_cloud_client.h"

// The checks the user-account calls share: required statuses, answer shapes
// and the identifiers they put into paths.
namespace tovera::human_answer {

// Exactly this status after the 2xx gate, else the message.
void requireDirect(const HumanAnswer& answer, int status, const char* message);
// Exactly this status and an object body, else the message.
const Json& directObject(const HumanAnswer& answer, int status, const char* message);
// Any 2xx with an object body, else the message.
const Json& objectOr(const HumanAnswer& answer, const char* message);
// A list whose elements are all objects, copied, else the message.
std::vector<Json> objectsOf(const Json& list, const char* message);

// Each row decoded as the record, read in the given context.
template <typename Record, typename... Context>
std::vector<Record> recordsOf(const std::vector<Json>& rows, const Context&... context) {
    std::vector<Record> records;
    records.reserve(rows.size());
    for (const Json& row : rows) records.emplace_back(row, context...);
    return records;
}

// "/" and the identifier, a UUID checked under "id" and sent as given, encoded.
std::string idSegment(const std::string& id);
// The same in lower case.
std::string lowerIdSegment(const std::string& id);
// The same, checked under another key: "Expected string <key>", "Expected UUID <key>".
std::string idSegment(const std::string& id, std::string_view key);
// "k=v&k2=v2" with every name and value encoded; empty when there are none.
std::string joinedQuery(const std::vector<std::pair<std::string, std::string>>& parts);
// "/api/v1/identity/pharmacies/<the signed-in user's pharmacy>".
std::string pharmacyPath(const HumanLoginResponse& login);

}  // namespace tovera::human_answer
