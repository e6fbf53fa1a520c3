/*
 * Runs the counter's order actions so that one whose outcome is unknown can be settled later.
 * perform() has an action prepared, keeps it in pending_, saves it in the journal and then
 * executes it; load() reads the journal back, and recover() or discardUncommitted() settles what
 * is still pending. busy_ keeps the calls that pass begin() from overlapping, while running_
 * counts calls in progress for whenIdle(). A failed action leaves its exception in error_, and a
 * view is read whole before it replaces view_.
 */
#include "features/counter/counter_controller.h"

#include <QPointer>

#include <algorithm>

#include "main_runtime/counter/main_counter_backend.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"
#include "transport/lan_failures.h"

namespace tovera {
namespace {

constexpr std::string_view kLogTag = "counter_controller";
constexpr std::size_t kShortestQuery = 2;
constexpr std::size_t kLongestQuery = 100;

Json historyEntry(const CounterAction& action, std::string key, Json value) {
    return Json{{"action", action.toJson()}, {std::move(key), std::move(value)}};
}

}  // namespace

// The refresh callback can arrive when the controller is gone, so it holds a QPointer and not a
// bare `this`. Nobody awaits this read, so a failure that leaves it is logged.
CounterController::CounterController(CounterBackend& backend, IdMaker newId, const RefreshStream& refreshes)
    : backend_(backend), newId_(std::move(newId)) {
    QPointer<CounterController> self(this);
    subscription_ = refreshes([self] {
        if (!self) return;
        self->refreshQuietly().then([] {}, [](const std::exception& error) { logFailure(kLogTag, error); });
    });
}

CounterController::~CounterController() { QObject::disconnect(subscription_); }

// Silences the controller without deleting it: begin() refuses new work and notify() stays quiet,
// but calls already waiting run to their end. whenIdle() tells when they have.
void CounterController::dispose() {
    disposed_ = true;
    QObject::disconnect(subscription_);
    disconnect(this, &CounterController::changed, nullptr, nullptr);
}

void CounterController::whenIdle(std::function<void()> then) { onIdle_ = std::move(then); }

// Counts one call for as long as its coroutine frame lives. Nested calls add up: newDraft() makes
// it 1, the refresh() inside makes it 2, and the idle callback waits until both have ended.
CounterController::RunningCall::RunningCall(CounterController& controller) : controller_(&controller) {
    ++controller.running_;
}

CounterController::RunningCall::~RunningCall() {
    if (!controller_ || --controller_->running_ > 0 || !controller_->onIdle_) return;
    // The callback is taken out before it runs, so it runs once and may set a new one or delete
    // the controller. Nothing here touches the controller after then().
    const std::function<void()> then = std::move(controller_->onIdle_);
    controller_->onIdle_ = nullptr;
    then();
}

void CounterController::notify() {
    if (!disposed_) emit changed();
}

// Claims the controller for one call; true obliges the caller to reach finish(). On false the
// caller does nothing, so the request is dropped and not queued. With `blockedByPending`, an
// unsettled action also blocks, which keeps a second action from overwriting pending_.
bool CounterController::begin(bool blockedByPending) {
    if (busy_ || disposed_ || (blockedByPending && pending_)) return false;
    busy_ = true;
    error_ = nullptr;
    notify();
    return true;
}

void CounterController::finish() {
    busy_ = false;
    notify();
}

Json CounterController::journal() const {
    Json history = Json::array();
    // Skips the oldest entries: with three more than kHistoryKept, `from` is 3 and the first three
    // are left out. With fewer, it is 0, which also avoids an unsigned underflow.
    const std::size_t from = history_.size() > kHistoryKept ? history_.size() - kHistoryKept : 0;
    for (std::size_t at = from; at < history_.size(); ++at) history.push_back(history_[at]);
    return Json{{"version", 1},
                {"order_id", orderId_ ? Json(*orderId_) : Json(nullptr)},
                {"pending", pending_ ? pending_->toJson() : Json(nullptr)},
                {"history", std::move(history)}};
}

// Every step below checks that the controller is still there after each wait:
// its owner may have deleted it while the backend answered.
QCoro::Task<void> CounterController::saveJournal() {
    const QPointer<CounterController> self(this);
    Json state = journal();
    co_await backend_.saveUi(std::move(state));
    if (!self) co_return;
    // Trimmed after the save has succeeded. A failed save leaves history_ whole, so the pop_back()
    // in execute() takes off exactly the entry it had added.
    if (history_.size() > kHistoryKept) {
        history_.erase(history_.begin(), history_.end() - static_cast<std::ptrdiff_t>(kHistoryKept));
    }
}

QCoro::Task<void> CounterController::readView() {
    const QPointer<CounterController> self(this);
    std::optional<std::string> orderId = orderId_;
    // A failed read throws before view_ is touched, so the last good view stays. Each read makes a
    // new shared object, which lets refreshQuietly() tell by pointer whether the view was
    // replaced.
    CounterView view = co_await backend_.read(std::move(orderId));
    if (self) view_ = std::make_shared<const CounterView>(std::move(view));
}

void CounterController::appendHistory(Json entry) { history_.push_back(std::move(entry)); }

QCoro::Task<void> CounterController::perform(CounterStep step) {
    const RunningCall running(*this);
    if (!begin(true)) co_return;
    const QPointer<CounterController> self(this);
    try {
        // An EDIT without a type of its own takes that of the open order, or PICK_UP when no order
        // is open. Other kinds are passed on without one.
        std::optional<std::string> orderType = step.orderType;
        if (!orderType && step.kind == "EDIT") {
            orderType = view_ && view_->order ? view_->order->orderType() : std::string("PICK_UP");
        }
        CounterPreparation preparation{.kind = step.kind,
                                       .actionId = newId_(),
                                       .amount = std::nullopt,
                                       .customerId = step.customerId,
                                       .deliveryFeeId = step.deliveryFeeId,
                                       .expectedVersion = step.reviewedVersion,
                                       .lines = step.lines,
                                       .orderId = orderId_,
                                       .orderType = orderType,
                                       .payments = step.payments};
        CounterAction prepared = co_await backend_.prepare(std::move(preparation));
        if (!self) co_return;
        // The action is saved as pending before it is executed. If the program stops in between,
        // load() finds the same action, with its id, and recover() can send it again instead of
        // preparing a new one.
        pending_ = std::move(prepared);
        co_await saveJournal();
        if (!self) co_return;
        co_await execute();
    } catch (...) {
        if (!self) co_return;
        error_ = std::current_exception();
    }
    if (self) finish();
}

// Executes pending_, which must be set. On success the action moves to the history; on a sure
// refusal it does too, marked as refused, and the failure is still thrown on. On a doubtful
// failure it stays pending for recover().
QCoro::Task<void> CounterController::execute() {
    const QPointer<CounterController> self(this);
    const CounterAction action = *pending_;
    std::exception_ptr failure;
    try {
        const CounterResult result = co_await backend_.execute(action);
        if (!self) co_return;
        orderId_ = result.orderId;
        // The result is parsed before pending_ is cleared, so a text that cannot be parsed counts
        // as a failure and adds no history entry.
        appendHistory(historyEntry(action, "result", parseJsonText(result.result)));
        pending_.reset();
    } catch (...) {
        // Kept for later because C++ allows no co_await inside a catch block, and the checks below
        // have to wait for the backend.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        try {
            co_await saveJournal();
        } catch (...) {
            logFailure(kLogTag, std::current_exception());
            if (!self) co_return;
            // The saved journal may still name the action as pending, so memory is put back to
            // match: the action pending again and its history entry removed.
            pending_ = action;
            history_.pop_back();
            throw;
        }
        if (!self) co_return;
        co_await readView();
        co_return;
    }
    const bool refused = co_await surelyRefused(failure);
    if (!self) co_return;
    if (!refused) std::rethrow_exception(failure);
    appendHistory(historyEntry(action, "state", "REFUSED_BEFORE_COMMIT"));
    pending_.reset();
    co_await saveJournal();
    if (!self) co_return;
    co_await readView();
    std::rethrow_exception(failure);
}

// True when the action certainly did not take effect. Status 401, 500 and above, a lost connection
// or a timeout prove nothing, so they give false at once. For other failures, such as a status of
// 409, the backend is asked whether the action was committed; if that question fails too, the
// answer is false and the action stays pending.
QCoro::Task<bool> CounterController::surelyRefused(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const MainLanRefused& refused) {
        if (refused.status() == 401 || refused.status() >= 500) co_return false;
    } catch (const MainLanDisconnected&) {
        co_return false;
    } catch (const CounterTimedOut&) {
        co_return false;
    } catch (...) {
    }
    try {
        const CounterAction action = *pending_;
        const bool committed = co_await backend_.committed(action);
        co_return !committed;
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
        co_return false;
    }
}

QCoro::Task<void> CounterController::load() {
    const RunningCall running(*this);
    if (!begin(false)) co_return;
    const QPointer<CounterController> self(this);
    try {
        const std::optional<Json> stored = co_await backend_.readUi();
        if (!self) co_return;
        // With nothing stored, the fields stay as they are and just the view is read. The version
        // is checked before the fields are changed, so an unsupported journal leaves them
        // untouched.
        if (stored) {
            const auto version = stored->find("version");
            if (version == stored->end() || !version->is_number_integer() || version->get<std::int64_t>() != 1) {
                throw FormatException("Unsupported counter recovery");
            }
            const auto order = stored->find("order_id");
            orderId_ = order != stored->end() && order->is_string() ? std::optional(order->get<std::string>())
                                                                     : std::nullopt;
            const auto pending = stored->find("pending");
            pending_.reset();
            if (pending != stored->end() && !pending->is_null()) pending_ = CounterAction(*pending);
            history_.clear();
            const auto history = stored->find("history");
            if (history != stored->end() && history->is_array()) {
                for (const Json& entry : *history) history_.push_back(entry);
            }
        }
        co_await readView();
    } catch (...) {
        if (!self) co_return;
        error_ = std::current_exception();
    }
    if (self) finish();
}

// Sends the stored action again as it is. It passes false to begin() because the pending action,
// which would block perform(), is the very thing to settle.
QCoro::Task<void> CounterController::recover() {
    const RunningCall running(*this);
    if (!pending_ || !begin(false)) co_return;
    const QPointer<CounterController> self(this);
    try {
        co_await execute();
    } catch (...) {
        if (!self) co_return;
        error_ = std::current_exception();
    }
    if (self) finish();
}

QCoro::Task<void> CounterController::discardUncommitted() {
    const RunningCall running(*this);
    if (busy_ || !pending_) co_return;
    busy_ = true;
    error_ = nullptr;
    notify();
    const QPointer<CounterController> self(this);
    try {
        const CounterAction action = *pending_;
        const bool committed = co_await backend_.committed(action);
        if (!self) co_return;
        // A committed action cannot be dropped. The throw lands in the catch below, so it shows as
        // error_ while pending_ is kept for recover().
        if (committed) throw StateError("Committed action must recover its original result");
        appendHistory(historyEntry(action, "state", "CANCELLED_BEFORE_COMMIT"));
        pending_.reset();
        co_await saveJournal();
        if (!self) co_return;
        co_await readView();
    } catch (...) {
        if (!self) co_return;
        error_ = std::current_exception();
    }
    if (self) finish();
}

QCoro::Task<void> CounterController::refresh() {
    const RunningCall running(*this);
    if (!begin(false)) co_return;
    const QPointer<CounterController> self(this);
    try {
        co_await readView();
    } catch (...) {
        if (!self) co_return;
        error_ = std::current_exception();
    }
    if (self) finish();
}

// Reads without setting busy_, so the user's own calls are not blocked meanwhile. A failure is
// logged and leaves both view_ and error_ alone.
QCoro::Task<void> CounterController::refreshQuietly() {
    const RunningCall running(*this);
    if (busy_ || disposed_ || pending_ || !view_) co_return;
    QPointer<CounterController> self(this);
    // Holding the old view keeps its address from being reused, so the pointer comparison after
    // the wait is reliable.
    const std::shared_ptr<const CounterView> noted = view_;
    std::optional<std::string> orderId = orderId_;
    std::optional<CounterView> fresh;
    try {
        fresh = co_await backend_.read(orderId);
    } catch (...) {
        if (self && !self->disposed_) logFailure(kLogTag, std::current_exception());
        co_return;
    }
    if (!self || disposed_) co_return;
    // Another call may have run during the wait. If the view or order changed, or an action is
    // under way, this answer may be out of date and is thrown away.
    if (busy_ || pending_ || view_ != noted || orderId_ != orderId) co_return;
    view_ = std::make_shared<const CounterView>(std::move(*fresh));
    notify();
}

QCoro::Task<void> CounterController::newDraft() {
    const RunningCall running(*this);
    if (busy_ || pending_) co_return;
    const QPointer<CounterController> self(this);
    // Clearing the id makes the next read ask for no particular order. It is saved first, so a
    // restart opens the same state.
    orderId_.reset();
    co_await saveJournal();
    if (self) co_await refresh();
}

QCoro::Task<void> CounterController::selectOrder(std::string orderId) {
    const RunningCall running(*this);
    if (busy_ || pending_) co_return;
    const QPointer<CounterController> self(this);
    orderId_ = std::move(orderId);
    co_await saveJournal();
    if (self) co_await refresh();
}

QCoro::Task<std::vector<CatalogueHit>> CounterController::searchCatalogue(std::string query) {
    const RunningCall running(*this);
    std::string text(trimWhiteSpace(query));
    // Lengths count UTF-16 units after trimming: " a " has 1 and gives no hits without asking the
    // backend, while a text of 130 is cut to 100. Failures are logged and also give an empty list.
    if (disposed_ || utf16Length(text) < kShortestQuery) co_return std::vector<CatalogueHit>{};
    text = std::string(firstUtf16Units(text, kLongestQuery));
    try {
        co_return co_await backend_.searchCatalogue(std::move(text));
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
    co_return std::vector<CatalogueHit>{};
}

QCoro::Task<std::optional<std::string>> CounterController::addCustomer(CounterCustomerEntry customer) {
    const RunningCall running(*this);
    if (!begin(false)) co_return std::nullopt;
    const QPointer<CounterController> self(this);
    try {
        CounterNewCustomer request{.requestId = newId_(),
                                   .name = customer.name,
                                   .addresses = customer.addresses,
                                   .phone = customer.phone};
        std::string id;
        if (customer.idNumber) {
            id = co_await backend_.addCustomerWithIdNumber(std::move(request), *customer.idNumber);
        } else {
            id = co_await backend_.addCustomer(std::move(request));
        }
        // The customer already exists in the backend at this point, so the id is returned even
        // when the controller is gone.
        if (!self) co_return id;
        co_await readView();
        if (self) finish();
        co_return id;
    } catch (...) {
        if (!self) co_return std::nullopt;
        error_ = std::current_exception();
    }
    finish();
    co_return std::nullopt;
}

// Leaves busy_ and error_ alone, so it can run beside an action; a failure goes to the caller.
QCoro::Task<AlternativesAnswer> CounterController::alternatives(std::string productId) {
    const RunningCall running(*this);
    co_return co_await backend_.alternatives(std::move(productId));
}

QCoro::Task<ProductMedical> CounterController::productMedical(std::string productId) {
    const RunningCall running(*this);
    co_return co_await backend_.productMedical(std::move(productId));
}

QCoro::Task<OrderWarnings> CounterController::warningsOf(std::string orderId) {
    const RunningCall running(*this);
    // The open order's warnings are already in the view and need no backend call. For another
    // order they are read when the backend is the Main's own; with other backends the answer is
    // empty, which does not mean that the order has no warnings.
    if (view_ && view_->order && view_->order->orderId() == orderId) {
        co_return OrderWarnings{view_->warnings, view_->warningsNeedMedicalData};
    }
    if (auto* main = dynamic_cast<MainCounterBackend*>(&backend_)) co_return co_await main->warningsFor(orderId);
    co_return OrderWarnings{};
}

}  // namespace tovera
