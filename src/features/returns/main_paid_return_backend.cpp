/*
 * Carries a paid return on the main terminal from draft to executed result, with an optional
 * detour through an approval by the cloud. A draft becomes an intent, which is retained and
 * prepared at once, or is parked as an approval request and prepared after an APPROVED answer.
 * Both paths meet in the same retain-and-prepare step, and execution authorizes the return first
 * when its stage asks for it. Page state and the approval request live in screen states under keys
 * that carry the storage scope, so they can be read back later. The cloud calls for approval are
 * built around that saved request: it is written before sending and changed only by a definite
 * answer.
 */
#include "features/returns/main_paid_return_backend.h"

#include <exception>
#include <utility>

#include "features/returns/return_sale_entries.h"
#include "main_runtime/data/main_display.h"
#include "main_runtime/data/returns_records.h"
#include "main_runtime/data/sales_records.h"
#include "main_runtime/data/screen_states.h"
#include "main_runtime/returns/listed_return_orders.h"
#include "main_runtime/returns/original_return_sale.h"
#include "main_runtime/returns/paid_return_service.h"
#include "main_runtime/returns/paid_return_workflow.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "protocol/core/problem_details.h"
#include "protocol/returns/paid_return_intent.h"
#include "transport/main_cloud_client.h"
#include "transport/request_language.h"

namespace tovera {

namespace {

constexpr const char* kLogTag = "main_paid_return_backend";

// Maps payment id to payment name from the stored order's receipt, for example {"p1": "Cash"}. A
// missing order, receipt or payments array gives an empty object, and a payment lacking an id or a
// name is skipped, so a gap in the document costs a label and not the whole read.
Json paymentNamesOf(SqliteConnection& db, const std::string& orderId) {
    Json names = Json::object();
    const std::optional<std::string> document = SalesRecords(db).order(orderId);
    if (!document) return names;
    const Json order = syncObject(*document);
    const Json* receipt = findMember(order, "receipt");
    const Json* payments = receipt != nullptr && receipt->is_object() ? findMember(*receipt, "payments") : nullptr;
    if (payments == nullptr || !payments->is_array()) return names;
    for (const Json& payment : *payments) {
        if (!payment.is_object()) continue;
        const std::string* id = textMember(payment, "id");
        const std::string* name = textMember(payment, "name");
        if (id != nullptr && name != nullptr) names[*id] = *name;
    }
    return names;
}

// Empty while the answer is null or has no text state, so a request still without an answer
// compares unequal to APPROVED and to NOT_ACCEPTED alike.
std::string answerState(const Json& request) {
    const Json& answer = memberOrNull(request, "answer");
    if (!answer.is_object()) return {};
    const std::string* state = textMember(answer, "state");
    return state != nullptr ? *state : std::string();
}

std::string intentId(const PaidReturnIntent& intent) { return stringField(intent.toJson(), "id"); }

}  // namespace

std::string MainPaidReturnBackend::uiKey() const {
    return "PAID_RETURN_UI/" + runtime_.services().storage().scope().key();
}

// One slot per storage scope, which is why a second approval request has to wait until the first
// is removed.
std::string MainPaidReturnBackend::approvalKey() const {
    return "PAID_RETURN_APPROVAL/" + runtime_.services().storage().scope().key();
}

// The whole view is built inside one storage job, so sales, returns, settings and the approval
// come from the same transaction. The job may also delete the saved approval, so it is not a pure
// read.
QCoro::Task<PaidReturnView> MainPaidReturnBackend::read(std::optional<std::string> opened) {
    MainServices& services = runtime_.services();
    MainStorage& storage = services.storage();
    auto job = [&storage, authority = services.execution(), &workflow = services.paidReturnWorkflow(),
                key = approvalKey(), opened = std::move(opened)](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        std::optional<std::string> blocked;
        // A failed authority check becomes a code in the view instead of an exception, so the
        // lists below are still filled while the page can tell that work is blocked.
        try {
            authority.contextInTransaction(db);
        } catch (const std::exception&) {
            logFailure(kLogTag, std::current_exception());
            blocked = "MAIN_TRANSITION_BLOCKED";
        }
        ReturnSaleEntries entries(storage, transaction);
        std::vector<Json> sales;
        for (const ListedReturnOrder& order : listedReturnOrders(db)) {
            // An order without a problem is shown from its list row, which spares decoding its
            // document. The opened order and those with a problem are decoded whole. With nothing
            // opened, the comparison with the empty optional is true for each id, so only the
            // problem decides.
            if (!order.problem && order.id != opened) {
                sales.push_back(ReturnSaleEntries::listed(order));
                continue;
            }
            // Decoded whole, a document the list cannot show fails the read as it always did.
            const std::optional<Json>& entry = entries.full(order.id);
            if (entry && !memberIs(*entry, "status", "RETURNED_FULLY")) sales.push_back(*entry);
        }

        std::vector<Json> returns;
        for (const std::string& id : ReturnsRecords(db).returnIdsNewestFirst()) {
            const std::optional<StoredPaidReturn> stored = workflow.stateIn(db, id);
            if (!stored) continue;
            const Json intent = stored->intent().toJson();
            std::string stage = stored->stage();
            // The stage is raised in the view only; the stored return keeps its own. A return at
            // COMMITTED_PENDING_UPLOAD whose event has a receipt with status APPLIED is shown as
            // APPLIED, and with no receipt or another status it stays pending.
            if (stage == "COMMITTED_PENDING_UPLOAD") {
                const std::optional<BundleReceipt> receipt =
                    SyncStore::receiptInTransaction(db, stringField(intent, "event_id"));
                if (receipt && receipt->status() == "APPLIED") stage = "APPLIED";
            }
            const std::string orderId = stringField(intent, "original_order_id");
            Json entry = Json::object();
            // The order key is left out when the order cannot be loaded, unlike quote, which is
            // present as null until a preparation exists.
            if (const std::optional<Json>& order = entries.full(orderId)) entry["order"] = *order;
            entry["payment_names"] = paymentNamesOf(db, orderId);
            entry["id"] = id;
            entry["order_id"] = orderId;
            entry["stage"] = stage;
            entry["authorization_id"] = textOrNull(stored->authorizationId());
            entry["quote"] = stored->preparation() ? stored->preparation()->quote().toJson() : Json();
            entry["intent"] = intent;
            returns.push_back(std::move(entry));
        }

        const std::optional<Json> display = readMainDisplay(db, storage.scope());
        const Json* settings = display ? findMember(*display, "paid_returns") : nullptr;
        // Approval is needed unless the settings hold need_approval as the boolean false. Missing
        // display data, a missing paid_returns object or a value of another type all leave it
        // required, so incomplete settings never switch the approval off.
        const bool needApproval = !(settings != nullptr && settings->is_object() &&
                                    isBooleanMember(*settings, "need_approval") &&
                                    !memberIsTrue(*settings, "need_approval"));
        std::optional<std::string> owner;
        if (settings != nullptr && settings->is_object()) owner = textOrNone(*settings, "owner_user_id");
        std::optional<Json> approval = ScreenStates::readInTransaction(db, key);
        // Once approval is no longer needed, a request that is unanswered or refused has no use
        // and is dropped. An APPROVED one stays, because prepareApproved still has to turn it into
        // a return.
        if (!needApproval && approval && answerState(*approval) != "APPROVED") {
            ScreenStates::removeInTransaction(db, key);
            approval.reset();
        }
        return PaidReturnView(std::move(sales), std::move(returns), std::move(blocked), needApproval,
                              std::move(owner), std::move(approval));
    };
    co_return co_await storage.serialized(std::move(job));
}

QCoro::Task<std::optional<Json>> MainPaidReturnBackend::readUi() {
    auto reading = ScreenStates(runtime_.services().storage()).read(uiKey());
    co_return co_await std::move(reading);
}

QCoro::Task<void> MainPaidReturnBackend::saveUi(Json state) {
    co_await ScreenStates(runtime_.services().storage()).save(uiKey(), std::move(state));
}

QCoro::Task<OriginalReturnSale> MainPaidReturnBackend::originalSale(std::string orderId) {
    co_return co_await runtime_.services().returnSales().loadOrder(std::move(orderId));
}

// The order matters: the intent is retained first, then the page state names it as active, and
// preparation comes last. If preparing throws, the return is already stored and the page state
// points to it. The id is taken up front because the last call moves the intent away.
QCoro::Task<std::string> MainPaidReturnBackend::retainAndPrepare(PaidReturnIntent intent) {
    PaidReturnWorkflow& workflow = runtime_.services().paidReturnWorkflow();
    const std::string id = intentId(intent);
    auto retaining = workflow.retain(intent);
    co_await std::move(retaining);
    Json state{{"version", 1}, {"active_id", id}, {"raw_result", nullptr}};
    co_await saveUi(std::move(state));
    co_await workflow.prepare(std::move(intent));
    co_return id;
}

// The context and the original sale are both loaded before the intent is built, so a failure in
// either leaves nothing retained.
QCoro::Task<std::string> MainPaidReturnBackend::prepare(ReturnDraft draft) {
    const MainSaleContext context = co_await runtime_.mainSaleContext();
    auto loadingSale = originalSale(draft.orderId());
    const OriginalReturnSale sale = co_await std::move(loadingSale);
    auto preparing = retainAndPrepare(ReturnDraftBuilder::build(draft, context, sale));
    co_return co_await std::move(preparing);
}

// Saves the request first and then sends it through checkApproval, so a send that fails can be
// repeated from the saved copy. Any saved request blocks a new one, a refused one included, until
// dropApproval removes it.
QCoro::Task<void> MainPaidReturnBackend::requestApproval(ReturnDraft draft, std::vector<Json> lines,
                                                         std::optional<std::string> orderNumber) {
    ScreenStates states(runtime_.services().storage());
    auto saved = states.read(approvalKey());
    if (co_await std::move(saved)) throw StateError("A return already waits for approval");
    const MainSaleContext context = co_await runtime_.mainSaleContext();
    auto loadingSale = originalSale(draft.orderId());
    const OriginalReturnSale sale = co_await std::move(loadingSale);
    // The draft is rebuilt with this storage's terminal id in place of its own; account, order,
    // portions and note are carried over.
    const ReturnDraft asMain(draft.toAccount(), draft.orderId(), runtime_.services().storage().scope().terminalId(),
                             draft.portions(), draft.returnNote());
    Json intent = ReturnDraftBuilder::build(asMain, context, sale).toJson();
    // The creator is left open here, and prepareApproved fills it with the user who decided the
    // request.
    intent.erase("created_by_user_id");

    Json display{{"order_number", textOrNull(orderNumber)}, {"lines", Json(lines)}};
    if (const Json* split = findMember(intent, "refund_split"); split != nullptr && split->is_array()) {
        const std::vector<Json> payments = sale.payments();
        Json refunds = Json::array();
        for (const Json& entry : *split) {
            // Fallback for a split entry whose payment is not in the sale or has no name. With
            // payments p1 "Cash" and p2 "Card", an entry for p2 is shown as "Card" and one for p9
            // as "Payment".
            std::string name = "Payment";
            for (const Json& payment : payments) {
                const std::string* paymentName = textMember(payment, "name");
                if (paymentName != nullptr && memberIs(payment, "id", stringField(entry, "payment_id"))) {
                    name = *paymentName;
                }
            }
            refunds.push_back(Json{{"name", name}, {"amount", memberOrNull(entry, "amount")}});
        }
        display["refunds"] = std::move(refunds);
    }
    // The null answer marks the request as not yet acknowledged, which makes checkApproval send it
    // rather than ask for its state.
    Json request{{"order_id", draft.orderId()},
                 {"intent", std::move(intent)},
                 {"display", std::move(display)},
                 {"answer", nullptr}};
    auto saving = states.save(approvalKey(), std::move(request));
    co_await std::move(saving);
    QCoro::Task<void> checking = checkApproval();
    co_await std::move(checking);
}

// Moves the saved request one step on: sends it while the answer is null, otherwise asks for its
// current row by the intent's id. It does nothing without a saved request or after NOT_ACCEPTED,
// which is final for that request.
QCoro::Task<void> MainPaidReturnBackend::checkApproval() {
    ScreenStates states(runtime_.services().storage());
    auto reading = states.read(approvalKey());
    std::optional<Json> saved = co_await std::move(reading);
    if (!saved || answerState(*saved) == "NOT_ACCEPTED") co_return;
    MainServices& services = runtime_.services();
    const Json intent = memberOrNull(*saved, "intent");
    std::optional<ProblemDetails> refused;
    Json row;
    try {
        // If a reply is lost, the answer is still null and the next check sends the same saved
        // intent again, under the same id.
        if (memberOrNull(*saved, "answer").is_null()) {
            QCoro::Task<Json> call =
                services.client().requestPaidReturnApproval(services.login(), intent, memberOrNull(*saved, "display"));
            row = co_await std::move(call);
        } else {
            QCoro::Task<Json> call = services.client().paidReturnRequest(services.login(), stringField(intent, "id"));
            row = co_await std::move(call);
        }
    } catch (const ProblemFailure& failure) {
        // Kept for after the handler, since co_await is not allowed inside a catch block and the
        // steps below must await. Other exception types pass to the caller and leave the saved
        // request as it was.
        refused = failure.problem();
    }
    if (!refused) {
        (*saved)["answer"] = std::move(row);
        auto savingAnswer = states.save(approvalKey(), std::move(*saved));
        co_await std::move(savingAnswer);
        co_return;
    }
    // Status 0 and 500 or above decide nothing about the request, so it stays unchanged for a
    // later check: a 503 ends here, while a 409 goes on to be recorded as a refusal.
    if (refused->status() == 0 || refused->status() >= 500) co_return;
    const std::optional<std::string> refusal = refused->refusal();
    // The display is refreshed before the request is removed, so if the refresh throws, the
    // request is still there for another check.
    if (refusal == "RETURNS_DONE_ON_MAIN") {
        QCoro::Task<void> refreshing = runtime_.refreshDisplay();
        co_await std::move(refreshing);
        auto removing = states.remove(approvalKey());
        co_await std::move(removing);
        co_return;
    }
    // The refusal RETURN_UNRESOLVED takes precedence over the problem's own code, which is
    // otherwise stored, or null when there is none.
    Json answer{{"state", "NOT_ACCEPTED"},
                {"code", refusal == "RETURN_UNRESOLVED" ? Json("RETURN_UNRESOLVED") : textOrNull(refused->code())}};
    // Only text that came from the server is kept as a reason, together with the request language
    // in force, so the stored text can later be matched to its language.
    if (refused->hasServerDetail()) {
        answer["reason"] = refused->detail();
        answer["reason_language"] = RequestLanguage::code();
    }
    (*saved)["answer"] = std::move(answer);
    auto savingRefusal = states.save(approvalKey(), std::move(*saved));
    co_await std::move(savingRefusal);
}

// Needs a saved answer in state APPROVED and throws otherwise. The intent is the one that was
// saved with the request, not a rebuilt one, so what is prepared is what was approved.
QCoro::Task<std::string> MainPaidReturnBackend::prepareApproved() {
    ScreenStates states(runtime_.services().storage());
    auto reading = states.read(approvalKey());
    const std::optional<Json> saved = co_await std::move(reading);
    if (!saved || answerState(*saved) != "APPROVED") throw StateError("Only an approved return is prepared");
    Json intent = memberOrNull(*saved, "intent");
    intent["created_by_user_id"] = memberOrNull(memberOrNull(*saved, "answer"), "decided_by_user_id");
    auto preparing = retainAndPrepare(PaidReturnIntent(intent));
    const std::string id = co_await std::move(preparing);
    // Removed only after preparing succeeded; if that throws, the approval remains and the call
    // can be repeated.
    auto removing = states.remove(approvalKey());
    co_await std::move(removing);
    co_return id;
}

// Removes the saved request whatever its answer, which frees the slot for a new one. It makes no
// cloud call.
QCoro::Task<void> MainPaidReturnBackend::dropApproval() {
    auto removing = ScreenStates(runtime_.services().storage()).remove(approvalKey());
    co_await std::move(removing);
}

// Authorizes first in the three stages that precede a known authorization result; in other stages
// it goes straight to execution. Throws when no return is stored under the id.
QCoro::Task<std::string> MainPaidReturnBackend::execute(std::string returnId, bool cashConfirmed) {
    MainServices& services = runtime_.services();
    PaidReturnWorkflow& workflow = services.paidReturnWorkflow();
    auto readingStored = workflow.state(returnId);
    const std::optional<StoredPaidReturn> stored = co_await std::move(readingStored);
    if (!stored) throw StateError("Original return required");
    const std::string& stage = stored->stage();
    if (stage == "PREPARED" || stage == "AUTHORIZED" || stage == "AUTHORIZE_UNKNOWN") {
        std::string requestId = newId();
        // When the outcome of an earlier authorization is unknown, its request id is reused, so
        // the repeat refers to the same attempt: if history holds "a1", "a1" is sent again. A new
        // id is used in the other stages, or if no such history entry exists.
        if (stage == "AUTHORIZE_UNKNOWN") {
            auto latest = [returnId](StorageTransaction& transaction) {
                return ReturnsRecords(transaction.connection()).latestHistory(returnId, "AUTHORIZE_UNKNOWN");
            };
            const std::optional<Json> event = co_await services.storage().read(std::move(latest));
            if (event) requestId = stringField(*event, "authorization_request_id");
        }
        co_await workflow.authorize(returnId, std::move(requestId));
    }
    auto executing = services.paidReturns().execute(returnId, cashConfirmed);
    const StoredLocalResult result = co_await std::move(executing);
    co_return result.resultJson();
}

QCoro::Task<void> MainPaidReturnBackend::recover(std::string returnId) {
    co_await runtime_.services().paidReturnWorkflow().recover(std::move(returnId));
}

// A repeated cancel reuses the request id of the latest CANCELLATION_REQUEST in history, so both
// tries carry one id; the first cancel finds none and gets a new id.
QCoro::Task<void> MainPaidReturnBackend::cancel(std::string returnId) {
    MainServices& services = runtime_.services();
    auto latest = [returnId](StorageTransaction& transaction) {
        return ReturnsRecords(transaction.connection()).latestHistory(returnId, "CANCELLATION_REQUEST");
    };
    const std::optional<Json> event = co_await services.storage().read(std::move(latest));
    std::string requestId = event ? stringField(*event, "request_id") : newId();
    co_await services.paidReturnWorkflow().cancel(std::move(returnId), std::move(requestId));
}

}  // namespace tovera
