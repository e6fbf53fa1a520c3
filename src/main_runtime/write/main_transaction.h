#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "main_runtime/storage/main_storage.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {

class SqliteConnection;

// The write capability of one local command, handed by the branch writer to
// the owner's body. Every row it writes carries the command's operation id
// (stock effects also its local sequence), so the whole command lands in the
// transaction that writes its envelope. Copies share one validity, which ends
// the moment the body returns or throws; it commits and rolls back nothing.
class MainTransaction {
public:
    MainTransaction(StorageTransaction transaction, SupportedOperation operation, ProtocolInt64 localSequence,
                    std::string operationId);

    const SupportedOperation& operation() const noexcept { return operation_; }
    const ProtocolInt64& localSequence() const noexcept { return localSequence_; }
    const std::string& operationId() const noexcept { return operationId_; }

    // The open connection, for an owner that writes a table of its own.
    SqliteConnection& connection() const;
    // The storage's reads over the same open transaction, for shared readers.
    const StorageTransaction& storage() const;

    // Replaces a document of the same kind and id.
    void putDocument(std::string_view kind, std::string_view id, std::string_view rawJson) const;
    // A signed stock movement of one lot.
    void addStockEffect(const Quantity& delta, std::string_view effectId, std::string_view lotId) const;
    // A zero stock effect with its hold and quarantine movement.
    void addBucketEffect(const Quantity& holdDelta, std::string_view effectId, std::string_view lotId,
                         const Quantity& quarantineDelta) const;
    // "RECALL_QUARANTINE", "EXPIRY_OUT" or "SUPPLIER_RETURN_OUT" of a positive quantity.
    void addDirectiveEffect(std::string_view effectId, std::string_view lotId, std::string_view movement,
                            const Quantity& quantity) const;
    void addSupplierReturnEffect(bool fromQuarantine, std::string_view effectId, std::string_view lotId,
                                 const Quantity& quantity) const;
    void establishItem(std::string_view commandId, std::string_view pharmacyProductId,
                       std::string_view rawJson) const;
    void establishPurchaseItem(const Json& item, std::string_view pharmacyProductId,
                               std::string_view receiptId) const;
    void establishTransferItem(const Json& item, std::string_view pharmacyProductId,
                               std::string_view receiptId) const;
    // The first identity of a (kind, id) stays.
    void receiptMetadata(std::string_view id, std::string_view kind, const Json& value) const;
    void capturePayment(const Json& capture, std::string_view orderId) const;

    // Ends the capability for every copy; the writer calls it after the body.
    void expire() const noexcept;

private:
    // The connection once the capability is known to be valid.
    SqliteConnection& live() const;
    bool isType(std::string_view type) const { return operation_.operationType() == type; }
    bool isTypeAndSchema(std::string_view type, std::string_view schema) const;
    void writeStockEffect(SqliteConnection& db, const Quantity& delta, std::string_view effectId,
                          std::string_view lotId) const;
    void writeBucketRow(SqliteConnection& db, std::string_view effectId, const Quantity& holdDelta,
                        const Quantity& quarantineDelta) const;
    void writeInitializationItem(SqliteConnection& db, std::string_view pharmacyProductId,
                                 std::string_view commandId, std::string_view rawJson) const;

    StorageTransaction transaction_;
    SupportedOperation operation_;
    ProtocolInt64 localSequence_;
    std::string operationId_;
    std::shared_ptr<bool> valid_;
};

// The quantity with its sign turned.
Quantity negated(const Quantity& quantity);

}  // namespace tovera
