/*
 * Runs receiving operations against the backend as coroutines that share one busy flag, one
 * failure slot and one open receipt. Public calls return at once while busy or disposed, and
 * otherwise pass a step to work, which awaits it and keeps what it throws. A receipt is prepared,
 * saved as pending_, carried out, then moved to history_ and saved again. After load has restored
 * that state, recover or discardUncommitted settles a receipt still open.
 */
#include "features/receiving/receiving_controller.h"

#include <utility>

#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

constexpr const char* kLogTag = "receiving_controller";

}  // namespace

ReceivingController::ReceivingController(std::unique_ptr<MainReceivingBackend> backend, IdMaker newId,
                                         QObject* parent)
    : StepController(parent), backend_(std::move(backend)), newId_(std::move(newId)) {}

ReceivingController::~ReceivingController() = default;

// step is held by value in this coroutine's frame. A lambda coroutine reads its captures from the
// lambda object, so that object must outlive every suspension of the step. failedStep_ is set
// before the outcome is known and means something only while failure_ is set.
QCoro::Task<void> ReceivingController::work(Step kind, std::function<QCoro::Task<void>()> step) {
    failure_ = nullptr;
    failedStep_ = kind;
    setBusy(true);
    try {
        QCoro::Task<void> running = step();
        co_await std::move(running);
    } catch (...) {
        failure_ = std::current_exception();
    }
    // Comes after the catch, so whoever reacts to the end of busy already finds failure_ settled.
    setBusy(false);
}

QCoro::Task<void> ReceivingController::readView() {
    QCoro::Task<ReceivingView> reading = backend_->read();
    ReceivingView read = co_await std::move(reading);
    // Replaced only once the read has succeeded; a failed read keeps the previous view.
    view_ = std::move(read);
}

QCoro::Task<void> ReceivingController::save() {
    Json state{{"version", 1},
               {"pending", pending_ ? pending_->toJson() : Json()},
               {"history", Json(history_)}};
    QCoro::Task<void> saving = backend_->saveUi(std::move(state));
    co_await std::move(saving);
}

QCoro::Task<void> ReceivingController::execute() {
    // A copy, because pending_ is emptied below and the catch needs the action to put it back. If
    // receive throws, pending_ is still set and recover can run again.
    const ReceivingAction action = *pending_;
    QCoro::Task<std::string> receiving = backend_->receive(action);
    const std::string result = co_await std::move(receiving);
    history_.push_back(Json{{"action", action.toJson()}, {"raw_result", result}});
    // Emptied before the save, so one write both adds the result and closes the pending receipt.
    pending_.reset();
    try {
        QCoro::Task<void> saving = save();
        co_await std::move(saving);
    } catch (...) {
        // Committed but not recorded: memory agrees with the database again and recover records it.
        logFailure(kLogTag, std::current_exception());
        pending_ = action;
        history_.pop_back();
        throw;
    }
    QCoro::Task<void> reading = readView();
    co_await std::move(reading);
}

QCoro::Task<void> ReceivingController::load() {
    if (busy() || disposed()) co_return;
    QCoro::Task<void> frame = work(Step::reading, [this]() -> QCoro::Task<void> {
        QCoro::Task<std::optional<Json>> reading = backend_->readUi();
        const std::optional<Json> state = co_await std::move(reading);
        if (state) {
            const Json* history = findMember(*state, "history");
            // Checked before any field changes: state of another version, or without a history
            // array, fails the load with pending_ and history_ as they were.
            if (jsonInt64Member(*state, "version") != 1 || history == nullptr || !history->is_array()) {
                throw StateError("Unsupported receiving recovery");
            }
            const Json& pending = memberOrNull(*state, "pending");
            if (pending.is_null()) {
                pending_.reset();
            } else {
                pending_ = ReceivingAction(WireJson::javascript(pending));
            }
            std::vector<Json> entries;
            for (const Json& entry : *history) entries.push_back(requireObject(entry, "receiving history entry"));
            history_ = std::move(entries);
        }
        QCoro::Task<void> viewing = readView();
        co_await std::move(viewing);
    });
    co_await std::move(frame);
}

QCoro::Task<void> ReceivingController::refresh() {
    if (busy() || disposed()) co_return;
    QCoro::Task<void> frame = work(Step::reading, [this]() { return readView(); });
    co_await std::move(frame);
}

QCoro::Task<void> ReceivingController::confirm(ReceivingDraft draft) {
    // There is a single pending slot, so an open receipt must be settled before another is
    // confirmed.
    if (busy() || disposed() || pending_) co_return;
    QCoro::Task<void> frame = work(Step::receipt, [this, draft = std::move(draft)]() -> QCoro::Task<void> {
        QCoro::Task<ReceivingAction> preparing = backend_->prepare(newId_(), draft);
        ReceivingAction action = co_await std::move(preparing);
        // Stays set if the save below fails: nothing was carried out, and the user can still
        // recover or discard it.
        pending_ = std::move(action);
        // The write-ahead record: nothing is carried out before it is saved.
        QCoro::Task<void> saving = save();
        co_await std::move(saving);
        QCoro::Task<void> executing = execute();
        co_await std::move(executing);
    });
    co_await std::move(frame);
}

QCoro::Task<void> ReceivingController::recover() {
    if (busy() || disposed() || !pending_) co_return;
    // Sends the stored action again and draws no new id.
    QCoro::Task<void> frame = work(Step::receipt, [this]() { return execute(); });
    co_await std::move(frame);
}

QCoro::Task<void> ReceivingController::discardUncommitted() {
    if (busy() || disposed() || !pending_) co_return;
    QCoro::Task<void> frame = work(Step::receipt, [this]() -> QCoro::Task<void> {
        QCoro::Task<bool> asking = backend_->committed(*pending_);
        const bool stored = co_await std::move(asking);
        // Thrown before pending_ is touched, so a committed receipt stays open for recover.
        if (stored) throw StateError("Committed receipt must recover its original result");
        history_.push_back(Json{{"cancelled_action", pending_->toJson()}, {"state", "CANCELLED_UNCOMMITTED"}});
        pending_.reset();
        QCoro::Task<void> saving = save();
        co_await std::move(saving);
    });
    co_await std::move(frame);
}

QCoro::Task<std::optional<std::string>> ReceivingController::addSupplier(std::string name,
                                                                         std::optional<std::string> phone) {
    if (busy() || disposed()) co_return std::nullopt;
    std::optional<std::string> created;
    // created is captured by reference, which holds because this coroutine awaits the frame to its
    // end before it reads the value.
    QCoro::Task<void> frame = work(Step::supplier, [this, &created, name = std::move(name), phone = std::move(phone)]() -> QCoro::Task<void> {
        QCoro::Task<std::string> adding = backend_->addSupplier(newId_(), name, phone);
        const std::string id = co_await std::move(adding);
        QCoro::Task<void> reading = readView();
        co_await std::move(reading);
        created = id;
    });
    co_await std::move(frame);
    std::optional<std::string> answer = created;
    co_return answer;
}

}  // namespace tovera
