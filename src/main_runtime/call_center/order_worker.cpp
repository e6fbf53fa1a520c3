/*
 * Turns pending call-centre requests into priced, locally decided orders and records the outcome
 * of each, so that an interrupted run can be resumed. A pass first checks the requests of other
 * sessions, then resumes this session's undecided journal entries, then fetches and journals new
 * requests. Each request goes through the same path: look for a committed result, price again
 * unless just priced, approve, and on a shortage synchronise before rejecting. The order service
 * holds the committed result and the journal holds a matching decision document; the code writes
 * them in that order and treats a result without a document as work to finish. Journal writes run
 * in serialized storage transactions, while failures and deferrals collect in one shared pass
 * object.
 */
#include "main_runtime/call_center/order_worker.h"

#include <set>
#include <utility>

#include "main_runtime/catalogue/lot_discounts.h"
#include "main_runtime/credit/credit_payment_refused.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/credit/insurance_capture.h"
#include "main_runtime/credit/insurance_figures.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/order_number.h"
#include "main_runtime/sales/order_service.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/sync_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sales/credit_snapshot.h"
#include "protocol/sync/operation_envelope.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

constexpr const char* kInsurancePrice = "MAIN_ORDER_INSURANCE_PRICE";

// Upserts the document.
void putDocument(SqliteConnection& db, std::string_view kind, const std::string& id, const std::string& text) {
    const LocalDocuments documents(db);
    if (documents.one(kind, id)) {
        documents.put(kind, id, text);
    } else {
        documents.add(kind, id, text);
    }
}

// Checks the customer carried by the request before storing it. A request without a customer
// member leaves the stored documents untouched. One that has the member must agree with the
// request's customer id and this pharmacy and have a non-empty status, otherwise the throw stops
// the pricing.
void keepCustomer(SqliteConnection& db, const MainStoreScope& scope, const CallCenterOrderView& view) {
    const Json json = view.toJson();
    const Json* customer = findMember(json, "customer");
    if (customer == nullptr) return;
    // The order of the tests matters: the object check comes before the member reads, and the null
    // check on status before its dereference.
    const bool same = customer->is_object() && memberIsSameId(*customer, "id", view.customerId()) &&
                      memberIsSameId(*customer, "pharmacy_id", scope.pharmacyId()) &&
                      optionalNonBlankText(*customer, "name") && textMember(*customer, "status") != nullptr &&
                      !textMember(*customer, "status")->empty();
    if (!same) throw FormatException("Customer sent with the request differs");
    putDocument(db, "MAIN_CALL_CENTER_CUSTOMER", stringField(*customer, "id"), WireJson::javascript(*customer));
}

// Market-rule pricing: an insurer charging the market price with no co-pay.
std::optional<PriceFiguresOf> marketRule(SqliteConnection& db, const SaleCatalogueSnapshot& catalogue,
                                         const CallCenterOrderView& view) {
    // An empty result means ordinary pricing, which is the answer for no insurance, no company, a
    // company that does not charge the market price, or any co-pay other than zero, even a single
    // hundredth.
    const std::optional<CallCenterInsurance>& insurance = view.intent().insurance();
    if (!insurance || !insurance->companyJson()) return std::nullopt;
    if (!CreditCompany::fromJson(*insurance->companyJson()).chargesMarketPrice) return std::nullopt;
    if (insurance->copayHundredths() != 0) return std::nullopt;
    const MainStoreScope& scope = catalogue.scope();
    const std::optional<CreditSnapshot> credit = readCreditSnapshot(db, scope.branchId());
    // Once the market rule applies, a missing credit snapshot refuses the request instead of
    // falling back to ordinary prices.
    if (!credit) throw CreditPaymentRefused("INSURANCE_PRICE_COMPANY");
    return insurancePriceFigures(scope.branchId(), credit->marketPrices(), scope.pharmacyId(), catalogue);
}

// Finds the code used for order numbers by matching both branch and pharmacy. Exactly one record
// must match: none, two, or one without a code all throw, so a number is never allocated under an
// ambiguous branch.
std::string branchCode(const SaleCatalogueSnapshot& catalogue) {
    const MainStoreScope& scope = catalogue.scope();
    std::optional<std::string> code;
    int found = 0;
    for (const Json& branch : catalogue.records("identity.branches")) {
        if (memberIsSameId(branch, "id", scope.branchId()) && memberIsSameId(branch, "pharmacy_id", scope.pharmacyId())) {
            ++found;
            code = textOrNone(branch, "code");
        }
    }
    if (found != 1 || !code) throw StateError("Installed branch code required");
    return *code;
}

// The order without its tax evaluation times, at any depth.
Json withoutEvaluatedAt(Json value) {
    if (value.is_object()) {
        value.erase("evaluated_at");
        for (auto& [key, member] : value.items()) member = withoutEvaluatedAt(std::move(member));
    } else if (value.is_array()) {
        for (Json& element : value) element = withoutEvaluatedAt(std::move(element));
    }
    return value;
}

// Decides whether a new pricing is worth a new attempt. Both sides are compared as canonical JSON
// with the evaluation times removed, since those could differ between two otherwise equal
// pricings. The actor, business date, opening and calendar date must match too, so the same
// amounts on a later business day still count as changed.
bool sameTerms(const PreparedCallCenterOrder& before, const PreparedCallCenterOrder& after) {
    const MainSaleContext& a = before.context;
    const MainSaleContext& b = after.context;
    return a.actor() == b.actor() && a.businessDate() == b.businessDate() && a.openingId() == b.openingId() &&
           a.calendarDate() == b.calendarDate() &&
           WireJson::canonical(withoutEvaluatedAt(before.order.toJson())) ==
               WireJson::canonical(withoutEvaluatedAt(after.order.toJson()));
}

bool isApproval(const StoredLocalResult& result) {
    return result.envelope().operation().operationType() == "ORDER_APPROVAL";
}

}  // namespace

// The storage and the order service are kept by reference and must outlive the worker. The login
// and the ports are owned.
MainCallCenterOrderWorker::MainCallCenterOrderWorker(MainStorage& storage, MainLoginResponse login,
                                                     MainOrderService& orders, Ports ports, IdMaker newId)
    : storage_(storage),
      login_(std::move(login)),
      orders_(orders),
      ports_(std::move(ports)),
      newId_(std::move(newId)),
      journal_(storage.scope()) {
    const MainStoreScope& scope = storage_.scope();
    const MainTerminal& terminal = login_.terminal();
    // The session must be active and its terminal, branch and pharmacy must all be those of the
    // storage, because the journal is built on that same scope.
    const bool owned = login_.session().state() == "ACTIVE" && sameIdText(terminal.id(), scope.terminalId()) &&
                       sameIdText(terminal.branchId(), scope.branchId()) &&
                       sameIdText(terminal.pharmacyId(), scope.pharmacyId());
    if (!owned) throw StateError("Order worker requires this owned active Main service");
}

std::unique_ptr<MainCallCenterOrderWorker> MainCallCenterOrderWorker::forMain(
    MainStorage& storage, MainLoginResponse login, MainCloudClient& client, const MainExecutionAuthority& authority,
    MainOrderService& orders, RoutineSynchronizer& routine, IdMaker newId) {
    // Tests for the prefix at position 0 only. The closing slash is part of it, so a session id 12
    // does not accept a key that belongs to session 123.
    if (authority.actorKey().rfind("MAIN_DEVICE/" + login.session().id() + "/", 0) != 0) {
        throw StateError("Call Center must use this Main execution/synchronization authority");
    }
    // The login and the authority are captured by copy, which keeps them valid after the login is
    // moved into the worker below. The client and the synchronizer are captured by reference and
    // must live as long as the worker.
    Ports ports{.fetch = [&client, login] { return client.pendingCallCenterOrders(login); },
                .context = [authority](SqliteConnection& db) { return authority.contextInTransaction(db); },
                .synchronize = [&routine] { return routine.synchronize(); },
                .wake = [&routine] { routine.wake(); }};
    return std::make_unique<MainCallCenterOrderWorker>(storage, std::move(login), orders, std::move(ports),
                                                       std::move(newId));
}

const std::string& MainCallCenterOrderWorker::sessionId() const { return login_.session().id(); }

// Builds the whole order from one catalogue snapshot and one context, so every line, the branch
// code and the order number come from the same transaction. The customer is checked and stored
// first, and a mismatch there ends the quote before a number is allocated.
PreparedCallCenterOrder MainCallCenterOrderWorker::quoteInTransaction(MainStorage& storage,
                                                                      const StorageTransaction& transaction,
                                                                      const CallCenterOrderView& view,
                                                                      const MainSaleContext& context) {
    SqliteConnection& db = transaction.connection();
    keepCustomer(db, storage.scope(), view);
    const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
    const MainQuoteBuilder builder(catalogue, context.at());
    const std::optional<PriceFiguresOf> figures = marketRule(db, catalogue, view);
    std::vector<QuotedSaleLine> lines;
    for (const CallCenterRequestedLine& line : view.intent().lines()) {
        // The discount starts at zero because the subtotal used for the lot discount below is
        // quoted from this same request. Setting a discount earlier would change the base of the
        // percentage.
        SaleLineRequest request{.id = line.id(),
                                .discount = "0",
                                .saleQuantity = line.quantity().toWire(),
                                .stockId = line.stockId(),
                                .packagingUnitId = line.unitId()};
        if (figures) request.insurancePrice = marketRuleInsurancePrice((*figures)(line.stockId()));
        std::optional<std::string> percent;
        // A market-rule price excludes the lot discount. Otherwise a medicine gets one only when
        // the catalogue allows it for medicines, while other stock is always looked up.
        if (!figures && (catalogue.medicinesAllowed() || !catalogue.isMedicineStock(line.stockId()))) {
            percent = catalogue.lotDiscount(line.stockId());
        }
        if (percent) {
            const BigInteger discount = lotDiscountOf(builder.quotedSubtotal(request), *percent);
            // A percentage that yields no positive amount leaves all three discount fields as they
            // were, so the line carries no lot discount at all.
            if (discount > 0) {
                request.discount = moneyText(discount);
                request.lotDiscount = moneyText(discount);
                request.lotPercent = percent;
            }
        }
        lines.push_back(builder.line(request));
    }
    const std::string code = branchCode(catalogue);
    // A request keeps the number it was first given, also when a later business day prices it again.
    const MainOrderNumbers numbers(storage);
    // Looked up by order id and request id together, and a new number is allocated only when none
    // is held. A request first numbered on one day and priced again on the next therefore keeps
    // its number, although its business date changes.
    std::optional<std::string> number = numbers.heldInTransaction(transaction, view.orderId(), view.id());
    if (!number) {
        number = numbers.allocateInTransaction(transaction, code, context.businessDate(), view.orderId(), view.id());
    }
    const CallCenterOrderIntent& intent = view.intent();
    CommercialOrder order = builder.order({.businessDate = context.businessDate(),
                                           .customerId = view.customerId(),
                                           .deliveryFee = intent.deliveryFee(),
                                           .orderId = view.orderId(),
                                           .orderNumber = *number,
                                           .orderType = intent.orderType()},
                                          lines);
    return PreparedCallCenterOrder{context, std::move(order)};
}

PreparedCallCenterOrder MainCallCenterOrderWorker::priceNew(const StorageTransaction& transaction,
                                                            const CallCenterOrderView& view) const {
    const MainSaleContext context = ports_.context(transaction.connection());
    PreparedCallCenterOrder prepared = quoteInTransaction(storage_, transaction, view, context);
    requirePrepared(view, prepared);
    return prepared;
}

// Guards what is about to be journalled: the quote must carry this terminal, the request's order
// and customer, the context's business date and an order number. It runs on every pricing made
// through priceNew, both the first and the later ones.
void MainCallCenterOrderWorker::requirePrepared(const CallCenterOrderView& view,
                                                const PreparedCallCenterOrder& prepared) const {
    const Json commercial = prepared.order.toJson();
    const Json* order = findMember(commercial, "order");
    const bool numbered = order != nullptr && order->is_object() &&
                          sameIdText(prepared.context.terminalId(), storage_.scope().terminalId()) &&
                          memberIsSameId(*order, "id", view.orderId()) &&
                          memberIsSameId(*order, "customer_id", view.customerId()) &&
                          memberIs(*order, "business_date", prepared.context.businessDate()) &&
                          textMember(*order, "order_number") != nullptr;
    if (!numbered) throw StateError("Original Main context and recorded-day numbered quote required");
}

void MainCallCenterOrderWorker::requireOwnLease(SqliteConnection& db) const {
    const std::vector<BusinessGate> gates = businessGates(db);
    // The lease must be the only gate. A second gate blocks the work even when this session also
    // holds the lease, and so does having no gate at all.
    if (gates.size() != 1 || gates.front().name != "LEASE" || gates.front().owner != sessionId()) {
        throw BranchBusinessBlocked();
    }
}

QCoro::Task<CallCenterOrderPass> MainCallCenterOrderWorker::recover() {
    return running_.join([this] { return runPass(); });
}

QCoro::Task<std::vector<CallCenterOrderEntry>> MainCallCenterOrderWorker::journalled() {
    auto job = [journal = journal_](StorageTransaction& transaction) {
        return journal.entries(transaction.connection());
    };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<std::optional<Json>> MainCallCenterOrderWorker::decisionOf(std::string requestId) {
    auto job = [journal = journal_, requestId](StorageTransaction& transaction) {
        return journal.decision(transaction.connection(), requestId);
    };
    co_return co_await storage_.read(std::move(job));
}

// The foreign check comes first, and a throw from it ends the pass before any request of this
// session is handled. Requests that were never decided by their own session only add failures, and
// the pass goes on.
QCoro::Task<CallCenterOrderPass> MainCallCenterOrderWorker::runPass() {
    auto pass = std::make_shared<CallCenterOrderPass>();
    pass->failures = co_await assertNoUnresolvedForeignSession();
    std::set<std::string> seen;
    const std::vector<CallCenterOrderEntry> entries = co_await journalled();
    for (const CallCenterOrderEntry& entry : entries) {
        // Entries of other sessions are marked as seen too, so a request they journalled is not
        // taken up again when the fetch returns it. Ids are lowered, which makes AB1 and ab1 the
        // same request.
        seen.insert(lowerAscii(entry.view.id()));
        if (entry.sessionId != sessionId()) continue;
        const std::optional<Json> decision = co_await decisionOf(entry.view.id());
        if (!decision) co_await execute(entry, pass);
    }
    const std::vector<CallCenterOrderView> views = co_await ports_.fetch();
    for (const CallCenterOrderView& view : views) {
        // The insert does the test and the marking in one step, so a request repeated within the
        // fetched list is handled once.
        if (!seen.insert(lowerAscii(view.id())).second) continue;
        std::optional<CallCenterOrderEntry> retained;
        try {
            CallCenterOrderEntry kept = co_await retain(view);
            retained.emplace(std::move(kept));
        } catch (...) {
            // A request that cannot be journalled is noted under its id and skipped, and the loop
            // goes on with the next one.
            pass->failures.insert_or_assign(view.id(), std::current_exception());
        }
        if (retained) co_await execute(*retained, pass);
    }
    CallCenterOrderPass result = *pass;
    co_return result;
}

// Journals a request once and returns the stored entry on later calls. The lookup, the lease
// check, the pricing and the write share one serialized transaction, so no other serialized job
// can journal the same request in between.
QCoro::Task<CallCenterOrderEntry> MainCallCenterOrderWorker::retain(CallCenterOrderView view) {
    auto job = [this, view](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const CallCenterOrderView read = journal_.view(view.storedText());
        if (std::optional<CallCenterOrderEntry> existing = journal_.entry(db, read.id())) {
            // A request already journalled must come back with the same intent, hash and session.
            // Its stored pricing is returned without needing the lease.
            existing->view.intent().requireSame(read.intent());
            if (existing->view.requestHash() != read.requestHash() || existing->sessionId != sessionId()) {
                throw StateError("Original request/session changed");
            }
            return *existing;
        }
        requireOwnLease(db);
        const PreparedCallCenterOrder prepared = priceNew(transaction, read);
        journal_.writeIntent(db, sessionId(), read, prepared);
        const std::string id = lowerAscii(read.id());
        // The entry is decoded from the stored text rather than built from the values at hand, so
        // this pass works on the same data that a later pass would read.
        CallCenterOrderEntry entry =
            journal_.decode(*LocalDocuments(db).one(CallCenterOrderJournal::kIntent, id), id);
        // Tells decide that the pricing was made in this pass, so it is not priced a second time.
        entry.fresh = true;
        return entry;
    };
    co_return co_await storage_.serialized(std::move(job));
}

// Prices a resumed request under the current context. The undecided check runs in the same
// transaction as the write, so an attempt is not added after a decision. Equal terms return the
// entry unchanged and leave the new id unused; otherwise an entry at attempt 0 becomes attempt 1
// with that id.
QCoro::Task<CallCenterOrderEntry> MainCallCenterOrderWorker::reprice(CallCenterOrderEntry entry) {
    std::string attemptId = newId_();
    requireUuidId(attemptId);
    auto job = [this, entry, attemptId](StorageTransaction& transaction) {
        requireOwnLease(transaction.connection());
        orders_.requireUndecidedRequestInTransaction(transaction, entry.view);
        PreparedCallCenterOrder next = priceNew(transaction, entry.view);
        if (sameTerms(entry.prepared, next)) return entry;
        CallCenterOrderEntry attempt = entry.withAttempt(std::move(next), entry.attempt + 1, attemptId);
        journal_.writeAttempt(transaction.connection(), attempt);
        return attempt;
    };
    co_return co_await storage_.serialized(std::move(job));
}

QCoro::Task<std::optional<StoredLocalResult>> MainCallCenterOrderWorker::committed(CallCenterOrderEntry entry) {
    co_return co_await orders_.recoverRequestedDecision(entry.attemptId, entry.prepared.order,
                                                        entry.prepared.context, entry.view);
}

// Keeps one request from stopping the others. An unsettled predecessor or stock that has become
// available only defers the request, and any other exception is stored as its failure.
QCoro::Task<void> MainCallCenterOrderWorker::execute(CallCenterOrderEntry entry,
                                                     std::shared_ptr<CallCenterOrderPass> pass) {
    const std::string requestId = entry.view.id();
    try {
        co_await decide(std::move(entry), pass);
    } catch (const UnsettledCallCenterPredecessor&) {
        pass->deferred.push_back(requestId);
    } catch (const CallCenterStockNowAvailable&) {
        pass->deferred.push_back(requestId);
    } catch (...) {
        pass->failures.insert_or_assign(requestId, std::current_exception());
    }
}

// Can be entered again after an interruption at any step, because it starts from what is already
// committed. The result is committed first, then the insurance data is kept, then synchronisation
// is woken, and the decision document comes last. While that document is missing, later passes of
// this session return to the request.
QCoro::Task<void> MainCallCenterOrderWorker::decide(CallCenterOrderEntry entry,
                                                    std::shared_ptr<CallCenterOrderPass> pass) {
    const std::optional<StoredLocalResult> found = co_await committed(entry);
    const std::optional<Json> document = co_await decisionOf(entry.view.id());
    if (found) {
        if (isApproval(*found)) co_await keepInsurance(entry);
        // A result without a document means an earlier run stopped before recording it, possibly
        // before its wake, so the wake is given again.
        if (!document) ports_.wake();
        co_await record(entry, *found, pass);
        co_return;
    }
    // The document is written only after a result exists, so a document alone is a contradiction
    // and must not lead to a second decision.
    if (document) throw StateError("Original local decision missing");
    CallCenterOrderEntry current = entry;
    if (!entry.fresh) current = co_await reprice(entry);
    // Carries the failure out of the handler, since C++ does not allow co_await inside a catch
    // block and the steps that follow all suspend.
    std::optional<InsufficientFefoStock> shortage;
    try {
        StoredLocalResult approved = co_await orders_.approveRequested(current.attemptId, current.prepared.order,
                                                                       current.prepared.context, current.view);
        co_await keepInsurance(current);
        ports_.wake();
        co_await record(current, std::move(approved), pass);
        co_return;
    } catch (const InsufficientFefoStock& failure) {
        shortage.emplace(failure);
    }
    auto note = [journal = journal_, current, failure = *shortage](StorageTransaction& transaction) {
        journal.noteShortage(transaction.connection(), current, failure);
    };
    // The shortage is journalled before synchronising, so it is on record even when the request is
    // deferred just below.
    co_await storage_.serialized(std::move(note));
    const RoutineReport report = co_await ports_.synchronize();
    // A rejection needs a clean synchronisation. Without one the request stays undecided, and the
    // next pass prices it again and retries the approval.
    if (!report.clean()) {
        pass->deferred.push_back(current.view.id());
        co_return;
    }
    // Looks for a result once more, because one may have been committed while the synchronisation
    // was awaited. Only when there is still none is the request rejected.
    std::optional<StoredLocalResult> decided = co_await committed(current);
    if (!decided) {
        StoredLocalResult rejected = co_await orders_.rejectRequestedShortage(
            current.attemptId, current.prepared.order, current.prepared.context, current.view);
        decided.emplace(std::move(rejected));
    }
    if (isApproval(*decided)) co_await keepInsurance(current);
    ports_.wake();
    co_await record(current, *decided, pass);
}

QCoro::Task<void> MainCallCenterOrderWorker::record(CallCenterOrderEntry entry, StoredLocalResult result,
                                                    std::shared_ptr<CallCenterOrderPass> pass) {
    // The envelope is copied into the job because the result itself is moved into the pass
    // afterwards. That happens only once the write has succeeded, so a failed write leaves no
    // entry among the decided ones.
    auto job = [journal = journal_, entry, envelope = result.envelope()](StorageTransaction& transaction) {
        journal.writeDecision(transaction.connection(), entry, envelope);
    };
    co_await storage_.serialized(std::move(job));
    pass->decided.insert_or_assign(entry.view.id(), std::move(result));
}

QCoro::Task<void> MainCallCenterOrderWorker::keepInsurance(CallCenterOrderEntry entry) {
    const std::optional<CallCenterInsurance>& insurance = entry.view.intent().insurance();
    if (!insurance || !insurance->companyJson()) co_return;
    auto job = [entry](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const std::string orderId = entry.prepared.order.id();
        // The document is keyed by order id, and an existing one is left alone. This lets decide
        // call the method again for a resumed approval without replacing what was kept the first
        // time.
        if (LocalDocuments(db).one(kInsurancePrice, orderId)) return;
        const CallCenterInsurance& chosen = *entry.view.intent().insurance();
        const CreditCompany company = CreditCompany::fromJson(*chosen.companyJson());
        Json data = chooseInsurance(Json::object(), company, chosen.copayPercent());
        data = withInsuranceCard(data, chosen.approvalNumber(), chosen.cardNumber(), chosen.memberName());
        const std::vector<Json> lines = entry.prepared.order.lines();
        bool priced = false;
        for (const Json& line : lines) priced = priced || givenMember(line, "insurance_price") != nullptr;
        // Priced lines are recorded only if at least one line has an insurance price. They are
        // tagged with the attempt's id, or with the request id for attempt 0, which has no attempt
        // id.
        if (priced) data = recordPricedLines(data, lines, company, entry.attemptId.value_or(entry.view.id()));
        putDocument(db, kInsurancePrice, orderId, WireJson::javascript(data));
    };
    co_await storage_.serialized(std::move(job));
}

// Reads the entries and their decisions in one transaction, so the answer reflects a single state
// of the journal. Requests of other sessions do not count.
QCoro::Task<bool> MainCallCenterOrderWorker::hasUnresolved() {
    auto job = [journal = journal_, session = sessionId()](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        for (const CallCenterOrderEntry& entry : journal.entries(db)) {
            if (entry.sessionId == session && !journal.decision(db, entry.view.id())) return true;
        }
        return false;
    };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<std::map<std::string, std::exception_ptr>> MainCallCenterOrderWorker::assertNoUnresolvedForeignSession() {
    std::map<std::string, std::exception_ptr> failures;
    const std::vector<CallCenterOrderEntry> entries = co_await journalled();
    for (const CallCenterOrderEntry& entry : entries) {
        if (entry.sessionId == sessionId()) continue;
        // False means never decided and becomes a failure of that request. A decision that is not
        // settled yet throws instead and leaves this method without an answer.
        const bool decided = co_await foreignSettled(entry);
        if (!decided) {
            failures.insert_or_assign(
                entry.view.id(),
                std::make_exception_ptr(StateError(
                    "Original-session Call Center request was never decided; retargeting is unsupported (GAP-07)")));
        }
    }
    co_return failures;
}

// With neither result nor document the request was never decided. With only one of them, or with a
// document that differs from what the envelope gives, it is unsettled and throws. With both in
// agreement, the stored receipt and the incorporated sequence still have to confirm it.
QCoro::Task<bool> MainCallCenterOrderWorker::foreignSettled(CallCenterOrderEntry entry) {
    const std::optional<Json> document = co_await decisionOf(entry.view.id());
    const std::optional<StoredLocalResult> found = co_await committed(entry);
    const StateError unsettled("Original Call Center session must settle before replacement");
    if (!found) {
        if (!document) co_return false;
        throw unsettled;
    }
    const OperationEnvelope& envelope = found->envelope();
    if (!document || WireJson::canonical(*document) !=
                         WireJson::canonical(CallCenterOrderJournal::decisionDocument(entry, envelope))) {
        throw unsettled;
    }
    auto job = [envelope](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const std::optional<BundleReceipt> receipt = SyncStore::receiptInTransaction(db, envelope.id());
        if (receipt) receipt->requireMatches(envelope);
        // A receipt must match the envelope and have the status APPLIED. A missing receipt counts
        // as not settled.
        if (!receipt || receipt->status() != "APPLIED") return false;
        auto metadata = db.prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
        if (!metadata.step() || metadata.isNull(0)) return false;
        // The operation must also be covered by the incorporated sequence. With local sequence 41,
        // a stored 40 is not settled, while 41 or more is. The stored text is parsed so the
        // comparison is numeric.
        return envelope.localSequence().compareTo(ProtocolInt64::parse(metadata.text(0))) <= 0;
    };
    const bool settled = co_await storage_.read(std::move(job));
    if (!settled) throw unsettled;
    co_return true;
}

}  // namespace tovera
