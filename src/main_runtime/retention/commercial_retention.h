#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

class MainStorage;
class MainStoreScope;
class StorageTransaction;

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

// The first root or line document, in document order, whose lower-cased id is the given one.
using CommercialDocumentFinder = std::function<std::optional<CommercialDocument>(const std::string& lowerId)>;

// What a sweep reports: nothing beyond having committed.
struct CommercialRetentionReport {};

// Removes finished commercial documents that the installed checkpoint holds
// and nothing live still reaches, leaving a proof of each; and holds the pure
// identity rules of that decision, one JSON value at a time. Every identifier
// the rules return is lower-cased, so identifiers match regardless of letter case.
class MainCommercialRetention {
public:
    // Rows read from the database per page and graph rows written per batch: the
    // sweep never holds more of a table at once.
    static constexpr std::size_t kPageRows = 500;

    explicit MainCommercialRetention(MainStorage& storage) : storage_(storage) {}

    // One writer job and one transaction; on failure nothing of the sweep remains.
    QCoro::Task<CommercialRetentionReport> sweep() const;
    // The sweep over a write transaction the caller holds, for a caller already
    // inside a writer job; on failure that transaction must be rolled back.
    static CommercialRetentionReport sweepInTransaction(const StorageTransaction& transaction,
                                                        const MainStoreScope& scope,
                                                        std::size_t pageRows = kPageRows);

    // Whether `status` ends a document of commercial class `commercialClass`.
    static bool final(std::string_view commercialClass, std::string_view status);
    // The latest activity time of an object, or nothing.
    static std::optional<ProtocolInstant> latest(const Json& object);
    // The identifiers a JSON value refers to, at any depth and inside embedded JSON texts.
    static std::set<std::string> references(const Json& value);
    // The identifiers a document is known by.
    static std::set<std::string> aliases(const CommercialDocument& document);
    // The root commercial document a line document belongs to, or nothing.
    static std::optional<CommercialDocument> parent(const CommercialDocument& document,
                                                    const CommercialDocumentFinder& find);

    // The commercial class of a root kind, or nothing for other kinds.
    static std::optional<std::string_view> classOf(std::string_view kind);
    // Whether the kind is a line kind that walks up to a parent.
    static bool isLineKind(std::string_view kind);

private:
    MainStorage& storage_;
};

// The original sale of a paid return, whether its document is still kept or
// was removed by retention and is rebuilt from the stored command results.
class RetainedCommercialEvidence {
public:
    // The live sale document, the rebuilt essentials of a removed one, or nothing.
    static std::optional<Json> orderForReturn(const StorageTransaction& transaction, const std::string& orderId);
    static QCoro::Task<std::optional<Json>> orderForReturn(MainStorage& storage, std::string orderId);

    // The essentials of a sale that a removal proof's recovery hash covers.
    static Json saleEssentials(const std::string& orderId, const Json& status, const Json& version,
                               const Json& approvalActor, const Json& approvalRequestId, const Json& commercial,
                               const Json& receipt, const Json& capturedTotal);
};

}  // namespace tovera
