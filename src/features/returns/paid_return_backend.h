#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/returns/return_draft_builder.h"
#include "protocol/core/json.h"
#include "protocol/returns/paid_return_approval.h"

namespace tovera {

// What the return screen's controller asks of the Main: the Main's own
// backend, or a scripted one in the screen's tests.
class PaidReturnBackend {
public:
    virtual ~PaidReturnBackend() = default;

    // Every returnable sale as the list shows it, the `opened` one in full
    // with its lines, lots and payments, as are the original sales of the
    // returns.
    virtual QCoro::Task<PaidReturnView> read(std::optional<std::string> opened) = 0;
    virtual QCoro::Task<std::optional<Json>> readUi() = 0;
    virtual QCoro::Task<void> saveUi(Json state) = 0;
    // The intent id; the screen state names it before the cloud is asked.
    virtual QCoro::Task<std::string> prepare(ReturnDraft draft) = 0;
    virtual QCoro::Task<void> requestApproval(ReturnDraft draft, std::vector<Json> lines,
                                              std::optional<std::string> orderNumber) = 0;
    virtual QCoro::Task<void> checkApproval() = 0;
    virtual QCoro::Task<std::string> prepareApproved() = 0;
    virtual QCoro::Task<void> dropApproval() = 0;
    // The committed result JSON text.
    virtual QCoro::Task<std::string> execute(std::string returnId, bool cashConfirmed) = 0;
    virtual QCoro::Task<void> recover(std::string returnId) = 0;
    virtual QCoro::Task<void> cancel(std::string returnId) = 0;
};

}  // namespace tovera
