#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/receiving/receiving_records.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"

namespace tovera {

class BundleReceipt;
class MainRuntime;
class MainSaleContext;
class SaleCatalogueSnapshot;
class SqliteConnection;

// The receiving controller's way into the Main: the view it shows, the
// PURCHASE_RECEIPT command of schema "6" made from a draft, carrying it out
// and asking whether it committed, the screen's durable state and new
// suppliers. Its answers all come from the Main database and catalogue.
// The controller's operations are virtual so tests can fail one of them.
class MainReceivingBackend {
public:
    explicit MainReceivingBackend(MainRuntime& runtime, IdMaker newId = tovera::newId);
    virtual ~MainReceivingBackend() = default;

    virtual QCoro::Task<ReceivingView> read();
    virtual QCoro::Task<ReceivingAction> prepare(std::string actionId, ReceivingDraft draft);
    // The stored result JSON text of the committed command.
    virtual QCoro::Task<std::string> receive(ReceivingAction action);
    virtual QCoro::Task<bool> committed(ReceivingAction action);
    virtual QCoro::Task<std::optional<Json>> readUi();
    virtual QCoro::Task<void> saveUi(Json state);
    virtual QCoro::Task<std::string> addSupplier(std::string supplierId, std::string name,
                                                 std::optional<std::string> phone);

    // The execution context kept in the action.
    static MainSaleContext context(const ReceivingAction& action);
    std::string key() const;

    // Whether the product is already set up at this branch: a server
    // initialization here, or one recorded by an earlier receipt on this Main.
    static bool initialized(const SaleCatalogueSnapshot& snapshot, SqliteConnection& db,
                            const std::string& pharmacyProductId);
    // The box selling price the branch already knows for the product row.
    static std::optional<std::string> knownPrice(const SaleCatalogueSnapshot& snapshot, const Json& productRow,
                                                 const std::string& branchId);
    static std::string syncState(const std::optional<BundleReceipt>& answer);
    // syncState of the upload, "incorporated" once an installed checkpoint holds it.
    static std::string uploadState(SqliteConnection& db, const std::string& operationId);

private:
    MainRuntime& runtime_;
    IdMaker newId_;
};

}  // namespace tovera
