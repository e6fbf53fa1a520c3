#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "features/returns/paid_return_backend.h"

namespace tovera {

class MainRuntime;
class OriginalReturnSale;

// What the Main's return screen stands on: one consistent read of the
// returnable sales and local returns, the screen's saved state, the one
// approval request of this Main, and the steps of a return through the
// workflow and the service. The read lists every returnable sale from the
// rows kept beside the order documents and builds in full only the opened
// sale and the original sales of the returns.
class MainPaidReturnBackend final : public PaidReturnBackend {
public:
    explicit MainPaidReturnBackend(MainRuntime& runtime) : runtime_(runtime) {}

    QCoro::Task<PaidReturnView> read(std::optional<std::string> opened) override;
    QCoro::Task<std::optional<Json>> readUi() override;
    QCoro::Task<void> saveUi(Json state) override;

    // The intent id; the screen state names it before the cloud is asked.
    QCoro::Task<std::string> prepare(ReturnDraft draft) override;
    QCoro::Task<void> requestApproval(ReturnDraft draft, std::vector<Json> lines,
                                      std::optional<std::string> orderNumber) override;
    // Sends the saved request, or reads its answer again; silent while the service cannot be reached.
    QCoro::Task<void> checkApproval() override;
    QCoro::Task<std::string> prepareApproved() override;
    QCoro::Task<void> dropApproval() override;

    // The committed result JSON text.
    QCoro::Task<std::string> execute(std::string returnId, bool cashConfirmed) override;
    QCoro::Task<void> recover(std::string returnId) override;
    QCoro::Task<void> cancel(std::string returnId) override;

    std::string uiKey() const;
    std::string approvalKey() const;

private:
    QCoro::Task<OriginalReturnSale> originalSale(std::string orderId);
    QCoro::Task<std::string> retainAndPrepare(PaidReturnIntent intent);

    MainRuntime& runtime_;
};

}  // namespace tovera
