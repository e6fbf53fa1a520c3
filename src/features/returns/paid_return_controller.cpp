/*
 * Runs the return screen's operations one after another against the backend and holds the state
 * they leave. Backend calls go through work(), which marks the controller busy, runs the step,
 * keeps its failure, then reads the saved state and the view again. The active id, the raw result
 * and the notes are persisted by save() inside the steps that change them, while the draft and the
 * opened order live in memory. A confirmed execute that arrives during another step waits in a
 * single slot; other operations that arrive then return without effect.
 */
#include "features/returns/paid_return_controller.h"

#include <algorithm>
#include <utility>

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

// Null yields no value, and any other type than a string throws, so damaged state surfaces as a
// failure and does not pass for an empty one.
std::optional<std::string> textOrNullMember(const Json& state, const char* key) {
    const Json& value = memberOrNull(state, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw FormatException("Unsupported return UI state");
    return value.get<std::string>();
}

}  // namespace

PaidReturnController::PaidReturnController(std::unique_ptr<PaidReturnBackend> backend, QObject* parent)
    : StepController(parent), backend_(std::move(backend)) {}

PaidReturnController::~PaidReturnController() = default;

// A return in one of these stages can be left: clearResolved() then works and selectOriginal() may
// move on to another return.
bool PaidReturnController::resolvedStage(const std::string& stage) {
    return isOneOf(stage, {"APPLIED", "COMMITTED_PENDING_UPLOAD", "CANCELLED", "PREPARE_REJECTED"});
}

std::optional<ReturnNote> PaidReturnController::noteOf(const std::optional<std::string>& id) const {
    if (!id) return std::nullopt;
    for (const auto& [key, note] : notes_) {
        if (key == *id) return note;
    }
    return std::nullopt;
}

const Json* PaidReturnController::activeReturn() const {
    if (!view_ || !activeId_) return nullptr;
    for (const Json& entry : view_->returns()) {
        if (memberIs(entry, "id", *activeId_)) return &entry;
    }
    return nullptr;
}

// Also false when the view has no entry for the active id or the entry has no stage text, so a
// return whose state is unknown stays active.
bool PaidReturnController::activeResolved() const {
    const Json* active = activeReturn();
    const std::string* stage = active != nullptr ? textMember(*active, "stage") : nullptr;
    return stage != nullptr && resolvedStage(*stage);
}

// Before the first view has been read there is no problem code to look at, so the active id alone
// decides.
bool PaidReturnController::mayStart() const { return !activeId_ && !(view_ && view_->problemCode()); }

void PaidReturnController::putNote(const std::string& id, ReturnNote note) {
    for (auto& entry : notes_) {
        if (entry.first == id) {
            entry.second = std::move(note);
            return;
        }
    }
    notes_.emplace_back(id, std::move(note));
}

// A call while busy or after disposal returns without running its step, and the finished task
// looks the same as after a success. Callers learn the outcome from failure() and the view.
QCoro::Task<void> PaidReturnController::work(std::function<QCoro::Task<void>()> step) {
    if (busy() || disposed()) co_return;
    setBusy(true);
    while (step) {
        failure_ = nullptr;
        try {
            QCoro::Task<void> running = step();
            co_await std::move(running);
        } catch (...) {
            failure_ = std::current_exception();
        }
        // Runs after a failed step as well, since the backend may have changed something before it
        // failed. A failure of the refresh is kept only when the step itself succeeded, so the
        // first cause is the one shown.
        try {
            QCoro::Task<void> refreshing = refresh();
            co_await std::move(refreshing);
        } catch (...) {
            if (!failure_) failure_ = std::current_exception();
        }
        // The exchange empties the slot while taking the step, so a queued refund runs once. The
        // controller stays busy between the two steps, and the top of the loop clears the earlier
        // failure in favour of the refund's own.
        step = disposed() ? nullptr : std::exchange(queued_, nullptr);
    }
    setBusy(false);
}

QCoro::Task<void> PaidReturnController::refresh() {
    QCoro::Task<std::optional<Json>> reading = backend_->readUi();
    const std::optional<Json> state = co_await std::move(reading);
    // With no saved state the members stay as they are.
    if (state) {
        if (!state->is_object() || jsonInt64Member(*state, "version") != 1) {
            throw FormatException("Unsupported return UI state");
        }
        // Both texts are read before either member is assigned, so a malformed raw_result throws
        // without leaving a new active id beside an old result.
        std::optional<std::string> active = textOrNullMember(*state, "active_id");
        std::optional<std::string> raw = textOrNullMember(*state, "raw_result");
        activeId_ = std::move(active);
        rawResult_ = std::move(raw);
        if (const Json* notes = findMember(*state, "notes"); notes != nullptr && notes->is_object()) {
            for (const auto& [id, value] : notes->items()) {
                // Saved notes are merged into those in memory: a saved note replaces a held one
                // with the same id, and a value that yields no note is skipped.
                if (std::optional<ReturnNote> note = ReturnNote::fromJson(value)) putNote(id, std::move(*note));
            }
        }
    }
    QCoro::Task<PaidReturnView> viewing = backend_->read(openedOrderId_);
    view_ = co_await std::move(viewing);
}

QCoro::Task<void> PaidReturnController::save() {
    Json notes = Json::object();
    for (const auto& [id, note] : notes_) notes[id] = note.toJson();
    Json state{{"version", 1},
               {"active_id", textOrNull(activeId_)},
               {"raw_result", textOrNull(rawResult_)},
               {"notes", std::move(notes)}};
    QCoro::Task<void> saving = backend_->saveUi(std::move(state));
    co_await std::move(saving);
}

QCoro::Task<void> PaidReturnController::load() {
    // The step is empty because the refresh that work() does after a step is the whole of a load.
    QCoro::Task<void> frame = work([]() -> QCoro::Task<void> { co_return; });
    co_await std::move(frame);
}

QCoro::Task<void> PaidReturnController::open(std::string orderId) {
    // Asking for the order already opened costs no read. For another one the step just sets the
    // id, and the refresh at the end of work() reads that sale in full.
    if (openedOrderId_ == orderId) co_return;
    QCoro::Task<void> frame = work([this, orderId = std::move(orderId)]() -> QCoro::Task<void> {
        openedOrderId_ = orderId;
        co_return;
    });
    co_await std::move(frame);
}

QCoro::Task<void> PaidReturnController::checkApproval() {
    QCoro::Task<void> frame = work([this] { return backend_->checkApproval(); });
    co_await std::move(frame);
}

QCoro::Task<void> PaidReturnController::requestApproval(ReturnDraft draft, std::vector<Json> lines,
                                                        std::optional<std::string> orderNumber) {
    if (!mayStart()) co_return;
    QCoro::Task<void> frame = work([this, draft = std::move(draft), lines = std::move(lines), orderNumber = std::move(orderNumber)] {
        return backend_->requestApproval(draft, lines, orderNumber);
    });
    co_await std::move(frame);
}

QCoro::Task<void> PaidReturnController::prepare(ReturnDraft draft, std::optional<ReturnNote> note) {
    if (!mayStart()) co_return;
    QCoro::Task<void> frame = work([this, draft = std::move(draft), note = std::move(note)]() -> QCoro::Task<void> {
        QCoro::Task<std::string> call = backend_->prepare(draft);
        // The note is filed under the id the backend returns, so it has to wait for it. The save
        // must come before the step ends: refresh() reads the saved state next and would put the
        // old active id back.
        activeId_ = co_await std::move(call);
        if (note) putNote(*activeId_, *note);
        QCoro::Task<void> saving = save();
        co_await std::move(saving);
    });
    co_await std::move(frame);
}

QCoro::Task<void> PaidReturnController::prepareApproved(std::optional<ReturnNote> note) {
    if (activeId_) co_return;
    QCoro::Task<void> frame = work([this, note = std::move(note)]() -> QCoro::Task<void> {
        QCoro::Task<std::string> call = backend_->prepareApproved();
        activeId_ = co_await std::move(call);
        if (note) putNote(*activeId_, *note);
        // The backend prepares from its saved request and takes no draft here, so portions still
        // held in memory are dropped.
        draftOrderId_.reset();
        portions_.clear();
        QCoro::Task<void> saving = save();
        co_await std::move(saving);
    });
    co_await std::move(frame);
}

namespace {

// Marks the refund as running for as long as its step lasts, failure or not.
class RunningExecute {
public:
    explicit RunningExecute(bool& running) : running_(running) { running_ = true; }
    ~RunningExecute() { running_ = false; }
    RunningExecute(const RunningExecute&) = delete;
    RunningExecute& operator=(const RunningExecute&) = delete;

private:
    bool& running_;
};

}  // namespace

QCoro::Task<void> PaidReturnController::execute(bool cashConfirmed) {
    if (!activeId_) co_return;
    auto executing = [this, cashConfirmed]() -> QCoro::Task<void> {
        // Checked a second time because a queued refund starts after another step, which may have
        // cleared the active return, as clearResolved() does.
        if (!activeId_) co_return;
        const RunningExecute running(executeRunning_);
        QCoro::Task<std::string> call = backend_->execute(*activeId_, cashConfirmed);
        rawResult_ = co_await std::move(call);
        QCoro::Task<void> saving = save();
        co_await std::move(saving);
    };
    // The refund was confirmed: a reload or an order opening under way runs it as it ends, never drops it.
    if (busy()) {
        // A second press while the refund itself runs is the same refund: it is not made twice.
        if (!executeRunning_) queued_ = std::move(executing);
        co_return;
    }
    QCoro::Task<void> frame = work(std::move(executing));
    co_await std::move(frame);
}

QCoro::Task<void> PaidReturnController::recover() {
    if (!activeId_) co_return;
    QCoro::Task<void> frame = work([this] { return backend_->recover(*activeId_); });
    co_await std::move(frame);
}

QCoro::Task<void> PaidReturnController::cancel() {
    if (!activeId_) co_return;
    QCoro::Task<void> frame = work([this] { return backend_->cancel(*activeId_); });
    co_await std::move(frame);
}

QCoro::Task<void> PaidReturnController::selectOriginal(std::string id) {
    if (busy() || !view_) co_return;
    const bool known = std::any_of(view_->returns().begin(), view_->returns().end(),
                                   [&id](const Json& entry) { return memberIs(entry, "id", id); });
    // The choice is refused for an id the view does not list, and while a different return is
    // active and unresolved. Choosing the active one again is allowed and drops its raw result.
    if (!known || (activeId_ && *activeId_ != id && !activeResolved())) co_return;
    QCoro::Task<void> frame = work([this, id]() -> QCoro::Task<void> {
        activeId_ = id;
        rawResult_.reset();
        QCoro::Task<void> saving = save();
        co_await std::move(saving);
    });
    co_await std::move(frame);
}

QCoro::Task<void> PaidReturnController::clearResolved() {
    if (!activeId_ || !view_ || !activeResolved()) co_return;
    QCoro::Task<void> frame = work([this]() -> QCoro::Task<void> {
        activeId_.reset();
        rawResult_.reset();
        draftOrderId_.reset();
        portions_.clear();
        QCoro::Task<void> saving = save();
        co_await std::move(saving);
    });
    co_await std::move(frame);
}

QCoro::Task<void> PaidReturnController::dropApproval() {
    QCoro::Task<void> frame = work([this]() -> QCoro::Task<void> {
        QCoro::Task<void> dropping = backend_->dropApproval();
        co_await std::move(dropping);
        draftOrderId_.reset();
        portions_.clear();
    });
    co_await std::move(frame);
}

void PaidReturnController::addDraftPortion(const std::string& orderId, ReturnDraftPortion portion) {
    if (busy() || activeId_ || (view_ && view_->problemCode())) return;
    try {
        // A portion that fails a check is not stored and the earlier draft stays as it was. The
        // reason goes to failure_, because no exception leaves this method.
        if (Quantity(portion.quantity).units() <= 0) throw FormatException("Positive returned quantity required");
        if (draftOrderId_ && *draftOrderId_ != orderId) throw StateError("One original order per return draft");
        draftOrderId_ = orderId;
        // One portion is held per sale allocation: adding 2 for a lot already in the draft with 3
        // leaves 2, not 5.
        std::erase_if(portions_, [&portion](const ReturnDraftPortion& held) {
            return held.saleAllocationId == portion.saleAllocationId;
        });
        portions_.push_back(std::move(portion));
        failure_ = nullptr;
    } catch (...) {
        failure_ = std::current_exception();
    }
    notify();
}

void PaidReturnController::removeDraftPortion(const std::string& saleAllocationId) {
    if (busy() || activeId_) return;
    std::erase_if(portions_, [&saleAllocationId](const ReturnDraftPortion& held) {
        return held.saleAllocationId == saleAllocationId;
    });
    // With the last portion gone the tie to the order goes too, so the next portion may come from
    // another sale.
    if (portions_.empty()) draftOrderId_.reset();
    notify();
}

void PaidReturnController::clearDraft() {
    if (busy() || activeId_) return;
    draftOrderId_.reset();
    portions_.clear();
    notify();
}

}  // namespace tovera
