#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/transfers/transfer_journal_controller.h"

namespace tovera {

// The saved transfer actions of one login and the recovery of a warehouse
// receipt in doubt by sending its retained request again.
class TransferRecoveryController : public TransferJournalController {
    Q_OBJECT
public:
    explicit TransferRecoveryController(TransferControllerInputs inputs, QObject* parent = nullptr);

    const std::vector<StoredTransferIntent>& entries() const noexcept { return history(); }
    // The active warehouse of the pharmacy a receipt entry was sent to; none for other kinds.
    std::optional<OwnerBranch> warehouse(const StoredTransferIntent& entry) const;
    bool canRecover(const StoredTransferIntent& entry) const;
    // The entry's retained request as an object.
    static Json request(const StoredTransferIntent& entry);

    QCoro::Task<void> recover(std::string id);
};

}  // namespace tovera
