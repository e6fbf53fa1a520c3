/*
 * Turns finished HTTP answers into typed values, empty results or exceptions. Methods given an
 * HttpAnswer judge its status themselves, while those given bare text leave that to their caller.
 * A refused status goes to fail as problem details, and a body of the wrong shape raises a
 * FormatException. Login and request data are passed in so that an answer can be tied to the
 * pharmacy, branch or request it belongs to. No state is kept between calls.
 */
#include "transport/main_commerce_answers.h"

#include <set>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/required_work.h"
#include "transport/answer_kinds.h"

namespace tovera {
namespace {

bool isSuccess(int status) { return status >= 200 && status < 300; }

// Replaces the parser's message with one naming the expected answer. Only FormatException is
// translated; other exceptions pass through.
Json parsedOr(std::string_view text, const char* message) {
    try {
        return parseJsonText(text);
    } catch (const FormatException&) {
        throw FormatException(message);
    }
}

// A non-object, a missing key and a member that is no array all give null, so callers need one
// check. The pointer refers into object, which must outlive it.
const Json* listMember(const Json& object, const char* key) {
    const Json* member = object.is_object() ? findMember(object, key) : nullptr;
    return member != nullptr && member->is_array() ? member : nullptr;
}

// Keeps two kinds of "no snapshot" apart. Status 404 or 400 gives an empty result with unchanged
// false; a 200 with {"directive": null} gives an empty result with unchanged true. A 200 without
// the member is an error, so the missing case is tested before the null one.
template <typename Snapshot>
SnapshotRead<Snapshot> snapshotOf(const HttpAnswer& answer, const char* directiveRequired,
                                  const char* answerRequired) {
    if (answer.status() == 404 || answer.status() == 400) return {};
    if (answer.status() != 200) fail(rawProblem(answer.status(), answer.body));
    const Json body = parseJsonText(answer.body);
    const Json* directive = body.is_object() ? findMember(body, "directive") : nullptr;
    if (directive == nullptr) throw FormatException(answerRequired);
    if (directive->is_null()) return {std::nullopt, true};
    if (!directive->is_object()) throw FormatException(directiveRequired);
    return {Snapshot::fromDirective(*directive), false};
}

}  // namespace

SnapshotRead<CreditSnapshot> MainCommerceAnswers::creditSnapshot(const HttpAnswer& answer) {
    return snapshotOf<CreditSnapshot>(answer, "Credit snapshot directive required", "Credit snapshot answer required");
}

SnapshotRead<LoyaltySnapshot> MainCommerceAnswers::loyaltySnapshot(const HttpAnswer& answer) {
    return snapshotOf<LoyaltySnapshot>(answer, "Loyalty snapshot directive required",
                                       "Loyalty snapshot answer required");
}

std::string MainCommerceAnswers::paidReturnText(const HttpAnswer& answer, int expected) {
    if (answer.status() == expected) return answer.body;
    // Another 2xx status is reported as a format error because its body is no problem description.
    // With 201 expected, a 200 throws here, while a 409 goes on to fail.
    if (isSuccess(answer.status())) throw FormatException("Paid-return endpoint response status differs");
    // The function ends here without a return value, so it relies on fail never returning. Other
    // readers below do the same.
    fail(rawProblem(answer.status(), answer.body));
}

PaidReturnAuthorization MainCommerceAnswers::authorization(const std::string& text, const PaidReturnIntent& intent,
                                                           const std::string& requestId) {
    PaidReturnAuthorization authorization(syncObject(text), intent);
    // Compared exactly, including letter case.
    if (authorization.id() != requestId) throw FormatException("Authorization request identity differs");
    return authorization;
}

PaidReturnPreparation MainCommerceAnswers::cancelled(const std::string& text, const PaidReturnIntent& intent,
                                                     const MainLoginResponse& login) {
    const MainTerminal& terminal = login.terminal();
    PaidReturnPreparation preparation(text, intent,
                                      MainStoreScope(terminal.pharmacyId(), terminal.branchId(), terminal.id()),
                                      login.session().id());
    // The preparation is decoded against the intent and the login's scope and session first; any
    // state but CANCELLED is then refused, even if it decoded well.
    if (preparation.state() != "CANCELLED") throw FormatException("Cancellation did not return CANCELLED");
    return preparation;
}

Json MainCommerceAnswers::customerRow(const HttpAnswer& answer, const MainLoginResponse& login) {
    if (answer.status() != 200) fail(decodedProblem(answer));
    const Json body = jsonAnswer(answer);
    const Json* pharmacy = body.is_object() ? findMember(body, "pharmacy_id") : nullptr;
    // The order matters: get_ref throws on a value that is not a string, so presence and type are
    // tested first. A valid UUID of another pharmacy is refused by the last comparison.
    if (pharmacy == nullptr || !pharmacy->is_string() || !isUuidText(pharmacy->get_ref<const std::string&>()) ||
        *pharmacy != Json(login.terminal().pharmacyId())) {
        throw FormatException("Foreign or unsupported customer response");
    }
    return body;
}

CreatedCustomer MainCommerceAnswers::createdCustomer(const HttpAnswer& answer, const MainLoginResponse& login,
                                                     const CustomerCreateRequest& request) {
    CreatedCustomer customer(createdRow(answer, "Created customer row required"), login.terminal().pharmacyId());
    // The row is first built for the login's pharmacy, then held against the request that was
    // sent.
    customer.verifyRequest(request);
    return customer;
}

// The message is used only for a body that is not an object. Any status but 201, even 200, goes to
// fail instead.
Json MainCommerceAnswers::createdRow(const HttpAnswer& answer, const char* message) {
    if (answer.status() != 201) fail(decodedProblem(answer));
    Json body = jsonAnswer(answer);
    if (!body.is_object()) throw FormatException(message);
    return body;
}

Json MainCommerceAnswers::createdSupplier(const HttpAnswer& answer, const MainLoginResponse& login,
                                          const std::string& requestId) {
    Json supplier = createdRow(answer, "Created supplier row required");
    const Json* id = findMember(supplier, "id");
    const Json* pharmacy = findMember(supplier, "pharmacy_id");
    // Comparing whole Json values also refuses a wrong type: the number 7 does not equal the
    // string "7".
    if (id == nullptr || *id != Json(requestId) || pharmacy == nullptr ||
        *pharmacy != Json(login.terminal().pharmacyId())) {
        throw FormatException("Created supplier row required");
    }
    return supplier;
}

Json MainCommerceAnswers::mainProduct(const HttpAnswer& answer) {
    // Decoded before the status is looked at, because the failure path needs the body too. A 200
    // whose body is not an object also ends in fail.
    Json body = jsonAnswer(answer);
    if ((answer.status() == 200 || answer.status() == 201) && body.is_object()) return body;
    fail(ProblemDetails::fromJson(answer.status(), body));
}

// Blank text and JSON null both mean no product; anything else must be an object with a string id.
std::optional<Json> MainCommerceAnswers::centralProduct(const std::string& text) {
    if (isBlank(text)) return std::nullopt;
    Json product = parseJsonText(text);
    if (product.is_null()) return std::nullopt;
    const Json* id = product.is_object() ? findMember(product, "id") : nullptr;
    if (id == nullptr || !id->is_string()) throw FormatException("Central product required");
    return product;
}

// Appends to the caller's vector, so pages add up over repeated calls. Items that are not objects
// are skipped. A missing or non-string next, such as null, ends the paging.
std::optional<std::string> MainCommerceAnswers::payoutPage(const std::string& text, std::vector<Json>& payouts) {
    const Json page = parseJsonText(text);
    const Json* items = listMember(page, "items");
    if (items == nullptr) throw FormatException("Management payouts required");
    for (const Json& item : *items) {
        if (item.is_object()) payouts.push_back(item);
    }
    // listMember has already shown that page is an object, so it can be searched directly.
    const Json* next = findMember(page, "next");
    if (next != nullptr && next->is_string()) return next->get<std::string>();
    return std::nullopt;
}

std::vector<CallCenterOrderView> MainCommerceAnswers::pendingOrders(const std::string& text,
                                                                    const MainLoginResponse& login) {
    std::vector<CallCenterOrderView> views;
    std::set<std::string> ids;
    const CallCenterViewFilter filter{login.terminal().id(), true, std::nullopt};
    for (const Json& element : RemoteRequiredWork::array(text)) {
        views.emplace_back(WireJson::javascript(element), login.terminal().branchId(), filter);
        // Ids are compared in lower case, so "AB1" and "ab1" count as duplicates. One duplicate
        // rejects the whole list.
        if (!ids.insert(lowerAscii(views.back().id())).second) {
            throw FormatException("Duplicate pending Call Center request");
        }
    }
    return views;
}

std::vector<CallCenterRefreshNotice> MainCommerceAnswers::pendingRefreshes(const std::string& text,
                                                                           const MainLoginResponse& login) {
    std::vector<CallCenterRefreshNotice> notices;
    for (const Json& element : RemoteRequiredWork::array(text)) {
        notices.emplace_back(element, login.terminal().branchId());
    }
    return notices;
}

std::optional<MedicalManifest> MainCommerceAnswers::medicalManifest(const HttpAnswer& answer) {
    // Tested before the body is turned into text, so the content of these answers does not matter.
    if (answer.status() == 404 || answer.status() == 503) return std::nullopt;
    const std::string text = textOfBytes(answer.body);
    if (answer.status() != 200) fail(rawProblem(answer.status(), text));
    return MedicalManifest::fromJson(parsedOr(text, "Expected medical data manifest"));
}

// A 409 counts as a version change only with the matching problem code. Every other status ends in
// fail, 200 included, so the caller must take out the 200 first.
MedicalPartReply MainCommerceAnswers::medicalPartStatus(const HttpAnswer& answer) {
    switch (answer.status()) {
        case 304: return MedicalPartNotModified{};
        case 404: return MedicalPartMissing{};
        case 503: return MedicalDataUnavailable{};
        default: break;
    }
    const ProblemDetails problem = rawProblem(answer.status(), textOfBytes(answer.body));
    if (answer.status() == 409 && problem.code() == "SNAPSHOT_VERSION_CHANGED") return MedicalPartVersionChanged{};
    fail(problem);
}

// Items that are not objects are skipped, but an object whose id is no UUID rejects the whole
// list. A missing source name becomes empty text.
std::vector<IncomingTransfer> MainCommerceAnswers::incomingTransfers(const std::string& text) {
    const Json answer = parseJsonText(text);
    const Json* items = listMember(answer, "items");
    if (items == nullptr) throw FormatException("Incoming transfers required");
    std::vector<IncomingTransfer> transfers;
    for (const Json& item : *items) {
        if (!item.is_object()) continue;
        std::string id = stringField(item, "id");
        if (!isUuidText(id)) throw FormatException("Expected UUID id");
        std::string number = stringField(item, "request_number");
        const Json* source = findMember(item, "source_branch_name");
        transfers.push_back({std::move(id), std::move(number),
                             source != nullptr && source->is_string() ? source->get<std::string>() : ""});
    }
    return transfers;
}

std::vector<std::string> MainCommerceAnswers::alsoAtProducts(const std::vector<std::string>& productIds) {
    std::vector<std::string> lowered;
    std::set<std::string> seen;
    for (const std::string& id : productIds) {
        lowered.push_back(lowerAscii(id));
        seen.insert(lowered.back());
    }
    // Duplicates show up as a smaller set: "AB" and "ab" give two lowered ids but one entry in
    // seen, so they are refused. 24 different ids pass and 25 do not.
    if (lowered.empty() || lowered.size() > 24 || seen.size() != lowered.size()) {
        throw ArgumentError("Send 1 to 24 different products");
    }
    return lowered;
}

AlsoAtByProduct MainCommerceAnswers::alsoAt(const HttpAnswer& answer, const std::vector<std::string>& productIds) {
    const std::string text = textOfBytes(answer.body);
    if (answer.status() != 200) fail(rawProblem(answer.status(), text));
    return alsoAtFromJson(parsedOr(text, "Expected also at answer"), productIds);
}

}  // namespace tovera
