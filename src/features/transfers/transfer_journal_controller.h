#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/auth/login_bound_page.h"
#include "features/journals/transfer_intents.h"
#include "protocol/core/problem_details.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

class HumanCloudClient;

// What a transfer controller is made with for one login; the client and the
// journal outlive it.
struct TransferControllerInputs {
    HumanCloudClient* client = nullptr;
    HumanTransferIntents* intents = nullptr;
    LoginBinding binding;
};

// The problem codes a controller's runner gives for each kind of failure.
struct TransferRunCodes {
    const char* logTag;
    const char* unreachable;    // status 0
    const char* otherStatus;    // any status but 401, 403 and 0
    const char* malformed;      // a format failure
    const char* other;          // anything else, logged
};

// The runner both transfer controllers share: one guarded operation at a
// time, its failure turned into one problem code, then the journal read
// again. Results are applied only while the controller is active.
class TransferJournalController : public QObject {
    Q_OBJECT
public:
    TransferJournalController(TransferControllerInputs inputs, TransferRunCodes codes, QObject* parent = nullptr);

    bool active() const { return !disposed_ && inputs_.binding.isCurrent(); }
    bool busy() const noexcept { return busy_; }
    bool historyLoaded() const noexcept { return historyLoaded_; }
    bool disposed() const noexcept { return disposed_; }
    const std::optional<std::string>& problemCode() const noexcept { return problemCode_; }
    const std::optional<ProblemDetails>& problem() const noexcept { return problem_; }
    // The journal's entries for this login, oldest first.
    const std::vector<StoredTransferIntent>& history() const noexcept { return history_; }
    const HumanLoginResponse& session() const noexcept { return *inputs_.binding.login; }
    HumanCloudClient& client() const noexcept { return *inputs_.client; }

    // A guarded run with nothing to do: the journal is read again.
    QCoro::Task<void> load();
    void dispose();

signals:
    void changed();

protected:
    using Operation = std::function<QCoro::Task<void>()>;

    QCoro::Task<void> run(Operation operation);
    // Ends the running operation with a code of its own, without failing.
    void stopWith(std::string code) { problemCode_ = std::move(code); }
    void notify();
    // Fails with the state failure `ended` once the controller is no longer active: a send checks it first.
    void requireActive(const char* ended) const;

    const TransferControllerInputs& inputs() const noexcept { return inputs_; }

private:
    // Sets the code of the failure; a 401 is handed on, which may fail itself.
    QCoro::Task<void> mapFailure(std::exception_ptr failure);
    QCoro::Task<void> reload();

    TransferControllerInputs inputs_;
    TransferRunCodes codes_;
    bool busy_ = false;
    bool historyLoaded_ = false;
    bool disposed_ = false;
    std::optional<std::string> problemCode_;
    std::optional<ProblemDetails> problem_;
    std::vector<StoredTransferIntent> history_;
};

}  // namespace tovera
