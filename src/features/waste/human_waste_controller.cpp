#include "features/waste/human_waste_controller.h"

#include <QPointer>

#include <algorithm>
#include <utility>

#include "features/journals/payment_intents.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "protocol/waste/waste_cancellation.h"

namespace tovera {

namespace {

constexpr const char* kTag = "waste_controller";

std::string problemCode(const ProblemDetails& problem) {
    switch (problem.status()) {
        case 401:
            return "AUTHENTICATION_REQUIRED";
        case 403:
            return "PERMISSION_DENIED";
        case 0:
            return "SERVICE_UNAVAILABLE";
        default:
            break;
    }
    if (problem.status() == 409 && problem.refusal() == "EXPIRY_WRITE_OFF_IN_PROGRESS") return "EXPIRY_IN_PROGRESS";
    return "REQUEST_REJECTED";
}

std::optional<ProblemDetails> problemOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& refused) {
        return refused.problem();
    } catch (...) {
        return std::nullopt;
    }
}

bool isFormatFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FormatException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// What the journal's send sends for one stored command; no state of the controller is touched.
QCoro::Task<WasteActionResponse> sendCommand(HumanCloudClient& client, HumanLoginResponse login, std::string kind,
                                             std::string branchId, std::optional<std::string> wasteId,
                                             std::string rawRequest) {
    const Json body = parseJsonText(rawRequest);
    if (kind == "CREATE") {
        QCoro::Task<WasteOperation> creating = client.createWaste(std::move(login), WasteCreateRequest(body));
        const WasteOperation created = co_await std::move(creating);
        co_return WasteActionResponse{201, created.storedText()};
    }
    if (!wasteId || !isOneOf(kind, {"CONFIRM", "CANCEL", "RETRY"})) throw FormatException("Unknown Waste action");
    if (kind == "CONFIRM") {
        QCoro::Task<WasteConfirmation> confirming = client.confirmWaste(
            std::move(login), *wasteId, std::move(branchId), WasteConfirmRequest(stringField(body, "request_id")));
        const WasteConfirmation confirmation = co_await std::move(confirming);
        co_return WasteActionResponse{confirmation.status() == "CONFIRMED" ? 200 : 202, confirmation.storedText()};
    }
    if (kind == "CANCEL") {
        QCoro::Task<WasteCancellation> cancelling =
            client.cancelWaste(std::move(login), *wasteId, std::move(branchId),
                               WasteCancelRequest(stringField(body, "request_id"), stringField(body, "reason")));
        const WasteCancellation cancellation = co_await std::move(cancelling);
        co_return WasteActionResponse{200, cancellation.storedText()};
    }
    QCoro::Task<WasteRetryResult> retrying = client.retryWaste(std::move(login), *wasteId, wasteRetryRequestOf(body));
    const WasteRetryResult result = co_await std::move(retrying);
    co_return WasteActionResponse{200, result.storedText()};
}

}  // namespace

HumanWasteController::HumanWasteController(HumanCloudClient& client, HumanWasteIntents& intents, LoginBinding binding,
                                           NewId newId, QObject* parent)
    : QObject(parent), client_(client), intents_(intents), binding_(std::move(binding)),
      newId_(newId ? std::move(newId) : NewId(&HumanPaymentIntents::newId)) {}

bool HumanWasteController::active() const { return !disposed_ && binding_.isCurrent(); }
bool HumanWasteController::ready() const { return active() && historyLoaded_ && !busy_; }

std::vector<OwnerBranch> HumanWasteController::branches() const {
    std::vector<OwnerBranch> open;
    for (OwnerBranch& branch : binding_.allBranches()) {
        if (branch.pharmacyId() == login().user().pharmacyId() && branch.status() == "ACTIVE" &&
            branch.locationType() == "RETAIL_BRANCH") {
            open.push_back(std::move(branch));
        }
    }
    return open;
}

bool HumanWasteController::unknownCreate() const { return unknownCreate_; }

bool HumanWasteController::unresolvedTarget() const {
    if (!target_) return false;
    return std::any_of(actions_.begin(), actions_.end(), [this](const StoredWasteAction& a) {
        const std::optional<std::string> waste = a.wasteId();
        return waste && sameIdText(*waste, target_->id()) && a.unsettled();
    });
}

bool HumanWasteController::decided(const std::string& kind) const {
    if (!target_) return false;
    return std::any_of(actions_.begin(), actions_.end(), [&](const StoredWasteAction& a) {
        const std::optional<std::string> waste = a.wasteId();
        return a.kind() == kind && a.state() == "VERIFIED" && waste && sameIdText(*waste, target_->id());
    });
}

bool HumanWasteController::canCreate() const { return ready() && !unknownCreate() && !branches().empty(); }
bool HumanWasteController::canConfirm() const {
    return ready() && target_ && target_->status() == "DRAFT" && !unresolvedTarget() && !decided("CONFIRM");
}
bool HumanWasteController::canCancel() const {
    return ready() && target_ && (target_->status() == "DRAFT" || target_->status() == "PENDING") &&
           !unresolvedTarget() && !decided("CANCEL");
}
bool HumanWasteController::canRetry() const {
    return ready() && target_ && target_->status() == "PENDING" && !unresolvedTarget();
}
bool HumanWasteController::canRecover(const StoredWasteAction& action) const {
    return ready() && !(action.kind() == "CREATE" && !action.rawResponse()) && action.state() != "VERIFIED";
}
bool HumanWasteController::canSettleCreation(const StoredWasteAction& action) const {
    return ready() && action.kind() == "CREATE" && action.state() == "UNKNOWN" && !action.rawResponse();
}

const StoredWasteAction* HumanWasteController::actionOf(const std::string& id) const {
    const auto found = std::find_if(actions_.begin(), actions_.end(),
                                    [&](const StoredWasteAction& a) { return sameIdText(a.id(), id); });
    return found == actions_.end() ? nullptr : &*found;
}

void HumanWasteController::notify() {
    if (!disposed_) emit changed();
}

void HumanWasteController::dispose() {
    disposed_ = true;
    target_.reset();
    actions_.clear();
    unknownCreate_ = false;
    disconnect(this, nullptr, nullptr, nullptr);
}

QCoro::Task<void> HumanWasteController::run(std::function<QCoro::Task<void>()> action) {
    if (disposed_ || !binding_.isCurrent() || busy_) co_return;
    QPointer<HumanWasteController> self(this);
    busy_ = true;
    failure_.reset();
    notify();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> running = action();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    std::exception_ptr handling;
    if (failure) {
        if (const std::optional<ProblemDetails> problem = problemOf(failure)) {
            failure_ = problemCode(*problem);
            target_.reset();
            if (problem->status() == 401) {
                try {
                    QCoro::Task<void> handed = binding_.onSessionProblem(*problem);
                    co_await std::move(handed);
                } catch (...) {
                    handling = std::current_exception();
                }
                if (!self) co_return;
            }
        } else if (isFormatFailure(failure)) {
            failure_ = "INVALID_DATA";
        } else {
            logFailure(kTag, failure);
            failure_ = "UNKNOWN_OR_CONFLICT";
        }
    }
    if (!disposed_ && binding_.isCurrent()) {
        try {
            QCoro::Task<void> reloading = reload();
            co_await std::move(reloading);
        } catch (...) {
            if (self) {
                logFailure(kTag, std::current_exception());
                historyLoaded_ = false;
                target_.reset();
                failure_ = "HISTORY_UNAVAILABLE";
            }
        }
        if (!self) co_return;
    }
    busy_ = false;
    notify();
    if (handling) std::rethrow_exception(handling);
}

QCoro::Task<void> HumanWasteController::reload() {
    QPointer<HumanWasteController> self(this);
    QCoro::Task<std::vector<StoredWasteAction>> listing = intents_.list(login());
    std::vector<StoredWasteAction> entries = co_await std::move(listing);
    if (!self || !active()) co_return;
    actions_ = std::move(entries);
    unknownCreate_ = std::any_of(actions_.begin(), actions_.end(),
                                 [](const StoredWasteAction& a) { return a.kind() == "CREATE" && a.unsettled(); });
    historyLoaded_ = true;
}

QCoro::Task<void> HumanWasteController::loadHistory() {
    QCoro::Task<void> running = run([]() -> QCoro::Task<void> { co_return; });
    co_await std::move(running);
}

QCoro::Task<bool> HumanWasteController::listFailed(std::exception_ptr failure) {
    const std::optional<ProblemDetails> problem = problemOf(failure);
    if (!problem) {
        logFailure(kTag, failure);
    } else if (problem->status() == 401) {
        QCoro::Task<void> handed = binding_.onSessionProblem(*problem);
        co_await std::move(handed);
    }
    co_return true;
}

QCoro::Task<std::optional<std::vector<WasteLotChoice>>> HumanWasteController::loadLots(
    std::string branchId, std::string query, std::optional<std::string> code, std::optional<std::string> batch) {
    if (!active()) co_return std::nullopt;
    QPointer<HumanWasteController> self(this);
    const int token = ++lotsGeneration_;
    lotsBranchId_ = branchId;
    lotsLoading_ = true;
    lotsFailed_ = false;
    lots_.clear();
    notify();
    std::vector<WasteLotChoice> found;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::vector<WasteLotChoice>> searching =
            client_.branchLots(login(), branchId, LotSearch{std::move(query), std::move(code), std::move(batch)});
        found = co_await std::move(searching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return std::nullopt;
    bool failed = false;
    if (failure) {
        QCoro::Task<bool> handling = listFailed(failure);
        failed = co_await std::move(handling);
        if (!self) co_return std::nullopt;
    }
    if (!active() || token != lotsGeneration_) co_return std::nullopt;
    lotsLoading_ = false;
    lotsFailed_ = failed;
    lots_ = failed ? std::vector<WasteLotChoice>{} : found;
    notify();
    if (failed) co_return std::nullopt;
    co_return found;
}

QCoro::Task<void> HumanWasteController::loadRecent(std::string branchId) {
    if (!active()) co_return;
    QPointer<HumanWasteController> self(this);
    const int token = ++recentGeneration_;
    recentBranchId_ = branchId;
    recentLoading_ = true;
    recentFailed_ = false;
    notify();
    std::vector<RecentWaste> found;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::vector<RecentWaste>> loading = client_.branchWaste(login(), branchId);
        found = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    bool failed = false;
    if (failure) {
        QCoro::Task<bool> handling = listFailed(failure);
        failed = co_await std::move(handling);
        if (!self) co_return;
    }
    if (!active() || token != recentGeneration_) co_return;
    recentLoading_ = false;
    recentFailed_ = failed;
    if (!failed) recent_ = std::move(found);
    notify();
}

QCoro::Task<void> HumanWasteController::refreshRecent() {
    if (!recentBranchId_ || !active()) co_return;
    QCoro::Task<void> loading = loadRecent(*recentBranchId_);
    co_await std::move(loading);
}

QCoro::Task<void> HumanWasteController::refreshTarget(std::string branchId, std::string wasteId) {
    if (!active()) co_return;
    QPointer<HumanWasteController> self(this);
    target_.reset();
    QCoro::Task<WasteOperation> reading = client_.waste(login(), std::move(wasteId), std::move(branchId));
    WasteOperation waste = co_await std::move(reading);
    if (self && active()) target_ = std::move(waste);
}

QCoro::Task<void> HumanWasteController::read(std::string branchId, std::string wasteId) {
    QCoro::Task<void> running = run([this, branchId, wasteId]() { return refreshTarget(branchId, wasteId); });
    co_await std::move(running);
}

QCoro::Task<StoredWasteAction> HumanWasteController::perform(Json body, std::string branchId, std::string id,
                                                             std::string kind, std::optional<std::string> wasteId) {
    std::string text = WireJson::javascript(body);
    QPointer<HumanWasteController> self(this);
    HumanCloudClient* client = &client_;
    HumanWasteIntents::Send send = [self, client, kind, branchId, wasteId, text]() {
        if (!self || !self->active()) throw WasteActionNotSent();
        return sendCommand(*client, self->login(), kind, branchId, wasteId, text);
    };
    QCoro::Task<StoredWasteAction> performing =
        intents_.perform(login(), std::move(id), std::move(branchId), std::move(kind), std::move(text), std::move(send),
                         std::move(wasteId));
    StoredWasteAction settled = co_await std::move(performing);
    co_return settled;
}

QCoro::Task<void> HumanWasteController::create(std::string branchId, std::string inventoryLotId, std::string notes,
                                               std::string baseUnitQuantity, std::string reasonCode) {
    QPointer<HumanWasteController> self(this);
    QCoro::Task<void> running = run([=, this]() -> QCoro::Task<void> {
        target_.reset();
        const std::vector<OwnerBranch> open = branches();
        const bool known = std::any_of(open.begin(), open.end(),
                                       [&](const OwnerBranch& branch) { return sameIdText(branch.id(), branchId); });
        if (!historyLoaded_ || unknownCreate() || !known) throw FormatException("Reviewed known retail branch required");
        const std::string pharmacyId = login().user().pharmacyId();
        const Json body{{"pharmacy_id", pharmacyId},       {"branch_id", branchId},
                        {"inventory_lot_id", inventoryLotId}, {"base_unit_quantity", baseUnitQuantity},
                        {"reason_code", reasonCode},       {"notes", notes}};
        const WasteCreateRequest checked(body);
        QCoro::Task<StoredWasteAction> performing = perform(body, branchId, newId_(), "CREATE", std::nullopt);
        const StoredWasteAction settled = co_await std::move(performing);
        if (!self || !active()) co_return;
        target_ = WasteOperation(parseJsonText(settled.rawResponse().value_or("null")), branchId, pharmacyId);
    });
    co_await std::move(running);
    if (!self || failure_) co_return;
    QCoro::Task<void> refreshing = refreshRecent();
    co_await std::move(refreshing);
}

QCoro::Task<void> HumanWasteController::decide(std::string kind, Json body) {
    QPointer<HumanWasteController> self(this);
    const Json held = target_->toJson();
    const std::string branchId = stringField(held, "branch_id");
    const std::string wasteId = target_->id();
    QCoro::Task<void> running = run([=, this]() -> QCoro::Task<void> {
        const std::string id = newId_();
        Json request = body;
        if (kind == "CONFIRM") request = WasteConfirmRequest(id).toJson();
        if (kind == "CANCEL") request = WasteCancelRequest(id, stringField(body, "reason")).toJson();
        QCoro::Task<StoredWasteAction> performing = perform(std::move(request), branchId, id, kind, wasteId);
        co_await std::move(performing);
        if (!self) co_return;
        QCoro::Task<void> refreshing = refreshTarget(branchId, wasteId);
        co_await std::move(refreshing);
    });
    co_await std::move(running);
    if (!self || failure_) co_return;
    QCoro::Task<void> refreshing = refreshRecent();
    co_await std::move(refreshing);
}

QCoro::Task<void> HumanWasteController::confirm() {
    if (!canConfirm()) co_return;
    QCoro::Task<void> deciding = decide("CONFIRM", Json::object());
    co_await std::move(deciding);
}

QCoro::Task<void> HumanWasteController::cancel(std::string reason) {
    if (!canCancel()) co_return;
    QCoro::Task<void> deciding = decide("CANCEL", Json{{"reason", std::move(reason)}});
    co_await std::move(deciding);
}

QCoro::Task<void> HumanWasteController::retry(WasteRetryRequest request) {
    if (!canRetry()) co_return;
    QCoro::Task<void> deciding = decide("RETRY", request.toJson());
    co_await std::move(deciding);
}

QCoro::Task<void> HumanWasteController::recover(std::string actionId) {
    QPointer<HumanWasteController> self(this);
    HumanCloudClient* client = &client_;
    QCoro::Task<void> running = run([=, this]() -> QCoro::Task<void> {
        HumanWasteIntents::Replay replay = [self, client](StoredWasteAction entry) {
            if (!self || !self->active()) throw WasteActionNotSent();
            return sendCommand(*client, self->login(), entry.kind(), entry.branchId(), entry.wasteId(),
                               entry.rawRequest());
        };
        QCoro::Task<StoredWasteAction> recovering = intents_.recover(login(), actionId, std::move(replay));
        const StoredWasteAction settled = co_await std::move(recovering);
        if (!self) co_return;
        std::optional<std::string> wasteId = settled.wasteId();
        if (settled.kind() == "CREATE" && settled.rawResponse()) {
            wasteId = stringField(parseJsonText(*settled.rawResponse()), "id");
        }
        if (!wasteId) co_return;
        QCoro::Task<void> refreshing = refreshTarget(settled.branchId(), *wasteId);
        co_await std::move(refreshing);
    });
    co_await std::move(running);
}

QCoro::Task<void> HumanWasteController::settleCreation(std::string actionId, std::optional<std::string> wasteId) {
    QPointer<HumanWasteController> self(this);
    QCoro::Task<void> running = run([=, this]() -> QCoro::Task<void> {
        const StoredWasteAction* held = actionOf(actionId);
        if (held == nullptr) throw StateError("No saved Waste action has this identity");
        const std::string branchId = held->branchId();
        std::optional<WasteOperation> taken;
        if (wasteId) {
            QCoro::Task<WasteOperation> reading = client_.waste(login(), *wasteId, branchId);
            taken.emplace(co_await std::move(reading));
            if (!self) co_return;
        }
        QCoro::Task<StoredWasteAction> settling = intents_.settleCreation(
            login(), actionId, taken ? std::optional<std::string>(taken->storedText()) : std::nullopt);
        co_await std::move(settling);
        if (self && active() && taken) target_ = std::move(taken);
    });
    co_await std::move(running);
}

}  // namespace tovera
