/*
 * Takes a phone order from the branch and its stock check through customer, medicine and cart to
 * the send. The steps that move the order on go through run(), which lets in one at a time,
 * records what failed and under which part of the page, and reads the journal again before it
 * frees the controller. Cart edits are plain calls that change the state and emit changed().
 * Loyalty points, alternatives and interaction warnings are read beside run() and guard their late
 * answers themselves. An answer can arrive after the controller is gone, so long-running tasks
 * hold a QPointer to it.
 */
#include "features/call_center/human_call_center_controller.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <algorithm>

#include "features/journals/payment_intents.h"
#include "main_runtime/credit/credit_math.h"
#include "platform/clock.h"
#include "platform/scheduler.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/text.h"
#include "protocol/core/utc_text.h"
#include "protocol/sales/counter_order_view.h"
#include "transport/human_cloud_client.h"

namespace tovera {

namespace {

constexpr char kTag[] = "human_call_center_controller";

// Digits only, so the quantity and co-pay shapes are checked by hand.
bool digits(std::string_view text, std::size_t least, std::size_t most) {
    // The lower bound matters: all_of is true for an empty text, so without it "5." would pass
    // with an empty fraction.
    return text.size() >= least && text.size() <= most &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ^(0|[1-9][0-9]{0,13})(\.[0-9]{1,6})?$, not all zeros.
bool acceptedQuantity(std::string_view text) {
    // Without a point, find gives npos and the whole text is the whole part. "0.50" passes as "0"
    // and "50"; "007" fails on its leading zero; "1.2.3" fails because its fraction "2.3" is not
    // digits alone.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    if (!(whole == "0" || (digits(whole, 1, 14) && whole.front() != '0'))) return false;
    if (point != std::string_view::npos && !digits(text.substr(point + 1), 1, 6)) return false;
    // Refuses a zero in any spelling: "0.000" has no character other than 0 and the point.
    return text.find_first_not_of("0.") != std::string_view::npos;
}

// ^(100(\.0{1,2})?|[0-9]{1,2}(\.[0-9]{1,2})?)$
bool acceptedCopay(std::string_view text) {
    // Checks a percentage from 0 to 100 with at most two decimals. "7.5" and "07" pass, "100.00"
    // passes, and "100.5" fails because after 100 the fraction may hold zeros alone.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (point != std::string_view::npos && !digits(fraction, 1, 2)) return false;
    if (whole == "100") return fraction.find_first_not_of('0') == std::string_view::npos;
    return digits(whole, 1, 2);
}

std::string trimmed(const std::string& text) { return std::string(trimWhiteSpace(text)); }

}  // namespace

// One product's ingredient names, perhaps still on their way. It is held by shared pointer, and
// the pointer's identity shows whether a late answer still belongs to the entry stored for that
// product.
struct HumanCallCenterController::Lookup {
    QFuture<std::vector<WarningName>> names;
};

HumanCallCenterController::HumanCallCenterController(CloudCallCenterPort port, HumanCallCenterJournal& journal,
                                                     HumanCallCenterSetup setup, QObject* parent)
    : QObject(parent), port_(std::move(port)), journal_(journal), setup_(std::move(setup)) {}

HumanCallCenterController::~HumanCallCenterController() = default;

// ---- Derived values ----

std::optional<DeliveryFee> HumanCallCenterController::deliveryFee() const {
    // An empty result means either that the order is not a delivery or that no fee is settled yet.
    // canSend() tells the two apart by the order type and blocks the second.
    if (orderType_ != "DELIVERY") return std::nullopt;
    try {
        return resolveDeliveryFee(deliveryFees_, deliveryFeeId_);
    } catch (const DeliveryFeeRequired&) {
        return std::nullopt;
    }
}

// The pointer goes into insuranceCompanies_ and holds until load() replaces that list. Null means
// that no company is chosen or that the chosen id is not in the list.
const CreditCompany* HumanCallCenterController::insuranceCompany() const {
    for (const CreditCompany& company : insuranceCompanies_) {
        if (insuranceCompanyId_ && company.id == *insuranceCompanyId_) return &company;
    }
    return nullptr;
}

// Names the first gap in the order co-pay, card, approval, so one thing is asked for at a time.
// With a co-pay of "20" and a card of spaces the answer is "CARD". Without a company nothing is
// missing.
std::optional<std::string> HumanCallCenterController::insuranceMissing() const {
    const CreditCompany* company = insuranceCompany();
    if (company == nullptr) return std::nullopt;
    if (!acceptedCopay(trimmed(copay_))) return "COPAY";
    if (trimmed(card_).empty() || trimmed(member_).empty()) return "CARD";
    if (company->approvalRequired && trimmed(approval_).empty()) return "APPROVAL";
    return std::nullopt;
}

// These conditions are also what lets intentJson() and doSend() read the branch, customer, order
// type, stock check and delivery fee without testing them again; dropping one here would let them
// read an empty optional. sendInDoubt_ holds back a second order while the first may already have
// gone.
bool HumanCallCenterController::canSend() const {
    return !busy_ && branchId_ && customerId_ && orderType_ && (orderType_ != "DELIVERY" || deliveryFee()) &&
           !insuranceMissing() && !lines_.empty() && stockCheck_ && stockCheck_->completed() && branchStatus_ &&
           branchStatus_->availableForOrders() && !sendInDoubt_;
}

std::string HumanCallCenterController::currency() const { return currencyOf(branchId_.value_or(std::string())); }

std::string HumanCallCenterController::currencyOf(const std::string& branchId) const {
    return setup_.currencyOf ? setup_.currencyOf(branchId) : pharmacyCurrency({}, branchId);
}

// Alternatives are offered when a completed check leaves a central medicine with no batch to sell.
// An empty list before the check says nothing about stock, hence the test for completion.
bool HumanCallCenterController::offersAlternatives() const {
    return product_ && product_->kind() == "CENTRAL" && stockCheck_ && stockCheck_->completed() && choices_.empty() &&
           branchId_ && alternativesOn_ != false;
}

// ---- Running ----

bool HumanCallCenterController::live() const { return !disposed_ && setup_.isCurrent(); }

// After dispose() the state may still change as late answers come in, but listeners hear no more
// of it.
void HumanCallCenterController::notify() {
    if (!disposed_) emit changed();
}

// The promise is shared with the timer's callback, so it lasts as long as either side needs it.
// The timer stays in this coroutine's frame until the wait is over.
QCoro::Task<void> HumanCallCenterController::wait(std::chrono::microseconds delay) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    const std::unique_ptr<ScheduledTimer> timer = setup_.scheduler->once(delay, [promise] { promise->finish(); });
    co_await done;
}

// Sorts a failure into the code whose words the page shows. It rethrows the stored exception so
// that the catch clauses can tell the types apart.
void HumanCallCenterController::setProblemOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& refused) {
        const ProblemDetails& problem = refused.problem();
        // Looked at before the status, because a refusal that names a batch says more than its
        // number. A 409 without such a batch becomes MAIN_NOT_READY. The assignment also clears a
        // batch left from before.
        sellFirstBatch_ = sellFirstOf(problem.code(), problem.details().value_or(Json()));
        if (sellFirstBatch_) {
            problem_ = "SELL_FIRST";
        } else if (problem.status() == 401) {
            problem_ = "SIGN_IN_AGAIN";
        } else if (problem.status() == 403) {
            problem_ = "NO_PERMISSION";
        } else if (problem.status() == 0) {
            problem_ = "NO_CONNECTION";
        } else if (problem.status() == 409) {
            problem_ = "MAIN_NOT_READY";
        } else {
            problem_ = "REFUSED";
        }
    } catch (const FormatException&) {
        problem_ = "UNEXPECTED_ANSWER";
    } catch (...) {
        // The refusals and unreadable answers above have codes of their own; what lands here has
        // none, so the log is where its cause can be found.
        logFailure(kTag, failure);
        problem_ = "NOT_FINISHED";
    }
}

QCoro::Task<void> HumanCallCenterController::run(Step step, Problem problem, CallCenterStep origin,
                                                 std::optional<std::string> request) {
    // A step asked for while another runs is dropped, not queued.
    if (!live() || busy_) co_return;
    QPointer<HumanCallCenterController> self(this);
    busy_ = true;
    // A step with Problem::kept leaves the shown problem and its place on the page as they are,
    // whether it succeeds or fails.
    if (problem == Problem::owned) {
        problem_.reset();
        problemStep_ = origin;
        problemRequest_ = std::move(request);
        sellFirstBatch_.reset();
    }
    notify();
    // The failure is carried out of the handler because the work below must follow in either case,
    // and C++ does not allow co_await inside a catch clause.
    std::exception_ptr failure;
    try {
        // The step's lambda may itself be a coroutine that reads its captures after a suspension.
        // Those captures live in `step`, which this frame keeps until the await is over; a
        // temporary lambda would be gone by then.
        QCoro::Task<void> stepping = step();
        co_await std::move(stepping);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure && problem == Problem::owned) setProblemOf(failure);
    // Read again after a failure too, since a send that failed may still have left or changed a
    // row in the journal.
    if (live()) {
        std::exception_ptr unreadable;
        try {
            QCoro::Task<std::vector<SentCallCenterRequest>> reading = journal_.requests(port_.login());
            std::vector<SentCallCenterRequest> requests = co_await std::move(reading);
            if (!self) co_return;
            requests_ = std::move(requests);
            // Needs the fresh requests_, so it must come after the assignment above.
            followSendInDoubt();
            QCoro::Task<std::vector<CallCenterCustomer>> remembered = journal_.customers(port_.login());
            std::vector<CallCenterCustomer> customers = co_await std::move(remembered);
            if (!self) co_return;
            customers_ = std::move(customers);
        } catch (...) {
            unreadable = std::current_exception();
        }
        if (!self) co_return;
        if (unreadable) {
            logFailure(kTag, unreadable);
            // The step's own problem has priority over an unreadable journal, which is reported
            // under no particular part.
            if (!problem_) {
                problem_ = "SAVED_REQUESTS_UNREADABLE";
                problemStep_ = CallCenterStep::other;
            }
        }
    }
    // Cleared after the journal has been read, so canSend() stays false until the fate of the last
    // send is known.
    busy_ = false;
    notify();
    // release() called during the step left the deletion to this point.
    if (released_) deleteLater();
}

// ---- Loading and the branch ----

QCoro::Task<void> HumanCallCenterController::load() {
    // Features, fees and companies are read with a catch each: one that fails is logged, keeps its
    // earlier value and does not stop the rest. The branch status has no catch of its own, so its
    // failure becomes the page's problem.
    return run([this]() -> QCoro::Task<void> {
        try {
            QCoro::Task<PharmacyMedicalFeatures> reading = port_.medicalFeatures();
            const PharmacyMedicalFeatures features = co_await std::move(reading);
            alternativesOn_ = features.alternatives().enabled();
            warningsOn_ = features.warnings().enabled();
        } catch (const std::exception& error) {
            logFailure(kTag, error);
        }
        try {
            QCoro::Task<std::vector<DeliveryFee>> reading = port_.deliveryFees();
            deliveryFees_ = co_await std::move(reading);
        } catch (const std::exception& error) {
            logFailure(kTag, error);
        }
        try {
            QCoro::Task<std::vector<CreditCompany>> reading = port_.insuranceCompanies();
            std::vector<CreditCompany> companies = co_await std::move(reading);
            // Inactive companies are dropped here, so insuranceCompany() cannot find one.
            std::erase_if(companies, [](const CreditCompany& company) { return !company.active; });
            insuranceCompanies_ = std::move(companies);
        } catch (const std::exception& error) {
            logFailure(kTag, error);
        }
        const std::vector<std::pair<std::string, std::string>> branches = setup_.branchChoices();
        // Loading again keeps a branch already chosen and does not read its status.
        if (branchId_ || branches.empty()) co_return;
        branchId_ = branches.front().first;
        QCoro::Task<CallCenterBranchStatus> reading = port_.status(*branchId_);
        branchStatus_ = co_await std::move(reading);
    });
}

QCoro::Task<void> HumanCallCenterController::selectBranch(std::string branchId) {
    // The lines and choices name stock of the old branch, so they go before the new status is
    // asked for, and stay gone if that question fails. The customer and the open medicine stay,
    // and the next stock check works out that medicine's choices again.
    return run([this, branchId]() -> QCoro::Task<void> {
        branchId_ = branchId;
        branchStatus_.reset();
        stockCheck_.reset();
        lines_.clear();
        // Must follow the clearing of the lines: with no products left it drops the warnings and
        // stops a check still waiting.
        keepWarnings();
        choices_.clear();
        QCoro::Task<CallCenterBranchStatus> reading = port_.status(branchId);
        branchStatus_ = co_await std::move(reading);
    }, Problem::owned, CallCenterStep::branch);
}

QCoro::Task<void> HumanCallCenterController::checkStock() {
    return run([this]() { return doCheckStock(); }, Problem::owned, CallCenterStep::branch);
}

// Asks Main for fresh stock and polls until the answer is complete. It runs inside run(), which
// has already cleared the old problem and set the branch as the place for a new one.
QCoro::Task<void> HumanCallCenterController::doCheckStock() {
    if (!branchId_) co_return;
    QPointer<HumanCallCenterController> self(this);
    const std::string branchId = *branchId_;
    QCoro::Task<CallCenterBranchStatus> reading = port_.status(branchId);
    CallCenterBranchStatus status = co_await std::move(reading);
    if (!self) co_return;
    branchStatus_ = std::move(status);
    // Ends without a problem: the new status itself tells the page that no orders can be taken. A
    // check from before is left in place.
    if (!branchStatus_->availableForOrders()) co_return;
    checkingStock_ = true;
    // Dropped before asking, so no order can be built on the old check while the new one is under
    // way. The notify() is needed because run() emits only at the start and end of the step.
    stockCheck_.reset();
    notify();
    try {
        QCoro::Task<CallCenterHumanRefresh> asking = port_.requestStockCheck(branchId, HumanPaymentIntents::newId());
        CallCenterHumanRefresh view = co_await std::move(asking);
        // An answer that comes after the page closed is taken no further.
        const auto ended = [&self] {
            // Also lowers the checking flag when the controller still exists but is no longer
            // live. When it is gone, nothing of it may be touched.
            if (!self) return true;
            if (self->live()) return false;
            self->checkingStock_ = false;
            return true;
        };
        if (ended()) co_return;
        int reads = 0;
        while (!view.completed()) {
            // The first answer does not count as a read. With a limit of 3 there would be three
            // waits and three reads before the check is called slow.
            if (reads == kPollLimit) {
                checkingStock_ = false;
                problem_ = "STOCK_CHECK_SLOW";
                co_return;
            }
            QCoro::Task<void> waiting = wait(kPollWait);
            co_await std::move(waiting);
            if (ended()) co_return;
            QCoro::Task<CallCenterHumanRefresh> again = port_.stockCheck(branchId, view.id());
            CallCenterHumanRefresh read = co_await std::move(again);
            if (ended()) co_return;
            view = std::move(read);
            ++reads;
        }
        stockCheck_ = std::move(view);
        workOutChoices();
        checkingStock_ = false;
    } catch (...) {
        // The flag is lowered here, and run() then gets the exception to turn into a problem code.
        if (self) checkingStock_ = false;
        throw;
    }
}

void HumanCallCenterController::workOutChoices() {
    // Called after a stock check and after a medicine is opened, since either can come first;
    // until both are there the list stays empty.
    choices_.clear();
    if (!stockCheck_ || !stockCheck_->inventory()) return;
    for (const TransferCatalogBatch& batch : batches_) {
        for (const CallCenterInventoryRow& row : *stockCheck_->inventory()) {
            // Joins the medicine's batches to the checked stock rows. A row counts when something
            // is available, its inventory is initialized and that initialization allows sale. A
            // batch with two such rows gives two choices, and the choices follow the order of the
            // batches.
            if (sameIdText(row.batchId(), batch.id()) && row.available().units() > 0 &&
                row.inventoryInitialized() == true && row.initializationAllowsSale() == true) {
                choices_.push_back({batch, row});
            }
        }
    }
}

// ---- Customers ----

QCoro::Task<void> HumanCallCenterController::findCustomers(std::string text) {
    return run([this, text]() -> QCoro::Task<void> {
        const std::string query = trimmed(text);
        // A blank text ends the step and leaves the last results standing.
        if (query.empty()) co_return;
        QCoro::Task<std::vector<CallCenterCustomer>> searching = port_.searchCustomers(query);
        foundCustomers_ = co_await std::move(searching);
        // Set after the answer, so it names the search that foundCustomers_ belongs to. If the
        // search fails, both keep their earlier values.
        customerQuery_ = query;
    }, Problem::owned, CallCenterStep::findCustomer);
}

QCoro::Task<void> HumanCallCenterController::pickCustomer(CallCenterCustomer customer) {
    return run([this, customer]() -> QCoro::Task<void> {
        // Done before the list is cleared: if the journal cannot save the customer, the results
        // are still there to pick from.
        QCoro::Task<void> remembering = remember(customer);
        co_await std::move(remembering);
        // The search is over once someone is picked: nothing is left to say it found nobody.
        foundCustomers_.clear();
        customerQuery_.reset();
    }, Problem::owned, CallCenterStep::findCustomer);
}

QCoro::Task<void> HumanCallCenterController::remember(CallCenterCustomer customer) {
    // Adds the customer to the journal unless already known, then makes them the order's customer.
    // customers_ is not changed here; run() reads it back from the journal when the step ends.
    const bool known = std::any_of(customers_.begin(), customers_.end(),
                                   [&customer](const CallCenterCustomer& kept) { return kept.id == customer.id; });
    if (!known) {
        QCoro::Task<void> adding = journal_.addCustomer(port_.login(), customer);
        co_await std::move(adding);
    }
    customerId_ = customer.id;
    readPointsOf(customer.id);
}

// Works on a customer already kept, so it needs neither run() nor the journal and can be used
// while a step is running.
void HumanCallCenterController::selectCustomer(const std::string& customerId) {
    customerId_ = customerId;
    readPointsOf(customerId);
    notify();
}

void HumanCallCenterController::readPointsOf(const std::string& customerId) {
    // Cleared at once, so the last customer's points do not stand beside the new name.
    points_.reset();
    // The task is not awaited. A QCoro task starts at once and goes on after its handle is gone.
    QCoro::Task<void> reading = readPointsTask(customerId);
}

QCoro::Task<void> HumanCallCenterController::readPointsTask(std::string customerId) {
    QPointer<HumanCallCenterController> self(this);
    try {
        // Thrown inside the try so that a missing reader ends like a failed read: logged, with no
        // points shown and no problem on the page.
        if (!setup_.readPoints) throw StateError("No points reader");
        QCoro::Task<CustomerLoyalty> reading = setup_.readPoints(customerId);
        CustomerLoyalty points = co_await std::move(reading);
        // Drops an answer that comes too late. If A is picked and then B, the points of A find B
        // chosen and are not stored.
        if (!self || disposed_ || customerId_ != customerId) co_return;
        points_ = std::move(points);
        notify();
    } catch (const std::exception& error) {
        logFailure("call_center_points", error);
    }
}

QCoro::Task<void> HumanCallCenterController::addCustomer(std::string name, std::string phone) {
    return run([this, name = trimmed(name), phone = trimmed(phone)]() -> QCoro::Task<void> {
        if (name.empty()) {
            // Set directly, not thrown: run() has already cleared the old problem and noted the
            // step.
            problem_ = "CUSTOMER_NAME_NEEDED";
            co_return;
        }
        const std::optional<std::string> given = phone.empty() ? std::nullopt : std::optional(phone);
        // Trying again with the same name and phone after a failure reuses the first request id,
        // so both attempts carry one identity. Changing either makes it a new request.
        const bool repeat = pendingCustomer_ && pendingCustomer_->name == name && pendingCustomer_->phone == given;
        const std::string requestId = repeat ? pendingCustomer_->id : HumanPaymentIntents::newId();
        // Stored before the call, because a call that fails must leave its id behind for the next
        // attempt.
        pendingCustomer_ = PendingCustomer{requestId, name, given};
        QCoro::Task<std::string> creating = port_.createCustomer(name, given, requestId);
        const std::string id = co_await std::move(creating);
        // The server has answered with an id, so this request is finished and a later one gets a
        // new id.
        pendingCustomer_.reset();
        QCoro::Task<void> remembering = remember({id, name, given});
        co_await std::move(remembering);
    }, Problem::owned, CallCenterStep::addCustomer);
}

// ---- Medicines ----

QCoro::Task<void> HumanCallCenterController::search(std::string text) {
    return run([this, text]() -> QCoro::Task<void> {
        const std::string query = trimmed(text);
        if (query.empty()) co_return;
        QCoro::Task<std::vector<TransferCatalogProduct>> searching = port_.searchMedicines(query);
        // Assigned after the answer, so a failed search leaves the last results in place.
        medicines_ = co_await std::move(searching);
    }, Problem::owned, CallCenterStep::findMedicine);
}

QCoro::Task<void> HumanCallCenterController::selectMedicine(std::string scope, std::string productId) {
    return run([this, scope, productId]() { return doSelectMedicine(scope, productId); }, Problem::owned,
               CallCenterStep::findMedicine);
}

QCoro::Task<void> HumanCallCenterController::doSelectMedicine(std::string scope, std::string productId) {
    // Cleared before reading: while the new medicine loads, or if it fails to load, nothing of the
    // last one can be put in the cart.
    product_.reset();
    units_.clear();
    pricingUnits_.clear();
    choices_.clear();
    QCoro::Task<CloudCallCenterPort::Medicine> reading = port_.medicine(std::move(scope), std::move(productId));
    auto [product, units, batches] = co_await std::move(reading);
    product_ = std::move(product);
    // Taken before unsellable units are removed below. Prices are worked out from the box, and
    // that unit is needed even where the box itself is not sold.
    for (const TransferCatalogUnit& unit : units) pricingUnits_.push_back({unit.code() == "BOX", unit.baseUnit(), unit.factor()});
    // Keeps the units whose raw answer has is_sellable set to true.
    std::erase_if(units, [](const TransferCatalogUnit& unit) {
        return !memberIsTrue(parseJsonText(unit.rawResult()), "is_sellable");
    });
    units_ = std::move(units);
    batches_ = std::move(batches);
    // With a check already made, the choices appear at once; otherwise they wait for
    // doCheckStock().
    workOutChoices();
}

// The id is taken out now, and the alternative then opens like a central medicine picked from a
// search.
QCoro::Task<void> HumanCallCenterController::useAlternative(AlternativeItem item) {
    return run([this, id = item.product().productId()]() { return doSelectMedicine("CENTRAL", id); }, Problem::owned,
               CallCenterStep::findMedicine);
}

// Runs beside run(), so it neither makes the controller busy nor sets a problem: failures go to
// the caller. When the service says alternatives are off, that is noted once, which also ends
// offersAlternatives(), and the caller still gets the exception.
QCoro::Task<AlternativesAnswer> HumanCallCenterController::alternatives(std::string branchId, std::string productId) {
    QPointer<HumanCallCenterController> self(this);
    try {
        QCoro::Task<AlternativesAnswer> asking = port_.alternatives(std::move(branchId), std::move(productId));
        co_return co_await std::move(asking);
    } catch (const AlternativesOff&) {
        if (self && alternativesOn_ != false) {
            alternativesOn_ = false;
            notify();
        }
        throw;
    }
}

// ---- Lines and choices ----

bool HumanCallCenterController::addLine(const CallCenterChoice& choice, const TransferCatalogUnit& unit,
                                        const std::string& quantity) {
    // Checks the typed quantity and adds the line without going through run(), so it sets and
    // clears the problem itself.
    const std::string text = trimmed(quantity);
    if (!acceptedQuantity(text)) {
        problem_ = "QUANTITY_NEEDED";
        problemStep_ = CallCenterStep::addLine;
        notify();
        return false;
    }
    problem_.reset();
    // The line carries its own label, product and amount, so opening another medicine later does
    // not change it. The quantity stays as the trimmed text the user typed.
    lines_.push_back({choice.row.stockId(), unit.id(), text,
                      CallCenterLineLabel{product_ ? product_->name() : std::string(), unit.name(), text}, product_,
                      amountOf(choice, unit, text)});
    keepWarnings();
    notify();
    return true;
}

std::optional<Money> HumanCallCenterController::amountOf(const CallCenterChoice& choice, const TransferCatalogUnit& unit,
                                                         const std::string& quantity) const {
    // Prices the line from the batch's box price, the unit's factor and the medicine's units. No
    // box price means no amount, but the line can still be added.
    const std::optional<Money>& boxPrice = choice.row.boxPrice();
    if (!boxPrice) return std::nullopt;
    try {
        return linePrice(*boxPrice, unit.factor(), pricingUnits_, Quantity(quantity));
    } catch (const ToveraFailure&) {
        return std::nullopt;  // no one box, or a price beyond money's bounds: Main could not sell it either
    }
}

std::optional<Money> HumanCallCenterController::total() const {
    // One line without an amount leaves the whole total empty, since a sum without it would look
    // complete and be too low. Lines of 1,200 and 300 units with a fee of 50 give 1,550. A
    // delivery whose fee is not settled is summed without one.
    BigInteger units = 0;
    for (const CallCenterCartLine& line : lines_) {
        if (!line.amount) return std::nullopt;
        units += line.amount->units();
    }
    if (const std::optional<DeliveryFee> fee = deliveryFee()) units += fee->units();
    return Money::fromUnits(std::move(units));
}

void HumanCallCenterController::removeLine(std::size_t index) {
    if (index >= lines_.size()) throw StateError("No such line");
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    keepWarnings();
    notify();
}

void HumanCallCenterController::chooseOrderType(const std::string& type) {
    orderType_ = pickUpOrDelivery(Json(type));
    notify();
}

void HumanCallCenterController::chooseDeliveryFee(const std::string& feeId) {
    deliveryFeeId_ = feeId;
    notify();
}

void HumanCallCenterController::chooseInsurance(const std::optional<std::string>& companyId) {
    insuranceCompanyId_ = companyId;
    // Leaving insurance wipes its details. Changing from one company to another keeps what was
    // typed.
    if (!companyId) copay_ = card_ = member_ = approval_ = std::string();
    notify();
}

void HumanCallCenterController::setInsuranceDetails(const InsuranceDetails& details) {
    // A detail that is not given stays as it is; one given as an empty text is cleared.
    if (details.copay) copay_ = *details.copay;
    if (details.card) card_ = *details.card;
    if (details.member) member_ = *details.member;
    if (details.approval) approval_ = *details.approval;
    notify();
}

// ---- Sending ----

Json HumanCallCenterController::intentJson() const {
    // Call only when canSend() holds, as the optionals below are read untested. The order, the
    // request and the lines get new ids here, so building twice makes two different orders.
    // Repeating a sent one goes through the journal's resend instead.
    Json intent = Json::object();
    intent["request_id"] = HumanPaymentIntents::newId();
    intent["inventory_refresh_id"] = stockCheck_->id();
    intent["order_id"] = HumanPaymentIntents::newId();
    intent["customer_id"] = *customerId_;
    intent["order_type"] = *orderType_;
    if (orderType_ == "DELIVERY") {
        // A fee can come without an id, and then the field is left out.
        if (const std::optional<std::string> id = deliveryFee()->id()) intent["delivery_fee_id"] = *id;
    }
    if (const CreditCompany* company = insuranceCompany()) {
        const std::string approval = trimmed(approval_);
        intent["insurance"] = {{"company_id", company->id},
                               {"copay_percent", percentLabel(trimmed(copay_))},
                               {"card_number", trimmed(card_)},
                               {"member_name", trimmed(member_)},
                               {"approval_number", approval.empty() ? Json() : Json(approval)}};
    }
    Json lines = Json::array();
    for (const CallCenterCartLine& line : lines_) {
        lines.push_back({{"id", HumanPaymentIntents::newId()},
                         {"branch_batch_stock_id", line.stockId},
                         {"packaging_unit_id", line.unitId},
                         {"sale_quantity", line.quantity}});
    }
    intent["lines"] = std::move(lines);
    return intent;
}

HumanCallCenterJournal::Sender HumanCallCenterController::senderFor(std::string branchId) const {
    // Captures copies of the port and branch and not the controller, so it still works if the
    // journal calls it after the controller is gone. The branch is copied again on a call, which
    // lets the same sender be used more than once.
    return [port = port_, branchId = std::move(branchId)](CallCenterOrderIntent sent) mutable {
        return port.sendOrder(branchId, std::move(sent));
    };
}

QCoro::Task<void> HumanCallCenterController::send() {
    // Checked again here, so a press that comes after the state has changed does nothing.
    if (!canSend()) co_return;
    QCoro::Task<void> running = run([this]() { return doSend(); }, Problem::owned, CallCenterStep::send);
    co_await std::move(running);
}

QCoro::Task<void> HumanCallCenterController::doSend() {
    QPointer<HumanCallCenterController> self(this);
    // The intent, name, labels and branch are all taken before the await, so the request matches
    // the cart as it was at the press.
    CallCenterOrderIntent intent(intentJson());
    std::string customerName;
    for (const CallCenterCustomer& customer : customers_) {
        if (customer.id == customerId_) customerName = customer.name;
    }
    std::vector<CallCenterLineLabel> labels;
    for (const CallCenterCartLine& line : lines_) labels.push_back(line.label);
    const std::string branchId = *branchId_;
    // Until the journal's row says otherwise the order may have gone: the cart waits for that row.
    sendInDoubt_ = intent.requestId();
    QCoro::Task<SentCallCenterRequest> sending =
        journal_.send(port_.login(), branchId, customerName, std::move(intent), std::move(labels), senderFor(branchId),
                      utcIsoText(setup_.clock->now()));
    // If this throws, the mark stays, and run() settles it through followSendInDoubt() once it has
    // read the journal.
    co_await std::move(sending);
    if (!self) co_return;
    sendInDoubt_.reset();
    clearCart();
}

void HumanCallCenterController::clearCart() {
    // Branch, stock check and customer stay, so another order can be started for the same caller.
    lines_.clear();
    orderType_.reset();
    deliveryFeeId_.reset();
    insuranceCompanyId_.reset();
    copay_ = card_ = member_ = approval_ = std::string();
    keepWarnings();
}

void HumanCallCenterController::followSendInDoubt() {
    // Decides from the journal's row what becomes of the cart after a send that did not return
    // normally. It runs after every step that reads the journal, so a later check or resend can
    // settle the doubt as well.
    if (!sendInDoubt_) return;
    const auto row = std::find_if(requests_.begin(), requests_.end(),
                                  [this](const SentCallCenterRequest& kept) { return kept.id() == *sendInDoubt_; });
    // No row: the journal stopped the send before anything went out.
    const std::string state = row == requests_.end() ? std::string() : row->state();
    // The outcome is still open, so the mark stays and canSend() stays false.
    if (state == "UNKNOWN" || state == "SENDING") return;
    sendInDoubt_.reset();
    // Refused, the order never went and the cart may go again; otherwise the service holds it.
    if (!state.empty() && state != "REFUSED") clearCart();
}

QCoro::Task<void> HumanCallCenterController::sendAgain(std::string requestId) {
    return run([this, requestId]() -> QCoro::Task<void> {
        const auto found = std::find_if(requests_.begin(), requests_.end(),
                                        [&requestId](const SentCallCenterRequest& row) { return row.id() == requestId; });
        if (found == requests_.end()) throw StateError("No sent request to send again");
        // The request goes to the branch it was first made for, which need not be the branch
        // chosen now.
        QCoro::Task<SentCallCenterRequest> sending = journal_.resend(port_.login(), requestId, senderFor(found->branchId()));
        co_await std::move(sending);
    }, Problem::owned, CallCenterStep::request, requestId);
}

QCoro::Task<void> HumanCallCenterController::checkRequest(std::string requestId) {
    return check(std::move(requestId), Problem::owned);
}

QCoro::Task<void> HumanCallCenterController::recheckRequest(std::string requestId) {
    // Keeps the problem on show, so a recheck nobody pressed for cannot wipe or replace what the
    // user is reading.
    return check(std::move(requestId), Problem::kept);
}

QCoro::Task<void> HumanCallCenterController::check(std::string requestId, Problem problem) {
    return run(
        [this, requestId]() -> QCoro::Task<void> {
            // Holds a copy of the port for the same reason as senderFor().
            HumanCallCenterJournal::Reader reader = [port = port_](std::string branchId, std::string id) mutable {
                return port.order(std::move(branchId), std::move(id));
            };
            QCoro::Task<SentCallCenterRequest> checking = journal_.check(port_.login(), requestId, std::move(reader));
            co_await std::move(checking);
        },
        problem, CallCenterStep::request, requestId);
}

void HumanCallCenterController::dispose() { disposed_ = true; }

// For an owner that is done with the controller. With no step running it is deleted through the
// event loop; otherwise run() does so when the step ends, which lets a send under way finish its
// journal work first.
void HumanCallCenterController::release() {
    dispose();
    released_ = true;
    if (!busy_) deleteLater();
}

// ---- Interaction warnings ----

std::vector<std::string> HumanCallCenterController::orderProducts() const {
    // Gives the cart's products once, in the order they first appear, with ids in lower case.
    // Lines of "A1", "b2" and "a1" give "a1" and "b2". Lines without a product are passed over.
    std::vector<std::string> products;
    for (const CallCenterCartLine& line : lines_) {
        if (!line.product) continue;
        const std::string id = lowerAscii(line.product->id());
        if (std::find(products.begin(), products.end(), id) == products.end()) products.push_back(id);
    }
    return products;
}

void HumanCallCenterController::keepWarnings() {
    // To be called after any change of lines_. Warnings about a product that has left go at once,
    // while the check of the new set follows later.
    const std::vector<std::string> products = orderProducts();
    const auto inOrder = [&products](const std::string& id) {
        return std::find(products.begin(), products.end(), lowerAscii(id)) != products.end();
    };
    std::erase_if(warnings_, [&inOrder](const InteractionWarning& warning) {
        return !std::all_of(warning.products().begin(), warning.products().end(), inOrder);
    });
    // A warning needs at least two products, and more than 50 are not asked about.
    if (branchId_ && warningsOn_ != false && products.size() >= 2 && products.size() <= 50) {
        // Branch "b1" with "p1" and "p2" gives "b1|p1,p2". An unchanged key means the question is
        // already asked or answered, so a second line of the same product does not repeat it.
        std::string key = *branchId_ + "|";
        for (std::size_t index = 0; index < products.size(); ++index) key += (index ? "," : "") + products[index];
        if (key == warningsKey_) return;
        warningsKey_ = key;
        // Raising the generation outdates a check still under way. The new one runs on without
        // being awaited.
        QCoro::Task<void> checking = interactionCheck(++warningsGeneration_, *branchId_, products);
        return;
    }
    // Nothing to check now: a check still running finds another generation and stores nothing.
    ++warningsGeneration_;
    warningsKey_.reset();
    warnings_.clear();
}

QCoro::Task<void> HumanCallCenterController::interactionCheck(int generation, std::string branchId,
                                                              std::vector<std::string> products) {
    QPointer<HumanCallCenterController> self(this);
    // Asked again after an await, since a newer check may have begun or the page may have closed
    // meanwhile.
    const auto current = [&self, generation] {
        return self && self->warningsGeneration_ == generation && !self->disposed_;
    };
    // Lets quick changes of the cart settle: of several checks started within the delay, the
    // earlier ones stop after it and the last one asks.
    QCoro::Task<void> waiting = wait(kWarningsDelay);
    co_await std::move(waiting);
    if (!current()) co_return;
    if (!setup_.isCurrent()) {
        // Forgotten so that the same products count as a new question next time.
        warningsKey_.reset();
        co_return;
    }
    std::exception_ptr failure;
    try {
        // The feature may have been turned off during the wait. Throwing here takes the same path
        // as the service's own refusal.
        if (warningsOn_ == false) throw InteractionWarningsOff();
        QCoro::Task<InteractionCheckAnswer> asking = port_.interactionCheck(branchId, products);
        const InteractionCheckAnswer answer = co_await std::move(asking);
        if (!current()) co_return;
        // Gathered apart and shown together, so a check outdated halfway leaves the shown warnings
        // untouched.
        std::vector<InteractionWarning> named;
        for (const InteractionWarning& warning : answer.warnings()) {
            QCoro::Task<InteractionWarning> naming = nameIngredients(warning, products);
            InteractionWarning done = co_await std::move(naming);
            if (!current()) co_return;
            named.push_back(done.inOrderOf(products));
        }
        warnings_ = std::move(named);
        notify();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const InteractionWarningsOff&) {
        // Noted even by an outdated check, as it is true of the service and not of one cart.
        warningsOn_ = false;
    } catch (const std::exception& error) {
        logFailure(kTag, error);
    }
    // An outdated check must not wipe the key or the warnings of the newer one.
    if (!current()) co_return;
    warningsKey_.reset();
    warnings_.clear();
    notify();
}

std::shared_ptr<HumanCallCenterController::Lookup> HumanCallCenterController::storedLookup(const std::string& id) const {
    const auto found = ingredientLookups_.find(id);
    return found == ingredientLookups_.end() ? nullptr : found->second;
}

std::shared_ptr<HumanCallCenterController::Lookup> HumanCallCenterController::lookupOf(const std::string& productId) {
    // Gives all warnings about a product the same lookup, so its details are asked for once. It
    // throws when the product has left the cart, which nameIngredients() catches.
    const std::string id = lowerAscii(productId);
    if (std::shared_ptr<Lookup> stored = storedLookup(id)) return stored;
    const auto line = std::find_if(lines_.begin(), lines_.end(), [&id](const CallCenterCartLine& kept) {
        return kept.product && lowerAscii(kept.product->id()) == id;
    });
    if (line == lines_.end()) throw StateError("The warning names a product outside the order");
    auto promise = std::make_shared<QPromise<std::vector<WarningName>>>();
    promise->start();
    auto lookup = std::make_shared<Lookup>(Lookup{promise->future()});
    // Stored before the question starts: the task may finish at once, and its end compares this
    // entry with its own lookup.
    ingredientLookups_[id] = lookup;
    QPointer<HumanCallCenterController> self(this);
    QCoro::Task<ProductMedical> asking = port_.productDetails(*line->product);
    // The lambda captures nothing and takes what it needs as parameters. Parameters are kept in
    // the coroutine's frame, while captures would vanish with the lambda at the end of this
    // statement.
    [](QCoro::Task<ProductMedical> asking, std::shared_ptr<QPromise<std::vector<WarningName>>> promise,
       QPointer<HumanCallCenterController> self, std::shared_ptr<Lookup> lookup, std::string id) -> QCoro::Task<void> {
        try {
            const ProductMedical card = co_await std::move(asking);
            std::vector<WarningName> names;
            for (const ProductMedicalIngredient& ingredient : card.ingredients()) {
                names.emplace_back(ingredient.nameEn(), ingredient.nameAr());
            }
            // Marked ready before the result is published, and only if the entry was not replaced
            // or erased meanwhile.
            if (self && self->storedLookup(id) == lookup) self->ingredientsReady_.insert(id);
            promise->addResult(std::move(names));
        } catch (...) {
            // A failed lookup is forgotten, so the next warning that names this product asks
            // again.
            if (self && self->storedLookup(id) == lookup) self->ingredientLookups_.erase(id);
            promise->setException(std::current_exception());
        }
        promise->finish();
    }(std::move(asking), promise, self, lookup, id);
    return lookup;
}

QCoro::Task<InteractionWarning> HumanCallCenterController::nameIngredients(InteractionWarning warning,
                                                                           std::vector<std::string> products) {
    // These kinds, and a warning without ingredients, are returned as they came. The rest are
    // worked out below to show which product holds which ingredient.
    if (warning.kind() == "SAME_INGREDIENT" || warning.kind() == "SAME_CLASS" || warning.ingredients().empty()) {
        co_return warning;
    }
    QPointer<HumanCallCenterController> self(this);
    try {
        std::vector<std::shared_ptr<Lookup>> lookups;
        for (const std::string& product : warning.products()) lookups.push_back(lookupOf(product));
        // Both answers, or the time-out, whichever comes first.
        auto gate = std::make_shared<QPromise<bool>>();
        gate->start();
        QFuture<bool> opened = gate->future();
        auto left = std::make_shared<int>(static_cast<int>(lookups.size()));
        // The first call decides. A time-out after the answers, or answers after the time-out,
        // finds the gate finished and does nothing.
        const auto open = [gate](bool answered) {
            if (gate->future().isFinished()) return;
            gate->addResult(answered);
            gate->finish();
        };
        const std::unique_ptr<ScheduledTimer> limit = setup_.scheduler->once(kIngredientsTimeout, [open] { open(false); });
        for (const std::shared_ptr<Lookup>& lookup : lookups) {
            lookup->names.then(this, [left, open](const std::vector<WarningName>&) {
                // With two lookups the count goes from 2 to 1 to 0, and the gate opens at 0.
                if (--*left == 0) open(true);
            }).onFailed(this, [open] { open(true); });
        }
        const bool answered = co_await opened;
        if (!self) co_return warning;
        if (!answered) {
            // After a time-out, lookups not yet ready are dropped so that a later check asks
            // afresh, and finished ones are kept. The warning itself is still shown, without its
            // ingredients sorted by product.
            for (const std::string& product : warning.products()) {
                const std::string id = lowerAscii(product);
                if (!ingredientsReady_.count(id)) ingredientLookups_.erase(id);
            }
            co_return warning;
        }
        // One side per product, in the order of warning.products(). If the warning names X and Y,
        // the first product holds X and the second Y, the sides are [X] and [Y]. An ingredient
        // matches when both its English and Arabic names are equal.
        WarningSides sides;
        for (const std::shared_ptr<Lookup>& lookup : lookups) {
            const std::vector<WarningName> names = lookup->names.result();
            std::vector<WarningName> side;
            for (const WarningName& ingredient : warning.ingredients()) {
                const bool held = std::any_of(names.begin(), names.end(), [&ingredient](const WarningName& name) {
                    return name.nameEn() == ingredient.nameEn() && name.nameAr() == ingredient.nameAr();
                });
                if (held) side.push_back(ingredient);
            }
            sides.push_back(std::move(side));
        }
        co_return warning.withProductIngredients(std::move(sides));
    } catch (const std::exception& error) {
        logFailure(kTag, error);
    }
    // A failure while naming costs the detail and not the warning.
    co_return warning;
}

}  // namespace tovera
