#pragma once

#include <cstdint>
#include <optional>

#include "main_runtime/sales/laid_over_decodes.h"
#include "main_runtime/sales/sale_records.h"

namespace tovera {

class SqliteConnection;

// The rows the Main's receipts recorded that the installed checkpoint does not
// hold yet, by kind, each replacing an earlier one of its id, decoded with
// their lookups. Every snapshot lays them over the installed rows, and a
// transfer's receipts add a lot per line until they are sent, so one
// connection keeps them while they cannot have moved: no row of the receipts,
// the outbox or the Main's metadata written or rolled back on it, and no commit
// by another connection.
class PendingReceiptRecords {
public:
    // The records as the connection's rows stand now.
    static const SaleRecords::HeldKinds& of(SqliteConnection& db);

private:
    struct Inputs {
        std::uint64_t receiptWrites = 0;
        std::uint64_t outboxWrites = 0;
        std::uint64_t metadataWrites = 0;
        std::int64_t otherCommits = 0;

        static Inputs of(SqliteConnection& db);
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };

    SaleRecords::HeldKinds read(SqliteConnection& db);

    std::optional<Inputs> inputs_;
    SaleRecords::HeldKinds kinds_;
    // A receipt read again is not decoded again.
    LaidOverDecodes decodes_;
};

}  // namespace tovera
