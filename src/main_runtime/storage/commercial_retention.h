#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// One local document as the retention rules see it.
struct CommercialDocument {
    std::string kind;
    std::string id;
    Json raw;
    // Filled by the sweep: the order recovery object and the owner operation ids.
    std::optional<Json> recovery;
    std::vector<std::string> ownerOperationIds;

    std::string key() const { return kind + "/" + id; }
};

// The pure identity rules of the commercial retention sweep, one JSON value at
// a time and without the database. Every identifier returned is lower-cased,
// so identifiers match regardless of letter case.
class MainCommercialRetention {
public:
    // Whether `status` ends a document of commercial class `commercialClass`.
    static bool final(std::string_view commercialClass, std::string_view status);
    // The latest activity time of an object, or nothing.
    static std::optional<ProtocolInstant> latest(const Json& object);
    // The identifiers a JSON value refers to, at any depth and inside embedded JSON texts.
    static std::set<std::string> references(const Json& value);
    // The identifiers a document is known by.
    static std::set<std::string> aliases(const CommercialDocument& document);
    // The root commercial document a line document belongs to, among `documents`.
    static const CommercialDocument* parent(const CommercialDocument& document,
                                            const std::vector<CommercialDocument>& documents);

    // The commercial class of a root kind, or nothing for other kinds.
    static std::optional<std::string_view> classOf(std::string_view kind);
};

}  // namespace tovera
