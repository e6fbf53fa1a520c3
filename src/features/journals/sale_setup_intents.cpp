/*
 * Records setup creations such as customers, suppliers, packaging and products, each with a
 * history of outcomes whose last element is the entry's state. `createPackaging` and
 * `createLocalProduct` wrap their typed senders into one that yields raw text and pass it to
 * `create`, which saves PREPARED and then UNKNOWN before sending, and CONFIRMED once the answer
 * matches the request. An entry left UNKNOWN is not sent again; it is closed through `settle`,
 * from what the caller observed on the service. Calls that touch the journal hold a queue turn
 * from before the load until they end.
 */
#include "features/journals/sale_setup_intents.h"

#include <algorithm>

#include "features/journals/journal_scope.h"
#include "protocol/catalogue/customer_supplier_creation.h"
#include "protocol/catalogue/packaging_match.h"
#include "protocol/catalogue/tax_rule_setup.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

namespace {

const char* const kNoEntry = "Original setup action required";

Json objectOfText(const std::string& text) {
    // Unparsable text gives a discarded value, which is not an object, so it is refused together
    // with arrays and plain values.
    Json object = parseJsonTextOrDiscarded(text);
    if (!object.is_object()) throw FormatException("Expected direct Full Sync object");
    return object;
}

// The members that make up an entry's identity. `create` hashes them when it saves and the
// StoredSaleSetup constructor hashes them again when it reads, so a change to a name or value here
// would make saved entries fail. The entry id is not part of it.
Json identityOf(const std::string& kind, const Json& productId, const Json& rawRequest) {
    Json identity = Json::object();
    identity["kind"] = kind;
    identity["product_id"] = productId;
    identity["raw_request"] = rawRequest;
    return identity;
}

// Needs a history with at least one outcome; the StoredSaleSetup constructor refuses an empty one.
const Json& lastOutcome(const Json& entry) { return entry.at("outcomes").back(); }

std::string stateOf(const Json& entry) { return stringField(lastOutcome(entry), "state"); }

std::string trimmed(const std::string& text) { return std::string(trimWhiteSpace(text)); }

// The retained request's own text, trimmed, or none.
std::optional<std::string> trimmedRequestText(const Json& request, std::string_view key) {
    const std::optional<std::string> text = textOrNone(request, key);
    if (!text) return std::nullopt;
    return trimmed(*text);
}

// The request's name is trimmed before it is compared, so " Aspirin " matches an answer of
// "Aspirin". The category is compared untrimmed.
bool answersProduct(const Json& answer, const Json& request) {
    if (textOrNone(answer, "local_name") != trimmedRequestText(request, "local_name") ||
        textOrNone(answer, "local_category") != textOrNone(request, "local_category") || !sameStockSettings(answer, request)) {
        return false;
    }
    // These two count only if the request gave them; a code that appears only in the answer is no
    // difference.
    for (const std::string_view key : {"local_code", "local_description"}) {
        const std::optional<std::string> asked = trimmedRequestText(request, key);
        if (asked && textOrNone(answer, key) != asked) return false;
    }
    return true;
}

// A candidate for a product in doubt: also without an own code when none was asked for.
bool mayBeProduct(const Json& answer, const Json& request) {
    // Stricter than `answersProduct`, since the code must agree both ways. If the request has no
    // code and the answer has "A-17", the answer check passes but this one does not.
    return answersProduct(answer, request) &&
           trimmedRequestText(answer, "local_code") == trimmedRequestText(request, "local_code");
}

// Throws unless the answer fits the retained request; returning normally is what lets `create`
// record CONFIRMED. The request is rebuilt from the stored text, so the comparison is with what
// was saved and not with values held by the caller.
void checkAnswer(const StoredSaleSetup& entry, const std::string& answerText, const std::string& pharmacyId) {
    const Json request = entry.request();
    const Json answer = objectOfText(answerText);
    const std::string& kind = entry.kind();
    if (kind == "PACKAGING") {
        // Built for the checks done while decoding; the object is not read afterwards. The
        // dereference needs a product id, which `createPackaging` supplies for this kind.
        LocalPackaging unit(answer, pharmacyId, *entry.productId());
        if (!answersPackaging(answer, request)) throw FormatException("Packaging result differs from original intent");
    } else if (kind == "LOCAL_PRODUCT") {
        LocalProduct product(answer, pharmacyId);
        if (!answersProduct(answer, request)) throw FormatException("Created local product differs from original request");
    } else if (kind == "CUSTOMER") {
        CreatedCustomer(answer, pharmacyId)
            .verifyRequest(CustomerCreateRequest(stringField(request, "name"), stringField(request, "pharmacy_id"),
                                                 nullableString(request, "phone_normalized"),
                                                 {.email = nullableString(request, "email_normalized")}));
    } else if (kind == "SUPPLIER") {
        CreatedSupplier(answer, pharmacyId)
            .verifyRequest(SupplierCreateRequest(stringField(request, "code"), nullableString(request, "display_name"),
                                                 stringField(request, "legal_name"),
                                                 stringField(request, "pharmacy_id")));
    } else if (kind == "TAX_RULE") {
        TaxRule(answer).verifyRequest(TaxRuleCreateRequest::fromJson(request));
    } else if (!memberIsTrue(answer, "success")) {
        // Only TAX_ASSIGNMENT gets this far, because the stored entry admits six kinds and the
        // other five have their own branches. Its answer is judged by the `success` member alone.
        throw FormatException("Tax assignment acknowledgment differs");
    }
}

// Each path throws, and `create` depends on that: control must not go on from here to the sender.
[[noreturn]] void refuseUnknown(const std::string& kind) {
    if (kind == "CUSTOMER") throw UnsupportedError("Customer result unknown; documented lookup recovery is unavailable");
    if (kind == "PACKAGING") {
        throw UnsupportedError("Packaging POST unknown; inspect supported GET before any further creation");
    }
    throw UnsupportedError("Creation outcome unknown; no automatic POST retry or invented lookup is allowed");
}

Json problemOutcome(const ProblemDetails& problem) {
    const int status = problem.status();
    // A 4xx status is a refusal, except 408, where a timeout leaves open whether the request took
    // effect. So 422 gives REJECTED, while 408 and 503 give UNKNOWN.
    const bool rejected = status >= 400 && status <= 499 && status != 408;
    return {{"state", rejected ? "REJECTED" : "UNKNOWN"},
            {"http_status", status},
            {"detail", problem.detail()},
            {"raw_response", textOrNull(problem.rawResponse())}};
}

}  // namespace

// Keeps the observed units that belong to the entry's product and to the pharmacy and that answer
// the retained request. An entry without a product id matches none.
std::vector<LocalPackaging> compatibleUnits(const StoredSaleSetup& entry, const std::vector<LocalPackaging>& observed,
                                            const std::string& pharmacyId) {
    const std::optional<std::string> productId = entry.productId();
    const Json request = entry.request();
    std::vector<LocalPackaging> compatible;
    for (const LocalPackaging& unit : observed) {
        const Json answer = unit.toJson();
        if (productId && memberIs(answer, "pharmacy_product_id", *productId) &&
            memberIs(answer, "local_pharmacy_id", pharmacyId) && answersPackaging(answer, request)) {
            compatible.push_back(unit);
        }
    }
    return compatible;
}

StoredSaleSetup::StoredSaleSetup(const Json& entry) {
    id_ = uuidField(entry, "id");
    kind_ = stringField(entry, "kind");
    const Json* outcomes = findMember(entry, "outcomes");
    const Json* hash = findMember(entry, "hash");
    // Missing members enter the hash as null, the value `create` writes for an entry without a
    // product.
    const Json identity = identityOf(kind_, memberOrNull(entry, "product_id"), memberOrNull(entry, "raw_request"));
    if (!isOneOf(kind_, {"CUSTOMER", "PACKAGING", "TAX_RULE", "TAX_ASSIGNMENT", "SUPPLIER", "LOCAL_PRODUCT"}) ||
        outcomes == nullptr || !outcomes->is_array() || hash == nullptr || !hash->is_string() ||
        hash->get<std::string>() != WireJson::canonicalHash(identity)) {
        throw FormatException("Sale setup original evidence differs");
    }
    // `lastOutcome` takes the back of this array, so an empty history must not get through.
    if (outcomes->empty()) throw FormatException("Unsupported setup state history");
    // The whole history is checked, not just the last outcome; one unsupported state anywhere
    // refuses the entry.
    for (const Json& outcome : *outcomes) {
        if (!outcome.is_object() ||
            !isOneOf(findMember(outcome, "state"),
                     {"PREPARED", "UNKNOWN", "REJECTED", "CONFIRMED", "AVAILABLE_EXISTING", "NOT_CREATED"})) {
            throw FormatException("Unsupported setup state history");
        }
    }
    // Apart from id and kind, only the text is kept. The other accessors parse it again on each
    // call, so a stored setup does not change when the document it came from is edited.
    text_ = WireJson::javascript(entry);
}

std::string StoredSaleSetup::state() const { return stateOf(parseJsonText(text_)); }

Json StoredSaleSetup::outcomes() const { return parseJsonText(text_).at("outcomes"); }

std::optional<std::string> StoredSaleSetup::productId() const {
    const Json entry = parseJsonText(text_);
    // Null and missing both mean that there is no product; any other value that is not a string
    // throws.
    if (isAbsentOrNull(entry, "product_id")) return std::nullopt;
    const Json* id = findMember(entry, "product_id");
    if (!id->is_string()) throw FormatException("Expected nullable string product_id");
    return id->get<std::string>();
}

Json StoredSaleSetup::request() const { return objectOfText(stringField(parseJsonText(text_), "raw_request")); }

std::optional<std::string> StoredSaleSetup::rawResult() const {
    // Read from the last outcome only. CONFIRMED and AVAILABLE_EXISTING rows carry a `raw_result`;
    // a refusal stores its text under `raw_response`, so it does not show up here.
    return textOrNone(lastOutcome(parseJsonText(text_)), "raw_result");
}

struct HumanSaleSetupIntents::Document {
    std::string key;
    Json json;

    Json& list() { return json["entries"]; }
    // The index of the entry with the identifier: "Original setup action required" unless exactly one.
    std::size_t indexOf(const std::string& id) const {
        // The scan goes on after a match so that a second entry with the same id throws too. The
        // check in `load` looks at entries one at a time and does not compare their ids.
        std::optional<std::size_t> found;
        const Json& entries = json.at("entries");
        for (std::size_t index = 0; index < entries.size(); ++index) {
            if (!sameIdText(stringField(entries.at(index), "id"), id)) continue;
            if (found) throw StateError(kNoEntry);
            found = index;
        }
        if (!found) throw StateError(kNoEntry);
        return *found;
    }
    // Decodes the entry afresh, so a caller that has just appended an outcome gets a checked copy
    // with the new state.
    StoredSaleSetup at(std::size_t index) const { return StoredSaleSetup(json.at("entries").at(index)); }
};

HumanSaleSetupIntents::HumanSaleSetupIntents(SecureStore& store, std::string origin)
    : documents_(store, kJournal, JournalShape{.entries = "entries", .current = false}), origin_(std::move(origin)) {}

QCoro::Task<HumanSaleSetupIntents::Document> HumanSaleSetupIntents::load(const HumanLoginResponse& login) {
    Json scope = journalScope(origin_, login);
    // The key is taken from `scope` before the read below moves it away.
    Document document{journalKey(scope), Json::object()};
    QCoro::Task<Json> reading = documents_.read(document.key, std::move(scope), "Foreign sale setup journal", [](const Json& json) {
        for (const Json& entry : json.at("entries")) {
            if (!entry.is_object()) throw FormatException("Setup entry required");
            // Built only so that its constructor can throw on a bad entry.
            StoredSaleSetup checked(entry);
        }
    });
    document.json = co_await std::move(reading);
    co_return document;
}

// The document keeps its JSON, because `create` saves it several times while holding a reference
// into it.
QCoro::Task<void> HumanSaleSetupIntents::save(const Document& document) {
    QCoro::Task<void> writing = documents_.write(document.key, document.json);
    co_await std::move(writing);
}

QCoro::Task<std::vector<StoredSaleSetup>> HumanSaleSetupIntents::entries(HumanLoginResponse login) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(login);
    Document document = co_await std::move(reading);
    co_return documents_.rowsAndGiveBack<StoredSaleSetup>(document.key, std::move(document.json));
}

QCoro::Task<StoredSaleSetup> HumanSaleSetupIntents::read(HumanLoginResponse login, std::string id) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(login);
    Document document = co_await std::move(reading);
    // Decoded before the JSON is moved out on the next line; the result holds its own text.
    StoredSaleSetup entry = document.at(document.indexOf(id));
    documents_.giveBack(document.key, std::move(document.json));
    co_return entry;
}

QCoro::Task<StoredSaleSetup> HumanSaleSetupIntents::createPackaging(HumanLoginResponse login, std::string id,
                                                                    std::string productId, LocalPackagingRequest request,
                                                                    PackagingSend send) {
    requireUuidId(productId);
    // Turns the typed sender into one that yields the result's raw text, so `create` can treat all
    // kinds alike. The capture lives in the closure and not in the coroutine's frame, so the
    // closure must outlast the send; `create` keeps it as a parameter until it has finished.
    RawSend raw = [send = std::move(send)]() -> QCoro::Task<std::string> {
        QCoro::Task<LocalPackaging> sending = send();
        const LocalPackaging unit = co_await std::move(sending);
        std::string text = unit.rawResult();
        co_return text;
    };
    QCoro::Task<StoredSaleSetup> creating =
        create(std::move(login), std::move(id), "PACKAGING", std::move(productId), request.rawJson(), std::move(raw));
    StoredSaleSetup entry = co_await std::move(creating);
    co_return entry;
}

QCoro::Task<StoredSaleSetup> HumanSaleSetupIntents::createLocalProduct(HumanLoginResponse login, std::string id,
                                                                       LocalProductRequest request, ProductSend send) {
    RawSend raw = [send = std::move(send)]() -> QCoro::Task<std::string> {
        QCoro::Task<LocalProduct> sending = send();
        const LocalProduct product = co_await std::move(sending);
        std::string text = product.rawResult();
        co_return text;
    };
    // No product id is passed, as the product is what is being created; the entry stores null in
    // its place.
    QCoro::Task<StoredSaleSetup> creating =
        create(std::move(login), std::move(id), "LOCAL_PRODUCT", std::nullopt, request.rawJson(), std::move(raw));
    StoredSaleSetup entry = co_await std::move(creating);
    co_return entry;
}

QCoro::Task<StoredSaleSetup> HumanSaleSetupIntents::create(HumanLoginResponse login, std::string id, std::string kind,
                                                           std::optional<std::string> productId, std::string rawRequest,
                                                           RawSend send) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    requireUuidId(id);
    QCoro::Task<Document> reading = load(login);
    Document document = co_await std::move(reading);
    // Null stands for no product, and it also takes part in the comparison with other entries
    // below.
    const Json product = productId ? Json(*productId) : Json(nullptr);
    const std::string hash = WireJson::canonicalHash(identityOf(kind, product, rawRequest));
    std::optional<std::size_t> index;
    for (std::size_t at = 0; at < document.list().size(); ++at) {
        if (sameIdText(stringField(document.list().at(at), "id"), id)) index = at;
    }
    if (index) {
        const Json& held = document.list().at(*index);
        // The hash covers kind, product and request text, so an id used before cannot be turned to
        // a different request.
        if (stringField(held, "hash") != hash) throw StateError("Setup identity cannot change request");
        const std::string state = stateOf(held);
        // Asking again for a settled setup returns the stored entry without sending anything.
        if (state == "CONFIRMED" || state == "AVAILABLE_EXISTING") {
            StoredSaleSetup settled(held);
            documents_.giveBack(document.key, std::move(document.json));
            co_return settled;
        }
        if (state == "UNKNOWN") refuseUnknown(kind);
        // REJECTED and NOT_CREATED end here and need a new id. PREPARED goes on, because UNKNOWN
        // is saved before the sender runs, so an entry still at PREPARED has not been sent.
        if (state != "PREPARED") throw StateError("Rejected setup requires explicit new corrected identity");
    } else {
        // One open entry blocks new ones of the same kind and product. An UNKNOWN packaging entry
        // for product P blocks only packaging for P, while an UNKNOWN customer entry, whose
        // product is null, blocks every new customer entry without a product.
        for (const Json& entry : document.list()) {
            if (memberIs(entry, "kind", kind) && memberOrNull(entry, "product_id") == product && stateOf(entry) == "UNKNOWN") {
                throw StateError("Uncertain setup must be resolved before another creation");
            }
        }
        document.list().push_back({{"id", id},
                                   {"kind", kind},
                                   {"product_id", product},
                                   {"raw_request", rawRequest},
                                   {"hash", hash},
                                   {"outcomes", Json::array({{{"state", "PREPARED"}}})}});
        index = document.list().size() - 1;
        QCoro::Task<void> retaining = save(document);
        co_await std::move(retaining);
    }
    // The reference stays valid to the end, since no entry is added to the list after this point.
    Json& outcomes = document.list().at(*index)["outcomes"];
    // Saved before the sender runs. If the process stops during the call, the entry reads UNKNOWN
    // and a later `create` refuses to send it again.
    outcomes.push_back({{"state", "UNKNOWN"}});
    QCoro::Task<void> marking = save(document);
    co_await std::move(marking);

    std::optional<std::string> answer;
    // Holds the failure until after the handler, because `co_await` is not allowed inside a catch
    // block and the save has to be awaited.
    std::exception_ptr refused;
    // Only a ProblemFailure adds an outcome. Any other exception leaves the function at once, with
    // the saved UNKNOWN as the last state.
    try {
        QCoro::Task<std::string> sending = send();
        answer = co_await std::move(sending);
    } catch (const ProblemFailure& failure) {
        refused = std::current_exception();
        outcomes.push_back(problemOutcome(failure.problem()));
    }
    if (refused) {
        // The problem is on record before it goes on.
        QCoro::Task<void> recording = save(document);
        co_await std::move(recording);
        std::rethrow_exception(refused);
    }
    // Must come before the CONFIRMED outcome: an answer that differs throws here, and the saved
    // entry stays UNKNOWN.
    checkAnswer(StoredSaleSetup(document.list().at(*index)), *answer, login.user().pharmacyId());
    // A creation that goes through ends with the history PREPARED, UNKNOWN, CONFIRMED. The stored
    // result is the answer parsed and written out again, not its exact bytes.
    outcomes.push_back({{"state", "CONFIRMED"}, {"raw_result", WireJson::javascript(objectOfText(*answer))}});
    QCoro::Task<void> confirming = save(document);
    co_await std::move(confirming);
    co_return document.at(*index);
}

// Shared by the calls that close an entry in doubt. The caller names the kind, the message used
// when the entry is not in doubt, and a function that produces the closing outcome.
QCoro::Task<StoredSaleSetup> HumanSaleSetupIntents::settle(HumanLoginResponse login, std::string id, std::string kind,
                                                           std::string notInDoubt,
                                                           std::function<Json(const StoredSaleSetup&)> outcomeOf) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(login);
    Document document = co_await std::move(reading);
    const std::size_t index = document.indexOf(id);
    const StoredSaleSetup entry = document.at(index);
    if (entry.kind() != kind || entry.state() != "UNKNOWN") throw StateError(notInDoubt);
    // `outcomeOf` may throw to refuse; this happens before the append, so the history stays as it
    // was.
    document.list().at(index)["outcomes"].push_back(outcomeOf(entry));
    QCoro::Task<void> saving = save(document);
    co_await std::move(saving);
    co_return document.at(index);
}

QCoro::Task<StoredSaleSetup> HumanSaleSetupIntents::observePackaging(HumanLoginResponse login, std::string id,
                                                                     std::vector<LocalPackaging> observed) {
    // Copied first, because `login` is moved into `settle` while the lambda still needs the
    // pharmacy.
    const std::string pharmacyId = login.user().pharmacyId();
    QCoro::Task<StoredSaleSetup> settling = settle(
        std::move(login), std::move(id), "PACKAGING", "Uncertain packaging intent required",
        [observed = std::move(observed), pharmacyId](const StoredSaleSetup& entry) {
            const std::vector<LocalPackaging> compatible = compatibleUnits(entry, observed, pharmacyId);
            // With no match there is nothing to take over, and with two it is not clear which one
            // came from this request, so only a single match settles the entry.
            if (compatible.size() != 1) throw StateError("One compatible authoritative packaging observation required");
            return Json{{"state", "AVAILABLE_EXISTING"}, {"raw_result", compatible.front().rawResult()}};
        });
    StoredSaleSetup entry = co_await std::move(settling);
    co_return entry;
}

QCoro::Task<StoredSaleSetup> HumanSaleSetupIntents::settlePackagingNotCreated(HumanLoginResponse login, std::string id,
                                                                              std::vector<LocalPackaging> observed) {
    const std::string pharmacyId = login.user().pharmacyId();
    QCoro::Task<StoredSaleSetup> settling = settle(
        std::move(login), std::move(id), "PACKAGING", "Uncertain packaging intent required",
        [observed = std::move(observed), pharmacyId](const StoredSaleSetup& entry) {
            // The counterpart of `observePackaging`: one compatible unit is enough to refuse.
            // Otherwise the entry ends as NOT_CREATED, and `create` accepts a new id for the same
            // product again.
            if (!compatibleUnits(entry, observed, pharmacyId).empty()) {
                throw StateError("A compatible packaging unit exists on the service");
            }
            return Json{{"state", "NOT_CREATED"}};
        });
    StoredSaleSetup entry = co_await std::move(settling);
    co_return entry;
}

QCoro::Task<std::vector<LocalProduct>> HumanSaleSetupIntents::localProductCandidates(HumanLoginResponse login,
                                                                                     std::string id,
                                                                                     std::vector<LocalProduct> observed) {
    QCoro::Task<OwnerQueue::Turn> waiting = queue_.next();
    const OwnerQueue::Turn turn = co_await std::move(waiting);
    QCoro::Task<Document> reading = load(login);
    Document document = co_await std::move(reading);
    const StoredSaleSetup entry = document.at(document.indexOf(id));
    if (entry.kind() != "LOCAL_PRODUCT" || entry.state() != "UNKNOWN") {
        throw StateError("Uncertain pharmacy product intent required");
    }
    // Collects the products that journal entries already hold as their result. If one entry is
    // CONFIRMED with p1 and both p1 and p2 fit the entry in doubt, only p2 is offered.
    std::vector<std::string> owned;
    for (const Json& stored : document.list()) {
        if (!memberIs(stored, "kind", "LOCAL_PRODUCT")) continue;
        if (const std::optional<std::string> result = textOrNone(lastOutcome(stored), "raw_result")) {
            owned.push_back(stringField(objectOfText(*result), "id"));
        }
    }
    // Given back as soon as the list has been read; `entry` has its own text and does not need the
    // document any more.
    documents_.giveBack(document.key, std::move(document.json));
    const Json request = entry.request();
    std::vector<LocalProduct> candidates;
    for (LocalProduct& product : observed) {
        const bool taken = std::any_of(owned.begin(), owned.end(), [&](const std::string& ownedId) {
            return sameIdText(ownedId, product.id());
        });
        // Matches are moved out of `observed`, which is this call's own copy, and keep their order
        // there.
        if (!taken && mayBeProduct(product.toJson(), request)) candidates.push_back(std::move(product));
    }
    co_return candidates;
}

QCoro::Task<StoredSaleSetup> HumanSaleSetupIntents::settleLocalProduct(HumanLoginResponse login, std::string id,
                                                                       std::optional<LocalProduct> product) {
    QCoro::Task<StoredSaleSetup> settling =
        settle(std::move(login), std::move(id), "LOCAL_PRODUCT", "Uncertain pharmacy product intent required",
               [product = std::move(product)](const StoredSaleSetup&) {
                   // No product means that the caller found none, and the entry closes as
                   // NOT_CREATED. Otherwise the product's text is stored as the result, and
                   // `localProductCandidates` then counts its id as taken.
                   if (!product) return Json{{"state", "NOT_CREATED"}};
                   return Json{{"state", "AVAILABLE_EXISTING"}, {"raw_result", product->rawResult()}};
               });
    StoredSaleSetup entry = co_await std::move(settling);
    co_return entry;
}

}  // namespace tovera
