/*
 * Runs the counter's sale actions in two steps. prepare reads the frontend's context and role,
 * checks and prices the cart, and writes an action as JSON; execute takes that action back,
 * confirms it belongs to this frontend and hands it to the order service. Database work runs as
 * jobs inside storage transactions, while refusals found there are mostly carried out in a
 * Frontend value and thrown in a fixed order. The last prepared action stays in memory, so
 * executing it unchanged skips parsing. The remaining methods read views, make choices, and keep
 * screen state and insurance details.
 */
#include "main_runtime/counter/main_counter_backend.h"

#include <set>

#include "main_runtime/counter/counter_choice_table.h"
#include "main_runtime/counter/counter_line_pricing.h"
#include "main_runtime/counter/counter_payments.h"
#include "main_runtime/counter/counter_refusals.h"
#include "main_runtime/counter/counter_sale_context.h"
#include "main_runtime/counter/counter_view_reader.h"
#include "main_runtime/counter/earliest_expiry_pick.h"
#include "main_runtime/counter/held_counter_lines.h"
#include "main_runtime/credit/credit_math.h"
#include "main_runtime/credit/credit_payment_refused.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/credit/insurance_capture.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/data/main_display.h"
#include "main_runtime/data/screen_states.h"
#include "main_runtime/sales/commercial_order.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/order_number.h"
#include "main_runtime/sales/order_service.h"
#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/sales/payment_command.h"
#include "main_runtime/sales/quote_builder.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_execution_authority.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// What the choices of the last read took from the catalogue, when made there
// afresh, kept in the store for the next open to read.
QCoro::Task<void> keepMadeChoices(MainStorage& storage) {
    auto job = [](StorageTransaction& transaction) { CounterChoiceTable::writeHeld(transaction.connection()); };
    QCoro::Task<void> keeping = storage.serialized(std::move(job));
    co_await std::move(keeping);
}

constexpr const char* kOrderKind = "MAIN_LOCAL_ORDER";
constexpr const char* kInsuranceKind = "MAIN_ORDER_INSURANCE_PRICE";

bool isOneKind(const std::string& kind, std::initializer_list<std::string_view> kinds) { return isOneOf(kind, kinds); }

// These kinds skip the catalogue, need payment to be taken at this frontend, and carry the payment
// policy version. They are also the only kinds a PAYMENT role may prepare.
bool paymentKind(const std::string& kind) { return isOneKind(kind, {"CASH", "PAY", "CLOSE"}); }

// Called by prepare before any storage work, and by execute for whatever is not OPEN, since an
// action handed to execute may not have been prepared by this object.
void requireKnownKind(const std::string& kind) {
    if (!isOneKind(kind, {"OPEN", "EDIT", "DECLINE", "APPROVE", "CASH", "PAY", "CLOSE"})) {
        throw UnsupportedError("Unsupported counter action");
    }
}

// The frontend's context, role and payment place, read in one transaction
// with what the action's catalogue checks and pricing take from it.
struct Frontend {
    MainSaleContext context;
    std::string role;
    // Holds a default value for the kinds that are not payments, so paysHere has meaning only
    // after paymentKind(kind) is true.
    PaymentPlace payments;
    // The batch the cart must take first.
    std::optional<CounterChoice> sellFirst;
    // Set last in readCatalogue, so an empty value means a refusal, a failure or a kind that is
    // not priced. The number draw relies on this to allocate nothing in those cases.
    std::optional<CounterPricing> pricing;
    // Carries its own failure, apart from the one below: an order that fails to price still lets
    // an OPEN draw its number. It holds neither order nor failure when the customer or a known
    // order type is missing.
    CounterPricedOrder order;
    // An OPEN's number, drawn once its checks pass.
    std::optional<std::string> number;
    // Of the catalogue reads, raised where their checks stand.
    std::exception_ptr failure;
};

std::optional<Json> storedOrder(SqliteConnection& db, const std::string& orderId) {
    const std::optional<std::string> text = LocalDocuments(db).one(kOrderKind, orderId);
    if (!text) return std::nullopt;
    return syncObject(*text);
}

// Both the branch id and the pharmacy id must match. With no match or with two, found is 0 or 2
// and the call throws, so the dereference at the end is reached only after exactly one code was
// read.
std::string branchCode(const SaleCatalogueSnapshot& snapshot) {
    const MainStoreScope& scope = snapshot.scope();
    std::optional<std::string> code;
    int found = 0;
    for (const Json& branch : snapshot.records("identity.branches")) {
        if (!memberIs(branch, "id", scope.branchId()) || !memberIs(branch, "pharmacy_id", scope.pharmacyId())) continue;
        ++found;
        code = stringField(branch, "code");
    }
    if (found != 1) throw StateError("Exactly one installed identity.branches record required");
    return *code;
}

std::optional<Json> customerRecord(const SaleCatalogueSnapshot& snapshot, const std::string& customerId) {
    for (Json record : snapshot.records("pos.customers")) {
        if (memberIs(record, "id", customerId)) return record;
    }
    return std::nullopt;
}

// Looks for the document first and then replaces or adds it. Both callers run this inside a
// serialized transaction, which keeps the lookup and the write together.
void saveInsuranceDocument(SqliteConnection& db, const std::string& orderId, const Json& document) {
    const LocalDocuments documents(db);
    const std::string text = WireJson::canonical(document);
    if (documents.one(kInsuranceKind, orderId)) {
        documents.put(kInsuranceKind, orderId, text);
    } else {
        documents.add(kInsuranceKind, orderId, text);
    }
}

// An empty optional equals neither text, so a missing order type gives false just as an unknown
// one does.
bool knownOrderType(const std::optional<std::string>& orderType) {
    return orderType == "PICK_UP" || orderType == "DELIVERY";
}

// What an OPEN or EDIT must name before its order is made.
void requireCustomerAndOrderType(const CounterPreparation& preparation) {
    if (!preparation.customerId) throw StateError("Actual customer selection required");
    if (!knownOrderType(preparation.orderType)) throw FormatException("Order type must be Pick-up or Delivery");
}

// The order of an OPEN or EDIT, checked against the catalogue it is priced
// from: what an EDIT keeps of its stored order, the fee and the priced lines.
// An OPEN's number is drawn once the order is checked.
CheckedSaleOrder priceOrder(const StorageTransaction& transaction, MainStorage& storage,
                            const SaleCatalogueSnapshot& snapshot, const CounterPreparation& preparation,
                            const MainSaleContext& context, const std::string& orderId, const CounterPricing& pricing) {
    SqliteConnection& db = transaction.connection();
    // The order type and, further down, the customer are dereferenced unchecked: readCatalogue
    // calls this only when a customer is given and the order type is known.
    const std::string& orderType = *preparation.orderType;
    // Starts from today's context for an OPEN. An EDIT replaces it with the stored order's date,
    // so editing on a later day does not move the order to another business date.
    std::string businessDate = context.businessDate();
    std::optional<std::string> orderNumber;
    std::optional<DeliveryFee> keptFee;
    if (preparation.kind == "EDIT") {
        const std::optional<Json> stored = storedOrder(db, orderId);
        if (!stored) throw StateError("Known local order required");
        // The stored document holds the commercial order as JSON text inside a JSON object, hence
        // the second parse.
        const Json header = CommercialOrder(parseJsonText(stringField(*stored, "commercial"))).toJson().at("order");
        businessDate = stringField(header, "business_date");
        orderNumber = textOrNone(header, "order_number");
        // A fee stored as null counts as no fee, the same as a missing member.
        if (const Json* fee = findMember(header, "delivery_fee"); fee && !fee->is_null()) {
            keptFee = DeliveryFee::fromJson(*fee);
        }
    }

    std::optional<DeliveryFee> fee;
    if (orderType == "DELIVERY") {
        // An EDIT that names no fee keeps the stored one, even if the display now offers others.
        // Naming a fee id, or having no stored fee, resolves against the offered list instead. For
        // example, a PICK_UP order edited to DELIVERY has no kept fee and takes this branch. For
        // PICK_UP the whole block is skipped, which drops a fee stored earlier.
        if (preparation.deliveryFeeId || !keptFee) {
            const std::optional<Json> display = readMainDisplay(db, storage.scope());
            std::vector<DeliveryFee> offered;
            if (display && display->contains("delivery_fees")) {
                offered = DeliveryFee::listOf(display->at("delivery_fees"));
            }
            fee = resolveDeliveryFee(offered, preparation.deliveryFeeId);
        } else {
            fee = keptFee;
        }
    }

    // Prices are built for the moment of the current context, also for an EDIT, whose business
    // date may be older.
    const MainQuoteBuilder builder(snapshot, context.at());
    std::vector<QuotedSaleLine> lines = priceCounterLines(
        snapshot, builder, preparation.lines, customerRecord(snapshot, *preparation.customerId), pricing.insurance);
    // For an OPEN the number is still empty here, because it is drawn in a later step and added in
    // commercial. An EDIT already brings its stored number.
    return builder.checkedOrder({.businessDate = std::move(businessDate),
                                 .customerId = *preparation.customerId,
                                 .deliveryFee = std::move(fee),
                                 .orderId = orderId,
                                 .orderNumber = std::move(orderNumber),
                                 .orderType = orderType},
                                std::move(lines));
}

// The sell-first check of an OPEN, EDIT or APPROVE, then the pricing of an
// OPEN or EDIT with its customer and order type given, from one catalogue read.
void readCatalogue(const StorageTransaction& transaction, MainStorage& storage, const CounterPreparation& preparation,
                   const std::string& orderId, Frontend& frontend) {
    SqliteConnection& db = transaction.connection();
    const std::string& kind = preparation.kind;
    // When the display does not force this rule, the cart lines are left out below. An empty list
    // then skips the sell-first check for every kind.
    const bool checked = forceFirstExpiryFirstOut(readMainDisplay(db, storage.scope()));
    std::vector<CounterCartLine> lines;
    if (checked) lines = preparation.lines;
    if (checked && kind == "APPROVE") {
        lines.clear();
        // An approval is checked on the lines of the stored order, not on lines sent with the
        // preparation. If no such order is stored, the list stays empty and the check is skipped.
        if (const std::optional<Json> stored = storedOrder(db, orderId)) {
            const CommercialOrder order(parseJsonText(stringField(*stored, "commercial")));
            for (const Json& line : order.lines()) {
                lines.push_back({stringField(line, "branch_batch_stock_id"), stringField(line, "packaging_unit_id"),
                                 stringField(line, "sale_quantity"), "0", std::nullopt});
            }
        }
    }
    // An approval has nothing to price, so without lines to check it can leave before the
    // catalogue snapshot is taken.
    if (kind == "APPROVE" && lines.empty()) return;
    SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
    HeldCounterLines::lendTo(db, snapshot);
    if (!lines.empty()) {
        // A set, so two cart lines with the same unit ask for that unit's choices once.
        std::set<std::string> units;
        for (const CounterCartLine& line : lines) units.insert(line.unitId);
        frontend.sellFirst = sellBefore(lines, counterChoices(transaction, storage, snapshot, frontend.context, units));
        // A batch to sell first ends the read with no pricing set, which also keeps an OPEN from
        // drawing a number. An approval ends here either way.
        if (frontend.sellFirst || kind == "APPROVE") return;
    }
    // A failure here or in the insurance lookup leaves the function and is caught in prepare, so
    // no number is drawn. Only an EDIT looks for insurance pricing; an OPEN is priced without it.
    CounterPricing pricing{.branchCode = branchCode(snapshot)};
    if (kind == "EDIT") pricing.insurance = insurancePricing(db, snapshot, orderId);
    if (preparation.customerId && knownOrderType(preparation.orderType)) {
        // A pricing failure is stored instead of thrown. If it left this function, pricing would
        // stay empty and the OPEN would draw no number; commercial raises it again after the draw
        // has committed.
        try {
            frontend.order.order =
                priceOrder(transaction, storage, snapshot, preparation, frontend.context, orderId, pricing);
        } catch (...) {
            frontend.order.failure = std::current_exception();
        }
    }
    frontend.pricing = std::move(pricing);
}

std::string expectedString(const Json& action, const char* key) { return stringField(action, key); }

}  // namespace

// Creating the object with the owner as its QObject parent is what lets the next call find it. The
// search covers direct children only, so an instance held by a nested object is not picked up.
SearchTurns& SearchTurns::of(QObject& owner) {
    if (auto* turns = owner.findChild<SearchTurns*>(QString(), Qt::FindDirectChildrenOnly)) return *turns;
    return *new SearchTurns(&owner);
}

// Raises the frontend's shared counter and returns both the new value and the counter. The first
// search gets 1 and the next gets 2; the first can then compare its 1 with the counter's 2 and see
// that it is no longer the latest. The shared pointer keeps the counter alive for a search that
// outlives the map.
std::pair<std::int64_t, SearchTurns::Latest> SearchTurns::take(const std::string& frontend) {
    auto& latest = turns_[frontend];
    if (!latest) latest = std::make_shared<std::atomic<std::int64_t>>(0);
    return {++*latest, latest};
}

// The medical advice comes from the argument, else from the services, else from a default object,
// so medical_ is never null. The fallback reads services_ and not the parameter, which has been
// moved from by then; this needs services_ to stay declared before medical_ in the class.
MainCounterBackend::MainCounterBackend(CounterServices services, std::optional<std::string> childTerminalId,
                                       std::shared_ptr<const CounterMedicalAdvice> medical,
                                       CounterViewOrders viewOrders)
    : services_(std::move(services)),
      childTerminalId_(std::move(childTerminalId)),
      medical_(medical            ? std::move(medical)
               : services_.medical ? services_.medical
                                   : std::make_shared<const CounterMedicalAdvice>()),
      viewOrders_(viewOrders) {}

// The child terminal's id when acting for one, else the Main's own terminal id. execute compares
// an action's context with it.
const std::string& MainCounterBackend::frontend() const {
    return childTerminalId_ ? *childTerminalId_ : services_.storage.scope().terminalId();
}

std::string MainCounterBackend::orderActor(const MainSaleContext& context) const {
    return "MAIN_ORDER/" + services_.storage.scope().key() + "/" + context.actor();
}

// Built from the storage scope alone, without an order or child terminal id. readUi and saveUi
// must use the same key to meet the same state.
std::string MainCounterBackend::journalKey() const {
    return "COUNTER_UI/" + services_.storage.scope().key();
}

// Every context comes from the execution authority within the given transaction, so it agrees with
// the other data read there.
MainSaleContext MainCounterBackend::saleContext(SqliteConnection& db) const {
    const MainExecutionAuthority& execution = services_.execution;
    return childTerminalId_ ? execution.childContextInTransaction(db, *childTerminalId_)
                            : execution.contextInTransaction(db);
}

QCoro::Task<MainSaleContext> MainCounterBackend::saleContext() const {
    if (services_.closed()) throw StateError("Runtime closed");
    auto job = [this](StorageTransaction& transaction) { return saleContext(transaction.connection()); };
    co_return co_await services_.storage.read(std::move(job));
}

QCoro::Task<CounterView> MainCounterBackend::read(std::optional<std::string> orderId) {
    if (services_.closed()) throw StateError("Runtime closed");
    // Awaited before the transaction opens, so the view is read after the display has been
    // ensured.
    co_await services_.ensureDisplay();
    MainStorage& storage = services_.storage;
    const MainExecutionAuthority& execution = services_.execution;
    const PaymentCommandOwner& payments = services_.payments;
    const CounterViewReader reader(
        storage, [this](SqliteConnection& db) { return saleContext(db); },
        [&execution, &payments](SqliteConnection& db, const MainSaleContext& context) {
            return paymentPlace(db, execution, payments, context).paysHere;
        },
        *medical_, viewOrders_);
    auto job = [&reader, &orderId](StorageTransaction& transaction) {
        CounterView view = reader.read(transaction, orderId);
        // Asked after the view is read and in the same transaction, since reading the view is what
        // may make choices afresh. The write that keeps them then follows in a transaction of its
        // own.
        return std::pair(std::move(view), CounterChoiceTable::holdsMade(transaction.connection()));
    };
    QCoro::Task<std::pair<CounterView, bool>> reading = storage.read(std::move(job));
    std::pair<CounterView, bool> viewed = co_await std::move(reading);
    // Choices made again from a changed catalogue are kept for the next open, once.
    if (viewed.second) co_await keepMadeChoices(storage);
    co_return std::move(viewed.first);
}

QCoro::Task<CounterChoices> MainCounterBackend::makeChoices() {
    if (services_.closed()) throw StateError("Runtime closed");
    MainStorage& storage = services_.storage;
    auto job = [this, &storage](StorageTransaction& transaction) {
        std::optional<MainSaleContext> context;
        try {
            context.emplace(saleContext(transaction.connection()));
        } catch (const std::exception&) {
            // The Main cannot sell now: its views list no choices, so there are none to make.
            return CounterChoices();
        }
        const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        // Passes no set of units, unlike the sell-first check, which names the units of its cart.
        return counterChoices(transaction, storage, snapshot, *context, std::nullopt);
    };
    QCoro::Task<CounterChoices> making = storage.read(std::move(job));
    CounterChoices made = co_await std::move(making);
    co_await keepMadeChoices(storage);
    co_return made;
}

QCoro::Task<CounterAction> MainCounterBackend::prepare(CounterPreparation preparation) {
    // The action id is also handed to the number draw, to the insurance record and to the order
    // service, so it is checked before any of them can use it.
    if (!isUuidText(preparation.actionId)) throw FormatException("Expected UUID id");
    requireKnownKind(preparation.kind);
    if (services_.closed()) throw StateError("Runtime closed");
    MainStorage& storage = services_.storage;
    // One id is settled here and used by the number draw, the priced order and the action alike.
    // Without an id from the caller, a new one is made.
    const std::string orderId = preparation.orderId.value_or(newId());
    const std::string& kind = preparation.kind;
    auto job = [&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        MainSaleContext context = saleContext(db);
        std::string role = services_.execution.roleOf(db, context);
        // Only a payment asks where payment is taken; an order's action reads no policy.
        const PaymentPlace place =
            paymentKind(kind) ? paymentPlace(db, services_.execution, services_.payments, context) : PaymentPlace{};
        // Context and role are moved from here, so the payment place has to be worked out before
        // this line.
        Frontend frontend{std::move(context), std::move(role), place};
        // A Payment frontend is refused these before any check.
        if (frontend.role == "PAYMENT" || !isOneKind(kind, {"OPEN", "EDIT", "APPROVE"})) return frontend;
        try {
            readCatalogue(transaction, storage, preparation, orderId, frontend);
        } catch (...) {
            // Kept and not thrown, so that the transaction's job still returns its result. Pricing
            // is empty after such a failure, so the draw step of an OPEN does nothing.
            frontend.failure = std::current_exception();
        }
        return frontend;
    };
    // An OPEN's number commits on its own, right after the reads its checks
    // stand on and once they pass, before its lines are priced: a refused OPEN
    // draws none, one whose pricing fails keeps its own.
    auto draw = [&](StorageTransaction& transaction, Frontend& frontend) {
        // Pricing is read only once the role, the catalogue reads and the sell-first check have passed.
        if (!frontend.pricing) return;
        // Throws before a number is allocated when the customer or order type is missing. An EDIT
        // has no draw step and meets the same check in commercial.
        requireCustomerAndOrderType(preparation);
        frontend.number = MainOrderNumbers(storage).allocateInTransaction(
            transaction, frontend.pricing->branchCode, frontend.context.businessDate(), orderId, preparation.actionId);
    };
    QCoro::Task<Frontend> reading =
        kind == "OPEN" ? storage.readThenWrite(std::move(job), std::move(draw)) : storage.read(std::move(job));
    Frontend frontend = co_await std::move(reading);
    // The refusals below have a fixed order: role, payment place, failed catalogue reads, then
    // sell-first. The dereference of frontend.pricing further down depends on them, because an
    // OPEN or EDIT that passes all of them has its pricing set.
    if (frontend.role == "PAYMENT" && !paymentKind(kind)) {
        throw FrontendRoleRefused("A Payment frontend cannot prepare " + kind);
    }
    if (paymentKind(kind) && !frontend.payments.paysHere) throw PaymentNotHere(frontend.payments.paymentTerminalOn);
    if (frontend.failure) std::rethrow_exception(frontend.failure);
    if (frontend.sellFirst) throw SellFirstRefused(*frontend.sellFirst);

    Json action{{"id", preparation.actionId},
                {"kind", kind},
                {"order_id", orderId},
                {"context", saleContextToJson(frontend.context)},
                {"expected_version", textOrNull(preparation.expectedVersion)}};
    std::optional<CommercialOrder> order;
    if (kind == "OPEN" || kind == "EDIT") {
        order = co_await commercial(preparation, orderId, std::move(frontend.number), *frontend.pricing,
                                    std::move(frontend.order));
        action["commercial"] = order->storedText();
    }
    if (paymentKind(kind)) {
        // The policy version and change id travel inside the action, and execute hands these same
        // values to the order service with the payment or close.
        const EffectivePaymentPolicy policy = co_await services_.payments.appliedPolicy();
        action["policy_version"] = policy.effectiveVersion().toWire();
        action["policy_change_id"] = textOrNull(policy.appliedChangeId());
    }
    if (kind == "PAY") {
        const MainSaleContext context = frontend.context;
        const std::vector<PaymentLine> payments = preparation.payments;
        const LocalSaleCatalogue catalogue(storage);
        auto job = [&catalogue, &orderId, context, payments](StorageTransaction& transaction) {
            const auto snapshot = catalogue.snapshotInTransaction(transaction);
            return Json(paymentCaptures(transaction.connection(), snapshot, orderId, payments, context));
        };
        // The captures are fixed while preparing and written into the action; execute rebuilds
        // them from there and does not compute them again.
        action["captures"] = co_await storage.read(std::move(job));
    }
    if (kind == "CASH") {
        if (!preparation.amount) throw StateError("Exact cash amount required");
        action["capture"] =
            PaymentCapture::cash(*preparation.amount, frontend.context.at().text(), newId()).toJson();
    }
    CounterAction prepared(action);
    // Only one action is remembered, so a second prepare replaces the first. The earlier action
    // can still be executed, but is then parsed from its own text.
    prepared_ = PreparedAction{prepared.text(), std::move(action), std::move(order)};
    co_return prepared;
}

// Finishes the order that priceOrder checked. For an EDIT with insurance pricing it also records
// the priced lines in the order's insurance document, in a separate transaction after the one that
// priced them.
QCoro::Task<CommercialOrder> MainCounterBackend::commercial(const CounterPreparation& preparation,
                                                            std::string orderId, std::optional<std::string> number,
                                                            CounterPricing priced, CounterPricedOrder order) {
    MainStorage& storage = services_.storage;
    const std::optional<InsurancePricing>& insurance = priced.insurance;
    // Must stay ahead of the dereference below: when the customer or order type is missing, the
    // order has neither a value nor a failure to raise.
    requireCustomerAndOrderType(preparation);
    if (order.failure) std::rethrow_exception(order.failure);
    // An OPEN passes the number it drew. An EDIT passes none, as its stored number went in with
    // the checked order.
    const CommercialOrder commercial = std::move(*order.order).order(number);
    if (insurance) {
        const std::vector<Json> priced = commercial.lines();
        const CreditCompany company = insurance->company;
        const std::string requestId = preparation.actionId;
        auto job = [&](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            // Reads and rewrites the document in one serialized transaction, starting from an
            // empty object when none is stored.
            const std::optional<std::string> text = LocalDocuments(db).one(kInsuranceKind, orderId);
            const Json document = text ? syncObject(*text) : Json::object();
            saveInsuranceDocument(db, orderId, recordPricedLines(document, priced, company, requestId));
        };
        co_await storage.serialized(std::move(job));
    }
    co_return commercial;
}

QCoro::Task<CounterResult> MainCounterBackend::execute(CounterAction action) {
    // What was prepared here and comes back unchanged needs no second reading.
    const bool asPrepared = prepared_ && prepared_->text == action.text();
    const Json object = asPrepared ? prepared_->object : action.toJson();
    const MainSaleContext context = saleContextFromJson(object);
    if (services_.closed()) throw StateError("Runtime closed");
    // A paired terminal sends its prepared action back: only its own may run here.
    const std::string ownActor =
        childTerminalId_ ? MainExecutionAuthority::childActor(*childTerminalId_) : services_.execution.actorKey();
    // Both the terminal and the actor must match. The expected actor is derived from this backend
    // and not from the action, so an action prepared under another terminal or actor is refused
    // before the order service is called.
    if (!sameIdText(context.terminalId(), frontend()) || context.actor() != ownActor) {
        throw StateError("Counter action belongs to another frontend");
    }
    std::optional<CommercialOrder> commercial;
    if (asPrepared) {
        // Copied, not moved, so the remembered action stays whole if the same text is executed
        // again.
        commercial = prepared_->commercial;
    } else if (const Json* text = findMember(object, "commercial"); text && !text->is_null()) {
        commercial.emplace(parseJsonText(stringField(object, "commercial")));
    }
    const std::string& kind = action.kind();
    const std::string& id = action.id();
    const std::string& orderId = action.orderId();
    MainOrderService& orders = services_.orders;
    std::optional<StoredLocalResult> result;
    // An OPEN has no earlier version of its order, so it alone reads no expected_version. The
    // other kinds pass theirs on to the order service.
    if (kind == "OPEN") {
        if (!commercial) throw FormatException("Expected string commercial");
        result = co_await orders.open(std::move(*commercial), context, id);
    } else {
        requireKnownKind(kind);
        const std::string version = expectedString(object, "expected_version");
        if (kind == "EDIT") {
            if (!commercial) throw FormatException("Expected string commercial");
            result = co_await orders.edit(std::move(*commercial), context, version, id);
        } else if (kind == "DECLINE") {
            result = co_await orders.decline(context, version, orderId, id);
        } else if (kind == "APPROVE") {
            result = co_await orders.approve(context, version, orderId, id);
        } else {
            // Only CLOSE, CASH and PAY reach this branch. All of them need the policy version
            // written by prepare, while the change id may be null.
            const std::string policyVersion = expectedString(object, "policy_version");
            const std::optional<std::string> changeId = nullableString(object, "policy_change_id");
            if (kind == "CLOSE") {
                result = co_await orders.closeOrder(context, version, orderId, changeId, policyVersion, id);
            } else {
                // Both paying kinds end in the same capture call: CASH brings its one capture, PAY
                // the whole list from the action.
                std::vector<PaymentCapture> captures;
                if (kind == "CASH") {
                    captures.push_back(PaymentCapture::fromJson(objectField(object, "capture")));
                } else {
                    for (const Json& capture : objectListField(object, "captures")) {
                        captures.push_back(PaymentCapture::fromJson(capture));
                    }
                }
                result = co_await orders.capture(context, version, orderId, changeId, policyVersion,
                                                 std::move(captures), id);
            }
        }
    }
    co_return CounterResult{orderId, WireJson::javascript(parseJsonText(result->resultJson()))};
}

// Looks for a stored result under the order actor and the action id, without running the action.
// The actor is rebuilt from the context inside the action, so it does not depend on the frontend's
// present context.
QCoro::Task<bool> MainCounterBackend::committed(CounterAction action) {
    const MainSaleContext context = saleContextFromJson(action.toJson());
    if (services_.closed()) throw StateError("Runtime closed");
    const std::string actor = orderActor(context);
    const std::optional<StoredLocalResult> stored = co_await services_.storage.recover(actor, action.id());
    co_return stored.has_value();
}

QCoro::Task<std::optional<Json>> MainCounterBackend::readUi() {
    if (services_.closed()) throw StateError("Runtime closed");
    const std::string key = journalKey();
    co_return co_await ScreenStates(services_.storage).read(key);
}

QCoro::Task<void> MainCounterBackend::saveUi(Json state) {
    if (services_.closed()) throw StateError("Runtime closed");
    const std::string key = journalKey();
    co_await ScreenStates(services_.storage).save(key, std::move(state));
}

QCoro::Task<void> MainCounterBackend::setInsurancePrice(std::string orderId, std::optional<std::string> companyId,
                                                        std::string copayPercent) {
    // Checked before storage is touched, so a percentage that is not valid leaves the insurance
    // document as it was.
    if (!validPercent(copayPercent)) throw CreditPaymentRefused("INSURANCE_DETAILS_REQUIRED");
    if (services_.closed()) throw StateError("Runtime closed");
    MainStorage& storage = services_.storage;
    auto job = [&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        std::optional<CreditCompany> company;
        if (companyId) {
            // Without a credit snapshot, or when no company in it has this id, company stays
            // empty, and chooseInsurance receives the same value as when no id was given.
            if (const std::optional<CreditSnapshot> credit = readCreditSnapshot(db, storage.scope().branchId())) {
                for (const CreditCompany& candidate : credit->companies()) {
                    if (candidate.id == *companyId) {
                        company = candidate;
                        break;
                    }
                }
            }
        }
        const std::optional<std::string> text = LocalDocuments(db).one(kInsuranceKind, orderId);
        const Json document = text ? syncObject(*text) : Json::object();
        // Writes to the same document that commercial later fills with priced lines. The stored
        // content is passed in and built upon, not started anew.
        saveInsuranceDocument(db, orderId, chooseInsurance(document, company, copayPercent));
    };
    co_await storage.serialized(std::move(job));
}

}  // namespace tovera
