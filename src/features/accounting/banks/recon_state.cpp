/*
 * Holds one reading of a reconciliation and runs its commands one at a time. Buttons go through
 * action() or send() into run(), which marks the state busy, awaits the request and then asks for
 * a new reading or keeps the refusal. The data is not changed in place after a command. A closing
 * message crosses to the next state through the shared flash.
 */
#include "features/accounting/banks/recon_state.h"

#include <QPointer>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/banks/recon_words.h"

namespace tovera::banks {

// The flash must not be null. Taking its message empties it, so a later reading does not show it
// again.
ReconState::ReconState(const AccountingScope& scope, ReconData data, std::shared_ptr<ReconFlash> flash,
                       std::function<void()> reload, QObject* parent)
    : QObject(parent), scope_(scope), data_(std::move(data)), flash_(std::move(flash)), reload_(std::move(reload)),
      message_(std::exchange(flash_->done, std::nullopt)), finishLock_(new SubmitLock(this)) {
    connect(finishLock_, &SubmitLock::changed, this, &ReconState::changed);
}

bool ReconState::canAct() const { return scope_.workspace().can("post") && data_.statement().inProgress(); }

void ReconState::setRefusal(std::optional<QString> refusal) {
    refusal_ = std::move(refusal);
    emit changed();
}

void ReconState::select(std::string lineId) {
    selected_ = std::move(lineId);
    emit changed();
}

std::optional<StatementLine> ReconState::selectedLine() const {
    if (!selected_) return std::nullopt;
    for (const StatementLine& line : data_.lines()) {
        if (line.id == *selected_) return line;
    }
    // A carried item is not among this statement's lines, so it is turned into one, without a
    // value day. An id found in neither list gives nothing.
    for (const OpenItem* item : data_.carriedIn()) {
        if (item->line.id == *selected_) {
            return StatementLine{item->line.id, item->line.postedOn, std::nullopt, item->line.description,
                                 item->line.reference, item->line.amount};
        }
    }
    return std::nullopt;
}

bool ReconState::carried(const std::string& lineId) const {
    for (const OpenItem* item : data_.carriedIn()) {
        if (item->line.id == lineId) return true;
    }
    return false;
}

QCoro::Task<void> ReconState::run(Command command) {
    if (busy()) co_return;
    // The state can be destroyed while the command is awaited or inside reload_(), so members are
    // touched again only after this pointer is checked.
    QPointer<ReconState> self(this);
    busy_ = true;
    refusal_.reset();
    message_.reset();
    emit changed();
    try {
        QCoro::Task<std::optional<QString>> running = command();
        std::optional<QString> done = co_await std::move(running);
        if (!self) co_return;
        // Set before the reload, so that the next state finds it.
        if (done) flash_->done = std::move(done);
        reload_();
    } catch (const AccountingFailure& failure) {
        if (!self) co_return;
        refusal_ = refusalWords(scope_, failure, thisStatementWords());
        if (failure.kind() == AccountingFailure::Kind::unconfirmed) reload_();
    }
    if (!self) co_return;
    busy_ = false;
    emit changed();
}

QCoro::Task<void> ReconState::send(Request request, std::optional<QString> done) {
    QCoro::Task<void> running = run([this, request = std::move(request), done = std::move(done)]() -> QCoro::Task<std::optional<QString>> {
        // The client and the id live in this coroutine's frame, so the references given to the
        // request stay valid until it ends.
        const CloudBanksApi api = banksApiOf(scope_);
        const std::string statementId = data_.statement().id;
        QCoro::Task<void> sending = request(api, statementId);
        co_await std::move(sending);
        co_return done;
    });
    co_await std::move(running);
}

// make runs at each press, so the request uses what is typed then, not what was there when the
// button was built.
std::function<QCoro::Task<void>()> ReconState::action(std::function<Request()> make) {
    return [this, make = std::move(make)]() -> QCoro::Task<void> {
        QCoro::Task<void> sending = send(make());
        co_await std::move(sending);
    };
}

}  // namespace tovera::banks
