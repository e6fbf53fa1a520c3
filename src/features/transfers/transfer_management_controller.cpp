/*
 * Reads, creates and changes stock transfers for one login, storing each change as an intent in
 * the journal around its send. Public actions test a gate such as canApprove and then go through
 * the base class's run; the steps inside call readNow, show and performAndRead directly, because a
 * nested run would return at once. A change ends with a fresh read, which settles intents against
 * the server's answer and sends unsettled releases and cancellations again. The transfer list
 * loads outside run, with a counter that drops outdated answers.
 */
#include "features/transfers/transfer_management_controller.h"

#include <QPointer>

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/transfers/stock_transfer_release.h"
#include "transport/human_cloud_client.h"

namespace tovera {

namespace {

constexpr const char* kLogTag = "transfer_management_controller";
constexpr const char* kEnded = "Human binding ended";

bool isAnyOf(const std::string& status, std::initializer_list<std::string_view> statuses) {
    return isOneOf(status, statuses);
}

// Turns decimal text into a whole number of the smallest quantity units, so quantities are
// compared exactly and not as floating point.
BigInteger quantityUnits(const std::string& text) {
    return ExactDecimal::parseUnits(text, Quantity::kScale, Quantity::kDigits);
}

// The one allocation of the transfer with this id; a state failure otherwise.
const Json& allocationOf(const StockTransferDetail& transfer, const std::string& allocationId) {
    const Json* found = nullptr;
    for (const Json& allocation : transfer.allocations()) {
        if (!memberIs(allocation, "id", allocationId)) continue;
        // A second match is refused like a missing one, since a quantity could not be tied to one
        // remainder.
        if (found) throw StateError("Known transfer allocation required");
        found = &allocation;
    }
    if (!found) throw StateError("Known transfer allocation required");
    return *found;
}

// Taking exactly what remains is allowed: with 4 remaining, 4 passes and 5 exceeds.
bool exceedsRemainder(const Json& allocation, const std::string& quantity) {
    return quantityUnits(quantity) > quantityUnits(stringField(allocation, "remaining_quantity"));
}

// The id of the transfer a confirmed creation made.
std::string createdId(const StoredTransferIntent& confirmed) {
    return stringField(syncObject(confirmed.rawResponse().value_or("")), "id");
}

}  // namespace

TransferManagementController::TransferManagementController(TransferControllerInputs inputs,
                                                           std::function<std::string()> newId, QObject* parent)
    : TransferJournalController(std::move(inputs),
                                {kLogTag, "SERVICE_UNAVAILABLE", "REQUEST_REJECTED", "INVALID_DATA",
                                 "ORIGINAL_ACTION_UNRESOLVED"},
                                parent),
      newId_(std::move(newId)) {}

// Only branches of the user's own pharmacy with status ACTIVE count, so a transfer whose branch is
// closed or belongs elsewhere fails the gates built on this.
std::vector<OwnerBranch> TransferManagementController::branches() const {
    std::vector<OwnerBranch> active;
    for (const OwnerBranch& branch : inputs().binding.allBranches()) {
        if (branch.pharmacyId() == session().user().pharmacyId() && branch.status() == "ACTIVE") active.push_back(branch);
    }
    return active;
}

std::optional<OwnerBranch> TransferManagementController::branch(const std::string& id) const {
    std::optional<OwnerBranch> found;
    for (const OwnerBranch& candidate : branches()) {
        if (!sameIdText(candidate.id(), id)) continue;
        // Two branches with the same id count as none, so callers never act on a guess between
        // them.
        if (found) return std::nullopt;
        found = candidate;
    }
    return found;
}

// The pointer leads into history() and is good only until the journal is read again, which
// replaces the whole vector.
const StoredTransferIntent* TransferManagementController::pendingCreation() const {
    for (const StoredTransferIntent& entry : history()) {
        if (entry.kind() == "CREATE" && !entry.settled()) return &entry;
    }
    return nullptr;
}

// An unsettled intent of any kind counts. While one exists for the open transfer, commonGate is
// false and no further change can start.
bool TransferManagementController::unresolvedDetail() const {
    if (!detail_) return false;
    for (const StoredTransferIntent& entry : history()) {
        if (entry.transferId() == detail_->id() && !entry.settled()) return true;
    }
    return false;
}

// Waiting for the history matters: before it is loaded, an unsettled creation could not be seen
// and a second one might be prepared beside it.
bool TransferManagementController::canEdit() const {
    return active() && historyLoaded() && !busy() && pendingCreation() == nullptr;
}

// Also proves that `detail_` holds a value, which sourceIsActive and the gates below dereference
// without a test. It must therefore stay first in their conditions.
bool TransferManagementController::commonGate() const { return active() && !busy() && !unresolvedDetail() && detail_; }

bool TransferManagementController::sourceIsActive() const { return branch(detail_->sourceBranchId()).has_value(); }

bool TransferManagementController::canApprove() const {
    return commonGate() && detail_->status() == "DRAFT" && sourceIsActive();
}

bool TransferManagementController::canDispatch() const {
    return commonGate() && detail_->status() == "APPROVED" && sourceIsActive();
}

bool TransferManagementController::canRelease() const {
    return commonGate() && isAnyOf(detail_->status(), {"APPROVED", "IN_TRANSIT", "PARTIALLY_RECEIVED"}) &&
           sourceIsActive();
}

// Cancelling needs an active RETAIL_BRANCH as source. A cancellation already confirmed in the
// journal rules out another, even while the transfer's status still reads APPROVED or
// PENDING_TERMINAL_APPLY.
bool TransferManagementController::canCancel() const {
    if (!commonGate() || !isAnyOf(detail_->status(), {"APPROVED", "PENDING_TERMINAL_APPLY"})) return false;
    for (const StoredTransferIntent& entry : history()) {
        if (entry.kind() == "CANCEL" && entry.state() == "CONFIRMED" && entry.transferId() == detail_->id()) return false;
    }
    const std::optional<OwnerBranch> source = branch(detail_->sourceBranchId());
    return source && source->locationType() == "RETAIL_BRANCH";
}

// Looks at the transfer as last read; receive repeats both tests on a fresh copy before it sends
// anything.
bool TransferManagementController::canReceive() const {
    if (!commonGate()) return false;
    const std::optional<OwnerBranch> destination = branch(detail_->destinationBranchId());
    return destination && destination->locationType() == "WAREHOUSE" && receiptAllowed(*detail_);
}

// Goods from a warehouse may be received from APPROVED on. From any other source `dispatched_at`
// must be set: an APPROVED transfer from a RETAIL_BRANCH with a null `dispatched_at` is not
// receivable yet.
bool TransferManagementController::receiptAllowed(const StockTransferDetail& transfer) const {
    if (!isAnyOf(transfer.status(), {"APPROVED", "IN_TRANSIT", "PARTIALLY_RECEIVED"})) return false;
    const std::optional<OwnerBranch> source = branch(transfer.sourceBranchId());
    return (source && source->locationType() == "WAREHOUSE") || !memberOrNull(transfer.toJson(), "dispatched_at").is_null();
}

QCoro::Task<void> TransferManagementController::loadTransfers() {
    if (!active()) co_return;
    QPointer<TransferManagementController> self(this);
    // Numbers this load. If a second call starts while the first waits, the counter is 2, and the
    // first answer, numbered 1, is dropped below.
    const int load = ++transferLoads_;
    loadingTransfers_ = true;
    transfersFailed_ = false;
    notify();
    // A copy, not the reference session() gives: that one leads into the controller, which may be
    // deleted while the request runs.
    const HumanLoginResponse login = session();
    std::optional<std::vector<TransferListItem>> list;
    std::optional<ProblemDetails> signedOut;
    try {
        QCoro::Task<std::vector<TransferListItem>> reading = inputs().client->stockTransfers(login);
        list = co_await std::move(reading);
    } catch (const ProblemFailure& refused) {
        // Only a 401 is kept, to be handed on outside the handler where waiting is allowed. Any
        // other refusal just leaves `list` empty, which counts as a failed load.
        if (refused.problem().status() == 401) signedOut = refused.problem();
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
    if (!self) co_return;
    if (signedOut) {
        QCoro::Task<void> handing = inputs().binding.onSessionProblem(*signedOut);
        co_await std::move(handing);
        if (!self) co_return;
    }
    // An outdated load leaves the loading flag alone too, as it now belongs to the newer one.
    if (!active() || transferLoads_ != load) co_return;
    loadingTransfers_ = false;
    transfersFailed_ = !list;
    // After a failure the earlier list stays, so `transfersFailed_` and `transfersLoaded_` can
    // both be true.
    if (list) {
        transfers_ = std::move(*list);
        transfersLoaded_ = true;
    }
    notify();
}

// Has to run inside an operation of run, which catches its failures and reads the journal
// afterwards. The first show comes before the resend so that intents the server's state already
// settles are not sent again.
QCoro::Task<void> TransferManagementController::readNow(std::string transferId) {
    QPointer<TransferManagementController> self(this);
    QCoro::Task<void> showing = show(transferId);
    co_await std::move(showing);
    if (!self || !active()) co_return;
    QCoro::Task<bool> resending = resendInDoubt(transferId);
    const bool resent = co_await std::move(resending);
    if (!self || !active() || !resent) co_return;
    // What was sent again may have moved the transfer.
    QCoro::Task<void> again = show(transferId);
    co_await std::move(again);
}

QCoro::Task<bool> TransferManagementController::resendInDoubt(std::string transferId) {
    QPointer<TransferManagementController> self(this);
    const HumanLoginResponse login = session();
    // Asks the journal itself, because history() is renewed only at the end of run and would miss
    // what show has just settled.
    QCoro::Task<std::vector<StoredTransferIntent>> listing = inputs().intents->list(login);
    const std::vector<StoredTransferIntent> entries = co_await std::move(listing);
    bool resent = false;
    for (const StoredTransferIntent& entry : entries) {
        // Tested again for every entry, as each send in the loop waits and the login or the
        // controller may end meanwhile.
        if (!self || !active()) co_return resent;
        if (entry.settled() || !entry.transferId() || !sameIdText(*entry.transferId(), transferId)) continue;
        if (entry.kind() == "RELEASE") {
            QCoro::Task<StoredTransferIntent> recovering =
                inputs().intents->recoverRelease(login, entry.id(), releaseSender());
            co_await std::move(recovering);
        } else if (entry.kind() == "CANCEL") {
            QCoro::Task<StoredTransferIntent> recovering =
                inputs().intents->recoverCancellation(login, entry.id(), cancellationSender());
            co_await std::move(recovering);
        } else {
            // Unsettled intents of other kinds are left as they are and do not count as sent
            // again.
            continue;
        }
        resent = true;
    }
    co_return resent;
}

// The returned function is a coroutine that reads its captures from the function object, so that
// object has to live until its task is done. It holds only a QPointer, and once the controller is
// gone or inactive it throws before anything is posted.
HumanTransferIntents::SendRelease TransferManagementController::releaseSender() {
    QPointer<TransferManagementController> self(this);
    return [self](std::string transferId, StockTransferReleaseRequest request) -> QCoro::Task<std::string> {
        if (!self) throw StateError(kEnded);
        self->requireActive(kEnded);
        QCoro::Task<StockTransferReleaseResult> posting =
            self->inputs().client->releaseStockTransfer(self->session(), transferId, request);
        const StockTransferReleaseResult answer = co_await std::move(posting);
        co_return answer.storedText();
    };
}

HumanTransferIntents::SendCancellation TransferManagementController::cancellationSender() {
    QPointer<TransferManagementController> self(this);
    return [self](std::string transferId, StockTransferCancelRequest request) -> QCoro::Task<std::string> {
        if (!self) throw StateError(kEnded);
        self->requireActive(kEnded);
        QCoro::Task<Json> posting = self->inputs().client->cancelStockTransfer(self->session(), transferId, request);
        const Json answer = co_await std::move(posting);
        co_return WireJson::javascript(answer);
    };
}

QCoro::Task<void> TransferManagementController::show(std::string transferId) {
    QPointer<TransferManagementController> self(this);
    // The old detail goes first, which closes every gate based on it. If the read then fails, no
    // transfer is shown rather than an outdated one.
    if (active()) detail_.reset();
    const HumanLoginResponse login = session();
    QCoro::Task<StockTransferDetail> reading = inputs().client->stockTransfer(login, transferId);
    StockTransferDetail transfer = co_await std::move(reading);
    // The page may have gone, and the controller with it, while the read ran.
    if (!self) co_return;
    // Runs before the detail is stored, and even if the login has ended meanwhile, since it needs
    // only the copied login, the transfer and the journal.
    QCoro::Task<void> settling = inputs().intents->settleFromReadback(login, transfer);
    co_await std::move(settling);
    if (!self || !active()) co_return;
    bool moved = false;
    for (const TransferListItem& row : transfers_) {
        // A list row still at DRAFT when the transfer reads APPROVED, for example, makes the list
        // outdated.
        if (row.id() == transfer.id() && row.status() != transfer.status()) moved = true;
    }
    detail_ = std::move(transfer);
    // Not awaited: a QCoro task starts when it is called, and this one does not go through run, so
    // it can finish after the current operation.
    if (moved) loadTransfers();
}

QCoro::Task<void> TransferManagementController::read(std::string transferId) {
    // Trimmed and put in lower case once here, so the request and the later id comparisons all use
    // one form of a typed id.
    const std::string id = lowerAscii(trimWhiteSpace(transferId));
    QCoro::Task<void> running = run([this, id]() { return readNow(id); });
    co_await std::move(running);
}

QCoro::Task<void> TransferManagementController::refresh() {
    // With a transfer open, reading it also renews the journal through run; without one, only the
    // journal is read.
    if (detail_) {
        QCoro::Task<void> reading = read(detail_->id());
        co_await std::move(reading);
        co_return;
    }
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
}

QCoro::Task<void> TransferManagementController::search(std::string query, std::int64_t offset) {
    QCoro::Task<void> running = run([this, query, offset]() -> QCoro::Task<void> {
        QPointer<TransferManagementController> self(this);
        QCoro::Task<std::vector<TransferCatalogProduct>> searching =
            inputs().client->searchTransferProducts(session(), query, offset);
        std::vector<TransferCatalogProduct> page = co_await std::move(searching);
        // Each page replaces the one before it. A failed search never gets here, so the earlier
        // results stay beside the problem code.
        if (self && active()) results_ = std::move(page);
    });
    co_await std::move(running);
}

QCoro::Task<void> TransferManagementController::selectProduct(std::string scope, std::string productId) {
    QCoro::Task<void> running = run([this, scope, productId]() -> QCoro::Task<void> {
        QPointer<TransferManagementController> self(this);
        // Cleared before the request, so a failed choice leaves no product selected and addLine
        // refuses.
        product_.reset();
        packagingUnits_.clear();
        batches_.clear();
        HumanCloudClient* client = inputs().client;
        const HumanLoginResponse login = session();
        QCoro::Task<TransferCatalogProduct> reading = client->transferProduct(login, scope, lowerAscii(productId));
        TransferCatalogProduct chosen = co_await std::move(reading);
        // Both lists are asked at once; both must come.
        QCoro::Task<std::vector<TransferCatalogUnit>> packaging = client->transferPackaging(login, scope, chosen.id());
        QCoro::Task<std::vector<TransferCatalogBatch>> batches = client->transferBatches(login, scope, chosen.id());
        std::vector<TransferCatalogUnit> units = co_await std::move(packaging);
        std::vector<TransferCatalogBatch> lots = co_await std::move(batches);
        if (!self || !active()) co_return;
        // Stored together only after all three answers are in, so units and batches always belong
        // to the selected product.
        product_ = std::move(chosen);
        packagingUnits_ = std::move(units);
        batches_ = std::move(lots);
    });
    co_await std::move(running);
}

// Adds a draft line for the selected product. All checks and conversions come before the first
// push_back, so a refusal by exception leaves the draft as it was.
void TransferManagementController::addLine(std::optional<std::string> batchId, const std::string& quantity,
                                           const std::string& unitId) {
    if (!canEdit() || !product_ || product_->status() != "ACTIVE") throw StateError("Active selected product required");
    const TransferCatalogUnit* unit = nullptr;
    for (const TransferCatalogUnit& candidate : packagingUnits_) {
        if (candidate.id() != unitId) continue;
        // The unit id must match exactly one unit of the product; with two matches the conversion
        // to base units would be ambiguous.
        if (unit) throw StateError("Original packaging unit required");
        unit = &candidate;
    }
    if (!unit) throw StateError("Original packaging unit required");
    // Stays null when no batch was asked for, which is a valid line.
    const TransferCatalogBatch* batch = nullptr;
    if (batchId) {
        int matching = 0;
        for (const TransferCatalogBatch& candidate : batches_) {
            if (candidate.id() != *batchId) continue;
            ++matching;
            batch = &candidate;
        }
        // The count is tested first, so `batch` is known to be set when its status is read.
        if (matching != 1 || batch->status() != "ACTIVE") throw StateError("Original active batch required");
    }
    // The unit converts the entered quantity to base units. The line carries both: the quantity as
    // entered in the packaging unit, and this one.
    const Quantity base = unit->baseQuantity(quantity);
    const Quantity requested = Quantity::fromUnits(quantityUnits(quantity));
    Json line = {{"product_ref", {{"kind", product_->kind()}, {"id", product_->id()}}},
                 {"packaging_unit_id", unit->id()},
                 {"requested_quantity", requested.toWire()},
                 {"requested_base_quantity", base.toWire()}};
    // Without a batch the member is left out altogether, not written as null.
    if (batch) line["requested_batch_id"] = batch->id();
    // The three vectors run in parallel: the same index means the same line in each. Whatever
    // adds, removes or clears in one has to do so in all.
    lines_.push_back(std::move(line));
    lineLabels_.push_back(product_->name() + " · " + unit->name());
    lineBatches_.push_back(batch ? batch->number() : std::optional<std::string>());
    notify();
}

void TransferManagementController::removeLine(std::size_t index) {
    // An index past the end is ignored. Removing index 1 of three lines moves the third to index 1
    // in all three vectors.
    if (!canEdit() || index >= lines_.size()) return;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    lineLabels_.erase(lineLabels_.begin() + static_cast<std::ptrdiff_t>(index));
    lineBatches_.erase(lineBatches_.begin() + static_cast<std::ptrdiff_t>(index));
    notify();
}

// Gives no change signal of its own; after openCreated the one at the end of run covers it.
void TransferManagementController::clearLines() {
    lines_.clear();
    lineLabels_.clear();
    lineBatches_.clear();
}

QCoro::Task<void> TransferManagementController::openCreated(StoredTransferIntent confirmed) {
    if (!active()) co_return;
    // Reached only with a confirmed creation, so a creation that failed or is in doubt keeps its
    // draft lines. An ended login keeps them too.
    clearLines();
    QCoro::Task<void> reading = readNow(createdId(confirmed));
    co_await std::move(reading);
}

QCoro::Task<void> TransferManagementController::create(std::string destinationBranchId, std::string requestNumber,
                                                       std::string sourceBranchId) {
    // Tested before run, because run clears the last problem code as soon as it starts.
    if (!canCreate()) co_return;
    QCoro::Task<void> running = run([this, destinationBranchId, requestNumber, sourceBranchId]() -> QCoro::Task<void> {
        QPointer<TransferManagementController> self(this);
        if (!branch(sourceBranchId) || !branch(destinationBranchId) || sourceBranchId == destinationBranchId) {
            // stopWith followed by a normal return keeps this code: run clears codes only at its
            // start, and mapFailure is not called without an exception.
            stopWith("BRANCH_ACCESS_UNAVAILABLE");
            co_return;
        }
        const std::string number(trimWhiteSpace(requestNumber));
        if (number.empty()) {
            stopWith("REQUEST_NUMBER_REQUIRED");
            co_return;
        }
        // A request number stays taken by every earlier creation in the journal unless that one
        // was REJECTED. A number from a creation still in doubt is therefore refused as well.
        for (const StoredTransferIntent& entry : history()) {
            if (entry.kind() == "CREATE" && entry.state() != "REJECTED" &&
                memberIs(syncObject(entry.rawRequest()), "request_number", number)) {
                stopWith("REQUEST_NUMBER_USED");
                co_return;
            }
        }
        const HumanLoginResponse login = session();
        Json object = Json::object();
        object["pharmacy_id"] = login.user().pharmacyId();
        object["source_branch_id"] = sourceBranchId;
        object["destination_branch_id"] = destinationBranchId;
        object["request_number"] = number;
        object["requested_by_user_id"] = login.user().id();
        object["lines"] = Json(lines_);
        // Built from text, so the stored intent and the post below both come from this one request
        // object.
        const StockTransferRequest request = StockTransferRequest::fromRaw(WireJson::javascript(object));
        HumanTransferIntents::Send send = [self, request]() -> QCoro::Task<std::string> {
            if (!self) throw StateError(kEnded);
            self->requireActive(kEnded);
            QCoro::Task<CreatedStockTransfer> posting = self->inputs().client->createStockTransfer(self->session(), request);
            const CreatedStockTransfer answer = co_await std::move(posting);
            co_return answer.storedText();
        };
        // A failed send leaves perform by exception, so the steps after it see a confirmed intent
        // only.
        QCoro::Task<StoredTransferIntent> performing =
            inputs().intents->perform(login, newId_(), "CREATE", request.storedText(), std::move(send));
        StoredTransferIntent confirmed = co_await std::move(performing);
        if (!self) co_return;
        QCoro::Task<void> opening = openCreated(std::move(confirmed));
        co_await std::move(opening);
    });
    QPointer<TransferManagementController> self(this);
    co_await std::move(running);
    // A send the journal keeps in doubt (a 5xx) was not refused: the banner says what the confirm panel says.
    if (!self || problemCode() != "REQUEST_REJECTED" || !pendingCreation()) co_return;
    // A 503, for example, is mapped to REQUEST_REJECTED, but if the creation is still unsettled
    // after the journal was read again, this code replaces it. run has already given its last
    // signal, so another must follow.
    stopWith("ORIGINAL_ACTION_UNRESOLVED");
    notify();
}

// Sends the unsettled creation again under its stored id; newId_ is not called, so no second
// intent arises.
QCoro::Task<void> TransferManagementController::recoverCreation() {
    QCoro::Task<void> running = run([this]() -> QCoro::Task<void> {
        QPointer<TransferManagementController> self(this);
        // Safe to use up to the call below because history() is replaced only after this operation
        // ends.
        const StoredTransferIntent* pending = pendingCreation();
        if (!pending) {
            stopWith("ORIGINAL_ACTION_UNRESOLVED");
            co_return;
        }
        // The request comes from the journal as an argument, not from the draft lines, which may
        // have changed since.
        HumanTransferIntents::SendCreation send = [self](StockTransferRequest request) -> QCoro::Task<std::string> {
            if (!self) throw StateError(kEnded);
            self->requireActive(kEnded);
            QCoro::Task<CreatedStockTransfer> posting = self->inputs().client->createStockTransfer(self->session(), request);
            const CreatedStockTransfer answer = co_await std::move(posting);
            co_return answer.storedText();
        };
        QCoro::Task<StoredTransferIntent> recovering =
            inputs().intents->recoverTransferCreation(session(), pending->id(), std::move(send));
        StoredTransferIntent confirmed = co_await std::move(recovering);
        if (!self) co_return;
        QCoro::Task<void> opening = openCreated(std::move(confirmed));
        co_await std::move(opening);
    });
    co_await std::move(running);
}

// The common end of every change to an existing transfer. A failure in perform skips the read and
// goes to run; the transfer is read again only after the send has succeeded.
QCoro::Task<void> TransferManagementController::performAndRead(std::string id, std::string kind, std::string raw,
                                                               HumanTransferIntents::Send send, std::string transferId) {
    QPointer<TransferManagementController> self(this);
    QCoro::Task<StoredTransferIntent> performing =
        inputs().intents->perform(session(), id, kind, raw, std::move(send), transferId);
    co_await std::move(performing);
    if (!self || !active()) co_return;
    QCoro::Task<void> reading = readNow(transferId);
    co_await std::move(reading);
}

QCoro::Task<void> TransferManagementController::approve() {
    if (!canApprove()) co_return;
    QCoro::Task<void> running = run([this]() { return decision("APPROVE"); });
    co_await std::move(running);
}

QCoro::Task<void> TransferManagementController::dispatch() {
    if (!canDispatch()) co_return;
    QCoro::Task<void> running = run([this]() { return decision("DISPATCH"); });
    co_await std::move(running);
}

// Approval and dispatch differ only in the client call chosen by `kind`, which is also the kind
// stored in the journal. Neither sends details of its own, so the stored request is an empty
// object.
QCoro::Task<void> TransferManagementController::decision(std::string kind) {
    if (!detail_) throw StateError("Known transfer required");
    QPointer<TransferManagementController> self(this);
    // Copied now, since show resets `detail_` during the read that follows the send.
    const std::string transferId = detail_->id();
    HumanTransferIntents::Send send = [self, kind, transferId]() -> QCoro::Task<std::string> {
        if (!self) throw StateError(kEnded);
        self->requireActive(kEnded);
        HumanCloudClient* client = self->inputs().client;
        QCoro::Task<Json> posting = kind == "APPROVE" ? client->approveStockTransfer(self->session(), transferId)
                                                      : client->dispatchStockTransfer(self->session(), transferId);
        const Json answer = co_await std::move(posting);
        co_return WireJson::javascript(answer);
    };
    QCoro::Task<void> performing = performAndRead(newId_(), kind, "{}", std::move(send), transferId);
    co_await std::move(performing);
}

// Reads the open transfer again without storing it, so callers check against current figures while
// the page keeps its detail. `detail_` must be set, which the gates of its callers ensure.
QCoro::Task<StockTransferDetail> TransferManagementController::fresh() {
    QCoro::Task<StockTransferDetail> reading = inputs().client->stockTransfer(session(), detail_->id());
    StockTransferDetail transfer = co_await std::move(reading);
    co_return transfer;
}

QCoro::Task<void> TransferManagementController::release(std::string allocationId, std::string quantity,
                                                        std::string reason) {
    if (!canRelease()) co_return;
    QCoro::Task<void> running = run([this, allocationId, quantity, reason]() -> QCoro::Task<void> {
        QPointer<TransferManagementController> self(this);
        QCoro::Task<StockTransferDetail> reading = fresh();
        const StockTransferDetail transfer = co_await std::move(reading);
        if (!self) co_return;
        // Checked against the fresh copy: if another release has brought the remainder from 10
        // down to 4 since the page was read, a release of 5 stops here with nothing stored. An
        // unknown allocation id throws instead.
        if (exceedsRemainder(allocationOf(transfer, allocationId), quantity)) {
            stopWith("REMAINDER_EXCEEDED");
            co_return;
        }
        const StockTransferReleaseRequest request(newId_(), allocationId, quantity, trimWhiteSpace(reason));
        const std::string transferId = transfer.id();
        // Binds the transfer id and request, as perform takes a send without arguments while
        // releaseSender gives one that needs both.
        HumanTransferIntents::Send send = [post = releaseSender(), request, transferId]() {
            return post(transferId, request);
        };
        // The id made for the request also serves as the intent's id, so the journal entry and the
        // body sent share it.
        QCoro::Task<void> performing = performAndRead(stringField(request.toJson(), "id"), "RELEASE",
                                                      request.storedText(), std::move(send), transferId);
        co_await std::move(performing);
    });
    co_await std::move(running);
}

QCoro::Task<void> TransferManagementController::cancel(std::string reason) {
    if (!canCancel()) co_return;
    QCoro::Task<void> running = run([this, reason]() -> QCoro::Task<void> {
        QPointer<TransferManagementController> self(this);
        QCoro::Task<StockTransferDetail> reading = fresh();
        const StockTransferDetail transfer = co_await std::move(reading);
        if (!self) co_return;
        const std::optional<OwnerBranch> source = branch(transfer.sourceBranchId());
        // canCancel tested the same on the shown detail; the branches or the transfer may have
        // changed since.
        if (!source || source->locationType() != "RETAIL_BRANCH") {
            stopWith("CANCELLATION_CONTRACT_UNSUPPORTED");
            co_return;
        }
        const std::string transferId = transfer.id();
        // The cancellation has to name the hold on this transfer by id, version and hash, and the
        // status answer is where these come from.
        QCoro::Task<StockTransferTerminalStatus> asking =
            inputs().client->stockTransferTerminalStatus(session(), transferId);
        const StockTransferTerminalStatus hold = co_await std::move(asking);
        if (!self) co_return;
        // Only a hold at version 1 is carried into a request. At version 2, for example, the
        // operation stops before anything reaches the journal.
        if (hold.version() != 1) {
            stopWith("ORIGINAL_HOLD_EVIDENCE_UNAVAILABLE");
            co_return;
        }
        const StockTransferCancelRequest request(newId_(), hold.id(), hold.version(), hold.hash(),
                                                 trimWhiteSpace(reason));
        HumanTransferIntents::Send send = [post = cancellationSender(), request, transferId]() {
            return post(transferId, request);
        };
        QCoro::Task<void> performing =
            performAndRead(request.id(), "CANCEL", request.storedText(), std::move(send), transferId);
        co_await std::move(performing);
    });
    co_await std::move(running);
}

// `lines` pairs an allocation id with the quantity received. Without a value the request has no
// "lines" member at all, whereas an empty list is sent as an empty array.
QCoro::Task<void> TransferManagementController::receive(
    std::optional<std::vector<std::pair<std::string, std::string>>> lines, std::string receiptNumber) {
    if (!canReceive()) co_return;
    QCoro::Task<void> running = run([this, lines, receiptNumber]() -> QCoro::Task<void> {
        QPointer<TransferManagementController> self(this);
        QCoro::Task<StockTransferDetail> reading = fresh();
        StockTransferDetail transfer = co_await std::move(reading);
        if (!self) co_return;
        if (!receiptAllowed(transfer)) {
            // The fresh copy replaces the detail, so the page shows the state that led to the
            // refusal along with the code.
            if (active()) detail_ = std::move(transfer);
            stopWith("REFRESH_REQUIRED");
            co_return;
        }
        const std::optional<OwnerBranch> destination = branch(transfer.destinationBranchId());
        if (!destination || destination->locationType() != "WAREHOUSE") {
            stopWith("WAREHOUSE_ACCESS_UNAVAILABLE");
            co_return;
        }
        const std::string number(trimWhiteSpace(receiptNumber));
        for (const StoredTransferIntent& entry : history()) {
            // A refused receipt leaves its number free, as a refused creation does.
            if (entry.kind() != "WAREHOUSE_RECEIVE" || entry.state() == "REJECTED") continue;
            const Json held = syncObject(entry.rawRequest());
            // A receipt number is taken per destination: the same number in a receipt for another
            // branch does not clash.
            if (memberIsSameId(held, "destination_branch_id", transfer.destinationBranchId()) &&
                memberIs(held, "receipt_number", number)) {
                stopWith("RECEIPT_NUMBER_USED");
                co_return;
            }
        }
        Json object = Json::object();
        object["destination_branch_id"] = destination->id();
        object["receipt_number"] = number;
        if (lines) {
            Json received = Json::array();
            for (const auto& [allocationId, quantity] : *lines) {
                // Quantities are compared with the fresh remainder before the request is built, so
                // one line beyond it stops the whole receipt and nothing is sent.
                if (exceedsRemainder(allocationOf(transfer, allocationId), quantity)) {
                    stopWith("REMAINDER_EXCEEDED");
                    co_return;
                }
                received.push_back({{"transfer_allocation_id", allocationId}, {"received_base_unit_quantity", quantity}});
            }
            object["lines"] = std::move(received);
        }
        const WarehouseTransferReceiptRequest request =
            WarehouseTransferReceiptRequest::fromRaw(WireJson::javascript(object));
        const std::string transferId = transfer.id();
        // Copied into the send together with the request, so the post names the warehouse that was
        // checked here even if the branches change before it runs.
        const OwnerBranch warehouse = *destination;
        HumanTransferIntents::Send send = [self, request, transferId, warehouse]() -> QCoro::Task<std::string> {
            if (!self) throw StateError(kEnded);
            self->requireActive(kEnded);
            QCoro::Task<WarehouseTransferReceipt> posting =
                self->inputs().client->receiveWarehouseStockTransfer(self->session(), transferId, warehouse, request);
            const WarehouseTransferReceipt answer = co_await std::move(posting);
            co_return answer.storedText();
        };
        QCoro::Task<void> performing =
            performAndRead(newId_(), "WAREHOUSE_RECEIVE", request.storedText(), std::move(send), transferId);
        co_await std::move(performing);
    });
    co_await std::move(running);
}

}  // namespace tovera
