/*
 * Carries a paired terminal's request from admission, through a counter backend made for that
 * terminal, to a JSON or text answer. Requests that act for a terminal go through business(),
 * which admits it, runs the work and words what the work throws. prepare, execute and cancel also
 * wait for a turn in serial(), so their steps on a prepared action's record do not interleave.
 * That record ties them together: prepare writes it, execute and cancel need the action in it, and
 * cancel sets the flag that execute checks.
 */
#include "main_runtime/lan/main_lan_counter_service.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "main_runtime/counter/counter_refusals.h"
#include "main_runtime/credit/credit_payment_refused.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/lan/lan_counter_bodies.h"
#include "main_runtime/lan/lan_problem.h"
#include "protocol/identity/lan_pairing_proof.h"
#include "main_runtime/sales/catalogue_authority.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/main_sync_controls.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "protocol/counter/counter_view.h"
#include "protocol/medical/alternatives_answer.h"
#include "protocol/medical/product_medical.h"
#include "protocol/sales/counter_wire.h"
#include "protocol/sales/payment_line.h"

namespace tovera {
namespace {

constexpr std::string_view kLogTag = "main_lan_counter_service";

// Codes a terminal receives as they are; a refused credit payment with another code reaches it as
// plain REFUSED. The array size must equal the number of codes: a larger one compiles and leaves
// empty entries that would match an empty code.
constexpr std::array<std::string_view, 9> kPaymentRefusalCodes{
    "NO_CUSTOMER_ACCOUNT",      "OVER_CREDIT_LIMIT",       "INSURANCE_DETAILS_REQUIRED",
    "APPROVAL_NUMBER_REQUIRED", "INSURANCE_PRICE_NOT_SET", "INSURANCE_PRICE_COMPANY",
    "LAST_BATCH_PRICE_UNKNOWN", "INSURANCE_AMOUNTS_MISMATCH", "INSURANCE_PRICE_WITHOUT_INSURANCE"};

bool among(std::string_view text, auto const& texts) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The work's failure as the LAN protocol says it; what has no row is rethrown.
[[noreturn]] void rethrowWorded(const std::exception_ptr& failure) {
    // Handlers are tried from top to bottom, so a type derived from StateError or FormatException
    // has to stand above them or its own code is lost.
    try {
        std::rethrow_exception(failure);
    } catch (const BranchBusinessBlocked&) {
        throw LanProblem(423, "BRANCH_BLOCKED", "Branch business is held");
    } catch (const RequestIntentConflict&) {
        throw LanProblem(409, "REQUEST_CONFLICT", "Request id reused");
    } catch (const InsufficientFefoStock&) {
        throw LanProblem(409, "INSUFFICIENT_STOCK", "Not enough stock for this order");
    } catch (const LanProblem&) {
        throw;
    } catch (const CreditPaymentRefused& refused) {
        if (among(refused.code(), kPaymentRefusalCodes)) throw LanProblem(409, refused.code(), "Main refused this payment");
        throw LanProblem(409, "REFUSED", "Main refused this action");
    } catch (const DayCountRequired&) {
        throw LanProblem(423, "DAY_PENDING", "The business day is not open");
    } catch (const DaySettlementPending&) {
        throw LanProblem(423, "DAY_PENDING", "The business day is not open");
    } catch (const SellFirstRefused& refused) {
        throw LanProblem(409, "SELL_FIRST", refused.message());
    } catch (const PaymentNotHere& refused) {
        if (refused.paymentTerminalOn()) {
            throw LanProblem(403, "PAYMENT_AT_PAYMENT_TERMINAL", "Payment is taken at the Payment terminal of this branch");
        }
        throw LanProblem(403, "PAYMENT_TERMINAL_OFF", "The Payment terminal setting of this branch is off");
    } catch (const FrontendRoleRefused&) {
        throw LanProblem(403, "ROLE_REFUSED", "This terminal's role cannot do that");
    } catch (const StateError&) {
        throw LanProblem(409, "REFUSED", "Main refused this action");
    } catch (const FormatException&) {
        throw LanProblem(400, "INVALID_REQUEST", "Invalid request");
    }
}

// The terminal id is part of the key, so equal action ids from two terminals give separate
// records: action a7 is kept as t1/a7 for terminal t1 and as t2/a7 for t2.
std::string recordKey(const std::string& terminalId, const std::string& actionId) {
    return terminalId + "/" + actionId;
}

// A cloud refusal of a customer change or read.
[[noreturn]] void rethrowCustomerCall(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& failed) {
        const ProblemDetails& problem = failed.problem();
        if (problem.status() == 0) {
            throw LanProblem(503, "MAIN_OFFLINE", "Main cannot reach Tovera to change the customer");
        }
        // A 400 keeps its status and other refusals become 409, so a cloud 404 reaches the
        // terminal as 409 CUSTOMER_REFUSED with the cloud's own detail text. Status 0 was taken
        // out above, as a call that got no answer.
        throw LanProblem(problem.status() == 400 ? 400 : 409, "CUSTOMER_REFUSED", problem.detail());
    }
}

}  // namespace

// services_ is declared before choiceVersions_ and so is set first; newId is read from the member
// because the parameter has been moved from by then. Reordering the two members would read an id
// maker that is not yet built.
MainLanCounterService::MainLanCounterService(Services services)
    : services_(std::move(services)), choiceVersions_(services_.newId) {}

QCoro::Task<void> MainLanCounterService::warm() {
    if (!services_.makeChoices) co_return;
    // Nobody may await it: the service stays while the choices are made.
    const std::shared_ptr<MainLanCounterService> self = shared_from_this();
    try {
        QCoro::Task<CounterChoices> making = services_.makeChoices();
        CounterChoices made = co_await std::move(making);
        QCoro::Task<void> writing = choiceVersions_.writeAhead(std::move(made));
        co_await std::move(writing);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
}

Json MainLanCounterService::status() const {
    Json answer = Json::object();
    answer["protocol"] = kProtocol;
    answer["ready"] = services_.ready();
    answer["pairing_proof"] = kLanPairingProofVersion;
    return answer;
}

// Answer must be default constructible, since it is declared before the work runs. The work is
// taken by value and stays in this coroutine's frame: a lambda coroutine reads its captures
// through the closure, so the closure has to outlive the suspended work.
template <typename Answer>
QCoro::Task<Answer> MainLanCounterService::business(LanChild child, std::function<QCoro::Task<Answer>()> work) {
    // The work lambdas capture a plain this, so the shared pointer held here keeps the service
    // alive until they finish. The service must be owned by a shared_ptr; otherwise
    // shared_from_this throws std::bad_weak_ptr.
    const std::shared_ptr<MainLanCounterService> self = shared_from_this();
    try {
        // Admission comes before the work and before any wait in the queue, so a terminal that is
        // refused runs nothing and takes no turn.
        QCoro::Task<void> admitting = services_.admit(child);
        co_await std::move(admitting);
    } catch (...) {
        // A failure of any kind here, not just a refusal, becomes the same 401, so the log is
        // where the cause can be found.
        logFailure(kLogTag, std::current_exception());
        throw LanProblem(401, kNotAdmitted,
                         "This terminal is not an active Secondary or Payment terminal of this Main");
    }
    std::exception_ptr failure;
    Answer answer;
    try {
        QCoro::Task<Answer> working = work();
        Answer done = co_await std::move(working);
        answer = std::move(done);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) rethrowWorded(failure);
    co_return answer;
}

QCoro::Task<Json> MainLanCounterService::serial(Work work) {
    QCoro::Task<OwnerQueue::Turn> next = queue_.next();
    // The turn must stay in a named local: it lives until this coroutine ends, by answer or by
    // exception, while an unnamed one would be destroyed before the work starts.
    const OwnerQueue::Turn turn = co_await std::move(next);
    QCoro::Task<Json> working = work();
    Json answer = co_await std::move(working);
    co_return answer;
}

// Takes no turn in the queue, so a till can refresh its view while another terminal's action is
// running.
QCoro::Task<std::string> MainLanCounterService::view(LanChild child, std::optional<std::string> orderId,
                                                     std::optional<std::string> heldChoices) {
    return business<std::string>(child, [this, child, orderId, heldChoices]() -> QCoro::Task<std::string> {
        const std::unique_ptr<CounterBackend> backend = services_.backendFor(child);
        QCoro::Task<CounterView> reading = backend->read(orderId);
        CounterView view = co_await std::move(reading);
        QCoro::Task<std::string> answering = choiceVersions_.answer(std::move(view), heldChoices, child.terminalId);
        std::string answer = co_await std::move(answering);
        co_return answer;
    });
}

QCoro::Task<Json> MainLanCounterService::catalogue(LanChild child, std::string text) {
    return business<Json>(child, [this, child, text]() -> QCoro::Task<Json> {
        const std::unique_ptr<CounterBackend> backend = services_.backendFor(child);
        QCoro::Task<std::vector<CatalogueHit>> searching = backend->searchCatalogue(text);
        const std::vector<CatalogueHit> hits = co_await std::move(searching);
        co_return catalogueHitsToJson(hits);
    });
}

QCoro::Task<Json> MainLanCounterService::alternatives(LanChild child, std::string productId) {
    return business<Json>(child, [this, child, productId]() -> QCoro::Task<Json> {
        const std::unique_ptr<CounterBackend> backend = services_.backendFor(child);
        try {
            QCoro::Task<AlternativesAnswer> asking = backend->alternatives(productId);
            const AlternativesAnswer answer = co_await std::move(asking);
            co_return answer.toJson();
        } catch (const UnknownAlternativesProduct&) {
            throw LanProblem(404, "UNKNOWN_PRODUCT", "This product is not in the catalogue on Main");
        } catch (const AlternativesOff&) {
            throw LanProblem(403, "ALTERNATIVES_OFF", "Suggesting alternatives is off for this pharmacy");
        }
    });
}

QCoro::Task<Json> MainLanCounterService::productMedical(LanChild child, std::string productId) {
    return business<Json>(child, [this, child, productId]() -> QCoro::Task<Json> {
        const std::unique_ptr<CounterBackend> backend = services_.backendFor(child);
        try {
            QCoro::Task<ProductMedical> asking = backend->productMedical(productId);
            const ProductMedical card = co_await std::move(asking);
            co_return card.toJson();
        } catch (const UnknownMedicalProduct&) {
            throw LanProblem(404, "UNKNOWN_PRODUCT", "This product is not in the catalogue on Main");
        }
    });
}

QCoro::Task<Json> MainLanCounterService::readCustomer(LanChild child, std::string customerId) {
    return business<Json>(child, [this, child, customerId]() -> QCoro::Task<Json> {
        requireUuidId(customerId);
        const std::unique_ptr<CounterBackend> backend = services_.backendFor(child);
        Json customer;
        std::exception_ptr failure;
        try {
            QCoro::Task<Json> reading = backend->readCustomer(customerId);
            customer = co_await std::move(reading);
        } catch (const ProblemFailure&) {
            failure = std::current_exception();
        }
        if (failure) rethrowCustomerCall(failure);
        Json answer = Json::object();
        // The answer carries these four members and nothing else from the customer. A missing
        // member, or a customer that is not an object, gives null: a customer with just the id c1
        // and a note becomes id c1 and three nulls, without the note.
        for (const char* key : {"id", "name", "phone_normalized", "id_number"}) {
            const auto found = customer.is_object() ? customer.find(key) : customer.end();
            answer[key] = customer.is_object() && found != customer.end() ? *found : Json(nullptr);
        }
        co_return answer;
    });
}

QCoro::Task<Json> MainLanCounterService::changeCustomer(LanChild child, std::string customerId, Json body) {
    return business<Json>(child, [this, child, customerId, body]() -> QCoro::Task<Json> {
        const LanCustomerChange change = lanCustomerChange(body);
        requireUuidId(customerId);
        const std::unique_ptr<CounterBackend> backend = services_.backendFor(child);
        std::exception_ptr failure;
        try {
            QCoro::Task<Json> changing = backend->changeCustomer(customerId, change.idNumber, change.phone);
            co_await std::move(changing);
        } catch (const ProblemFailure&) {
            failure = std::current_exception();
        }
        if (failure) rethrowCustomerCall(failure);
        co_return Json{{"id", customerId}};
    });
}

QCoro::Task<Json> MainLanCounterService::addCustomer(LanChild child, Json body) {
    return business<Json>(child, [this, child, body]() -> QCoro::Task<Json> {
        const LanNewCustomer adding = lanNewCustomer(body);
        const std::unique_ptr<CounterBackend> backend = services_.backendFor(child);
        std::string id;
        // Holds three outcomes: empty when the customer was added, 0 when the cloud was not
        // reached, another status when it refused. An empty optional does not equal 0, so the
        // first check below is false after success, and the second tests presence, not value.
        // Swapping the two would report an unreachable cloud as a refusal.
        std::optional<int> refusedStatus;
        try {
            QCoro::Task<std::string> sending = adding.idNumber
                                                   ? backend->addCustomerWithIdNumber(adding.customer, *adding.idNumber)
                                                   : backend->addCustomer(adding.customer);
            id = co_await std::move(sending);
        } catch (const ProblemFailure& failed) {
            refusedStatus = failed.problem().status();
        }
        if (refusedStatus == 0) throw LanProblem(503, "MAIN_OFFLINE", "Main cannot reach Tovera to add the customer");
        if (refusedStatus) throw LanProblem(409, "CUSTOMER_REFUSED", "Tovera did not add the customer");
        co_return Json{{"id", id}};
    });
}

QCoro::Task<Json> MainLanCounterService::prepare(LanChild child, Json body) {
    // The request document is moved all the way to its one reading: it may be large.
    return business<Json>(child, [this, child, body = std::move(body)]() mutable -> QCoro::Task<Json> {
        // The body is moved out of both lambdas, so this work can run just once; a second call
        // would read a moved-from document.
        return serial([this, child, body = std::move(body)]() mutable { return prepareNow(child, std::move(body)); });
    });
}

// A repeat with the same action id and body leads to the same action. Without a record, the hash
// and order id are stored and the action is prepared. A record without an action means an earlier
// try stopped midway, so it is prepared again. A record with an action is answered without asking
// the backend. A different body under the same id is a 409.
QCoro::Task<Json> MainLanCounterService::prepareNow(LanChild child, Json body) {
    LanActionRequest request = lanActionRequest(body);
    const std::string actionId = request.preparation.actionId;
    const std::string requestHash = request.requestHash;

    QCoro::Task<std::optional<Json>> reading = retained(child.terminalId, actionId);
    std::optional<Json> record = co_await std::move(reading);
    if (record) {
        if (!memberIs(*record, "request_hash", requestHash)) {
            throw LanProblem(409, "REQUEST_CONFLICT", "Action id was used for a different request");
        }
        const auto stored = record->find("action");
        // The cancelled flag is not consulted here: a repeated prepare of a cancelled action still
        // gets its action back, and execute is what refuses it.
        if (stored != record->end() && !stored->is_null()) co_return Json{{"action", *stored}};
    } else {
        std::optional<std::string> orderId = request.orderId;
        // An OPEN without an order id gets one now, so that it is stored before the backend is
        // asked. If the backend then fails, the record keeps, say, order o1 with a null action,
        // and the repeat prepares o1 again instead of a second order.
        if (!orderId && request.preparation.kind == "OPEN") orderId = services_.newId();
        record = Json{{"request_hash", requestHash},
                      {"terminal_id", child.terminalId},
                      {"order_id", textOrNull(orderId)},
                      {"action", nullptr},
                      {"cancelled", false}};
        QCoro::Task<void> writing = store(child.terminalId, actionId, *record);
        co_await std::move(writing);
    }

    CounterPreparation preparation = std::move(request.preparation);
    // Taken from the record, not from the request, so that a first try and its repeat use the same
    // order id.
    preparation.orderId = textOrNone(*record, "order_id");
    const std::unique_ptr<CounterBackend> backend = services_.backendFor(child);
    QCoro::Task<CounterAction> preparing = backend->prepare(std::move(preparation));
    const CounterAction action = co_await std::move(preparing);
    (*record)["action"] = action.toJson();
    // Stores the whole record again, now with its action, before the answer goes out, so a
    // terminal that loses the answer can still find the action. If this write fails, the stored
    // action stays null and a repeat prepares again.
    QCoro::Task<void> writing = store(child.terminalId, actionId, *record);
    co_await std::move(writing);
    co_return Json{{"action", action.toJson()}};
}

// Takes no turn, so it can be answered while an execute is running; committed tells how things
// stood when the backend was asked. That value comes from the backend, while cancelled comes from
// the stored record.
QCoro::Task<Json> MainLanCounterService::action(LanChild child, std::string actionId) {
    return business<Json>(child, [this, child, actionId]() -> QCoro::Task<Json> {
        QCoro::Task<std::pair<CounterAction, Json>> loading = known(child.terminalId, actionId);
        const auto [action, record] = co_await std::move(loading);
        const std::unique_ptr<CounterBackend> backend = services_.backendFor(child);
        QCoro::Task<bool> asking = backend->committed(action);
        const bool committed = co_await std::move(asking);
        co_return Json{{"action", action.toJson()},
                       {"committed", committed},
                       {"cancelled", memberIsTrue(record, "cancelled")}};
    });
}

QCoro::Task<Json> MainLanCounterService::execute(LanChild child, std::string actionId) {
    return business<Json>(child, [this, child, actionId]() -> QCoro::Task<Json> {
        // The cancelled check and the run share one turn, so a cancel cannot slip in between them.
        // A run leaves the record unchanged, so a repeated execute goes to the backend again, and
        // whether the action took effect is learnt through committed().
        return serial([this, child, actionId]() -> QCoro::Task<Json> {
            QCoro::Task<std::pair<CounterAction, Json>> loading = known(child.terminalId, actionId);
            const auto [action, record] = co_await std::move(loading);
            if (memberIsTrue(record, "cancelled")) {
                throw LanProblem(409, "ACTION_CANCELLED", "This action was cancelled before it ran");
            }
            const std::unique_ptr<CounterBackend> backend = services_.backendFor(child);
            QCoro::Task<CounterResult> running = backend->execute(action);
            const CounterResult result = co_await std::move(running);
            co_return Json{{"order_id", result.orderId}, {"result", parseJsonText(result.result)}};
        });
    });
}

QCoro::Task<Json> MainLanCounterService::cancel(LanChild child, std::string actionId) {
    return business<Json>(child, [this, child, actionId]() -> QCoro::Task<Json> {
        return serial([this, child, actionId]() -> QCoro::Task<Json> {
            QCoro::Task<std::pair<CounterAction, Json>> loading = known(child.terminalId, actionId);
            auto [action, record] = co_await std::move(loading);
            const std::unique_ptr<CounterBackend> backend = services_.backendFor(child);
            // Asked before the flag is written and in the same turn. If execute came first and
            // committed, the record stays as it is and the answer says committed; if cancel comes
            // first, the flag makes a later execute fail with ACTION_CANCELLED. An action whose
            // run failed without committing can still be cancelled.
            QCoro::Task<bool> asking = backend->committed(action);
            if (co_await std::move(asking)) co_return Json{{"committed", true}, {"cancelled", false}};
            record["cancelled"] = true;
            QCoro::Task<void> writing = store(child.terminalId, actionId, record);
            co_await std::move(writing);
            co_return Json{{"committed", false}, {"cancelled", true}};
        });
    });
}

QCoro::Task<std::optional<Json>> MainLanCounterService::retained(std::string terminalId, std::string actionId) {
    QCoro::Task<std::optional<std::string>> reading =
        LocalDocuments::read(services_.storage, kPreparedAction, recordKey(terminalId, actionId));
    const std::optional<std::string> text = co_await std::move(reading);
    if (!text) co_return std::nullopt;
    Json record = parseJsonText(*text);
    // Throws instead of returning nullopt, because prepareNow takes nullopt as a first request and
    // would start a new record under the same key.
    if (!record.is_object()) throw FormatException("Prepared action record is not an object");
    co_return record;
}

QCoro::Task<void> MainLanCounterService::store(std::string terminalId, std::string actionId, Json record) {
    auto job = [key = recordKey(terminalId, actionId), text = WireJson::javascript(record)](StorageTransaction& transaction) {
        LocalDocuments(transaction.connection()).put(kPreparedAction, key, text);
    };
    QCoro::Task<void> writing = services_.storage.serialized(std::move(job));
    co_await std::move(writing);
}

QCoro::Task<std::pair<CounterAction, Json>> MainLanCounterService::known(std::string terminalId,
                                                                         std::string actionId) {
    QCoro::Task<std::optional<Json>> reading = retained(terminalId, actionId);
    std::optional<Json> record = co_await std::move(reading);
    // A null action means that prepare began but stored no action, so there is nothing to run or
    // cancel. contains() is asked first because at() throws the JSON library's own exception for a
    // missing member.
    if (!record || !record->contains("action") || record->at("action").is_null()) {
        throw LanProblem(404, "UNKNOWN_ACTION", "No prepared action");
    }
    CounterAction action(record->at("action"));
    co_return std::pair<CounterAction, Json>{std::move(action), std::move(*record)};
}

}  // namespace tovera
