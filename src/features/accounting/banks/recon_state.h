#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/accounting/banks/recon_data.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/submit_lock.h"

namespace tovera::banks {

class CloudBanksApi;

// The message a command leaves for the page read after it: shown once, by
// the next body, which empties it.
struct ReconFlash {
    std::optional<QString> done;
};

// The state of one reading of a statement's reconciliation: the line chosen
// for help, the message and refusal shown, and the one runner of every
// command of the page. A command runs only while no other does; a success
// reads the page again, a refusal stays on the page, and a command whose
// outcome is unknown reads again too, so the page shows what the service holds.
class ReconState : public QObject {
    Q_OBJECT
public:
    // A command, with the message to show after the reading that follows it.
    using Command = std::function<QCoro::Task<std::optional<QString>>()>;
    // One request of a command, given a client that outlives it and the statement's id.
    using Request = std::function<QCoro::Task<void>(const CloudBanksApi& api, const std::string& statementId)>;

    ReconState(const AccountingScope& scope, ReconData data, std::shared_ptr<ReconFlash> flash,
               std::function<void()> reload, QObject* parent = nullptr);

    const AccountingScope& scope() const noexcept { return scope_; }
    const ReconData& data() const noexcept { return data_; }
    // The workspace grants "post" and the statement is in progress.
    bool canAct() const;
    bool busy() const noexcept { return busy_ || finishLock_->locked(); }
    // The Finish button's lock, kept here so a rebuilt body's button reads it.
    SubmitLock* finishLock() const noexcept { return finishLock_; }
    const std::optional<QString>& message() const noexcept { return message_; }
    const std::optional<QString>& refusal() const noexcept { return refusal_; }
    void setRefusal(std::optional<QString> refusal);

    const std::optional<std::string>& selectedId() const noexcept { return selected_; }
    void select(std::string lineId);
    // The chosen line: one of this statement's, else an open item carried in
    // from an earlier statement, turned into a line.
    std::optional<StatementLine> selectedLine() const;
    bool carried(const std::string& lineId) const;

    QCoro::Task<void> run(Command command);
    // Runs one request that leaves `done` for the reading after it.
    QCoro::Task<void> send(Request request, std::optional<QString> done = std::nullopt);
    // A button's action: the request made when it is pressed, sent through send.
    std::function<QCoro::Task<void>()> action(std::function<Request()> make);
    void reload() const { reload_(); }

signals:
    void changed();

private:
    AccountingScope scope_;
    ReconData data_;
    std::shared_ptr<ReconFlash> flash_;
    std::function<void()> reload_;
    std::optional<std::string> selected_;
    std::optional<QString> message_;
    std::optional<QString> refusal_;
    bool busy_ = false;
    SubmitLock* finishLock_;
};

}  // namespace tovera::banks
