#pragma once

#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/journals/payment_intents.h"
#include "features/journals/transfer_intents.h"
#include "features/transfers/transfer_management_controller.h"
#include "features/transfers/transfer_recovery_controller.h"
#include "protocol/core/decode.h"
#include "support/fake_human_service.h"
#include "support/file_secure_store.h"
#include "support/run_task.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"

namespace tovera::test {

// The transfer work of the crash test, shared by the process that is killed
// and the test that settles what it left: the owner moves "TR-A" from a
// retail branch to the warehouse (approve, dispatch, release one unit,
// receive one unit) and "TR-B" to another retail branch (approve, cancel),
// one step a call, over a transfer journal in a store file.
class TransferWork {
public:
    struct Places {
        std::string downtown;
        std::string warehouse;
        std::string harbour;
        std::string product;
        std::string box;
    };
    using Tell = std::function<void(const std::string&)>;

    TransferWork(const QString& storePath, const std::string& origin, const QSslConfiguration& tls, Places places)
        : store_(storePath), client_(origin, untimedCloudSettings(tls)), intents_(store_, origin),
          places_(std::move(places)) {}

    bool signIn() {
        login_ = std::make_shared<const HumanLoginResponse>(runTask(client_.login(
            {FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword})));
        branches_ = runTask(client_.listOwnerBranches(*login_));
        const HumanAuthController::Login bound = login_;
        LoginBinding binding{.login = bound,
                             .isCurrent = [] { return true; },
                             .onSessionProblem = [](ProblemDetails) -> QCoro::Task<void> { co_return; },
                             .allBranches = [this] { return branches_; }};
        TransferControllerInputs inputs{&client_, &intents_, binding};
        manage_ = std::make_unique<TransferManagementController>(inputs, [] { return HumanPaymentIntents::newId(); });
        recovery_ = std::make_unique<TransferRecoveryController>(inputs);
        runTask(manage_->load());
        return manage_->historyLoaded();
    }

    // The journal as stored now; fails when it does not decode.
    std::vector<StoredTransferIntent> entries() { return runTask(intents_.list(*login_)); }

    // Every unsettled action: a creation or a warehouse receipt by sending its
    // retained text again, any other by reading its transfer, which settles an
    // approval or a dispatch from what it shows and sends a release or a
    // cancellation again as retained.
    void settle(const Tell& tell) {
        runTask(manage_->load());
        // Each run reads the journal again, so the entries are walked as they were.
        const std::vector<StoredTransferIntent> entries = manage_->history();
        for (const StoredTransferIntent& entry : entries) {
            if (entry.settled()) continue;
            if (entry.kind() == "CREATE") {
                runTask(manage_->recoverCreation());
            } else if (entry.kind() == "WAREHOUSE_RECEIVE") {
                runTask(recovery_->load());
                runTask(recovery_->recover(entry.id()));
                tell("recover " + recovery_->problemCode().value_or("ok"));
                continue;
            } else {
                runTask(manage_->read(*entry.transferId()));
            }
            tell("settle " + entry.kind() + " " + code());
        }
    }

    // One step further on each transfer.
    void advance(const Tell& tell) {
        advance("TR-A", places_.warehouse, tell);
        advance("TR-B", places_.harbour, tell);
    }

    // The transfer a confirmed creation of this request number made.
    std::optional<std::string> transferOf(const std::string& number) {
        runTask(manage_->load());
        for (const StoredTransferIntent& entry : manage_->history()) {
            if (entry.kind() != "CREATE" || entry.state() != "CONFIRMED" || !entry.rawResponse()) continue;
            if (syncObject(entry.rawRequest()).value("request_number", "") != number) continue;
            return syncObject(*entry.rawResponse()).at("id").get<std::string>();
        }
        return std::nullopt;
    }

    void dispose() {
        manage_->dispose();
        recovery_->dispose();
    }

private:
    std::string code() const { return manage_->problemCode().value_or("ok"); }
    bool has(const std::string& kind, const std::string& transferId) const {
        for (const StoredTransferIntent& entry : manage_->history()) {
            if (entry.kind() == kind && entry.transferId() == transferId && entry.state() != "REJECTED") return true;
        }
        return false;
    }

    void advance(const std::string& number, const std::string& destination, const Tell& tell) {
        const std::optional<std::string> id = transferOf(number);
        if (!id) {
            if (manage_->pendingCreation()) return;
            runTask(manage_->selectProduct("CENTRAL", places_.product));
            manage_->addLine(std::nullopt, "2", places_.box);
            runTask(manage_->create(destination, number, places_.downtown));
            tell("create " + number + " " + code());
            return;
        }
        runTask(manage_->read(*id));
        if (!manage_->detail()) return;
        const std::string status = manage_->detail()->status();
        const std::string allocation =
            manage_->detail()->allocations().empty() ? "" : manage_->detail()->allocations()[0].value("id", "");
        if (status == "DRAFT" && manage_->canApprove()) {
            runTask(manage_->approve());
            tell("approve " + number + " " + code());
        } else if (number == "TR-B" && status == "APPROVED" && manage_->canCancel() && !has("CANCEL", *id)) {
            runTask(manage_->cancel("Not needed"));
            tell("cancel " + number + " " + code());
        } else if (status == "APPROVED" && manage_->canDispatch()) {
            runTask(manage_->dispatch());
            tell("dispatch " + number + " " + code());
        } else if (status == "IN_TRANSIT" && manage_->canRelease() && !has("RELEASE", *id)) {
            runTask(manage_->release(allocation, "1.000000", "Broken box"));
            tell("release " + number + " " + code());
        } else if (status == "IN_TRANSIT" && manage_->canReceive() && !has("WAREHOUSE_RECEIVE", *id)) {
            runTask(manage_->receive(std::vector<std::pair<std::string, std::string>>{{allocation, "1.000000"}}, "WR-A"));
            tell("receive " + number + " " + code());
        }
    }

    FileSecureStore store_;
    HumanCloudClient client_;
    HumanTransferIntents intents_;
    Places places_;
    HumanAuthController::Login login_;
    std::vector<OwnerBranch> branches_;
    std::unique_ptr<TransferManagementController> manage_;
    std::unique_ptr<TransferRecoveryController> recovery_;
};

}  // namespace tovera::test
