#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <string>
#include <vector>

#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/write/branch_writer.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/json.h"
#include "protocol/core/exact_values.h"

namespace tovera {

class MainStorage;
class OriginalReturnSale;
class PaidReturnIntent;
class PaidReturnQuote;
class PaidReturnWorkflow;
class SqliteConnection;
class StorageTransaction;

// What the service is given by the runtime's wiring. The in-transaction ones
// run on the storage worker inside the command's transaction.
struct PaidReturnServicePorts {
    std::function<ProtocolInstant()> now;
    std::function<QCoro::Task<MainSaleContext>()> saleContext;
    std::function<MainSaleContext(SqliteConnection&)> contextInTransaction;
    std::function<OriginalReturnSale(const StorageTransaction&, const PaidReturnIntent&)> loadSale;
    std::function<void(const StorageTransaction&, const MainSaleContext&, const PaidReturnIntent&)> verifyReturn;
    LeaseCheck verifyLease;
};

// Records an authorized paid return as one SALE_RETURN command: the stock
// back, the refund, the documents and the original order's return state. The
// payload is frozen before the commit, so a retry sends the same operation.
class MainPaidReturnService {
public:
    MainPaidReturnService(MainStorage& storage, PaidReturnWorkflow& workflow, PaidReturnServicePorts ports);

    // `cashConfirmed`: the operator confirmed handing the money back.
    QCoro::Task<StoredLocalResult> execute(std::string returnId, bool cashConfirmed);

    // Refuses a quote the original sale does not support.
    static void validate(const OriginalReturnSale& sale, const PaidReturnIntent& intent, const PaidReturnQuote& quote);
    static std::string originalTax(const Json& line);
    static std::vector<Json> localRefunds(const PaidReturnIntent& intent, const Json& quote);

    std::string actor() const;

private:
    QCoro::Task<std::string> frozenPayload(std::string returnId, std::string authorizationId, std::string startedAt);
    // Cancels a claimed return whose commit its sale refused.
    QCoro::Task<void> giveUpClaim(std::string returnId);

    MainStorage& storage_;
    PaidReturnWorkflow& workflow_;
    PaidReturnServicePorts ports_;
};

}  // namespace tovera
