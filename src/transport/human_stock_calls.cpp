// The user-account client's count, warehouse-receiving and transfer calls.
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "transport/human_answers.h"
#include "transport/human_cloud_client.h"

namespace tovera {
namespace {

using namespace human_answer;

constexpr char kCounts[] = "/api/v1/inventory/counts";
constexpr char kTransfers[] = "/api/v1/inventory/transfers";
constexpr std::size_t kMostPendingCounts = 100;
// Measured in UTF-16 units, not bytes or characters: a character outside the basic plane takes
// two, so 1000 such characters just fit.
constexpr std::size_t kMostReasonUnits = 2000;

// The optional tail must start with its own slash, as in "/lines"; it is appended as given.
std::string countPath(const std::string& countId, const char* rest = "") { return kCounts + idSegment(countId) + rest; }

std::string transferPath(const std::string& transferId, const char* rest = "") {
    return kTransfers + idSegment(transferId) + rest;
}

// Reading and setting a policy both build their path here, so the two calls address the same
// resource for the same branch argument. No branch selects the path that names none.
std::string policyPath(const std::optional<std::string>& branchId) {
    return branchId ? HumanCloudClient::branchPath(*branchId) + "/count-policy" : "/api/v1/inventory/count-policy";
}

// The count's "counts" list, or an empty one when it is absent or null.
std::vector<Json> openCountList(const Json& answer) {
    const Json* counts = findMember(answer, "counts");
    if (counts == nullptr || counts->is_null()) return {};
    // Absent and null mean "no counts", but a value of another type is an error: {"counts": {}}
    // throws, and so does a list in which just one element is not an object.
    if (!counts->is_array()) throw TypeError("");
    for (const Json& count : *counts) {
        if (!count.is_object()) throw TypeError("");
    }
    return counts->get<std::vector<Json>>();
}

// Scope rule for a policy that was read. For a branch, the policy must be active and either name
// that branch or name none, so a general policy may stand in: asking for B1 accepts B1 or no
// branch and rejects B2. Without a branch, only a policy that names none fits, and an inactive one
// is accepted.
void requireReviewedPolicy(const CountResolutionPolicy& policy, const std::optional<std::string>& branchId) {
    const bool inScope = branchId ? (!policy.branchId() || *policy.branchId() == *branchId) && policy.isActive()
                                  : !policy.branchId();
    if (!inScope) throw FormatException("Count policy read scope differs");
}

// The transfer calls that return the server's row as plain JSON use this to make sure it is the
// transfer asked for and belongs to the signed-in pharmacy, because no typed constructor receives
// those ids to compare.
bool isTransferRow(const Json& row, const std::string& transferId, const HumanLoginResponse& login) {
    return memberIs(row, "id", transferId) && memberIs(row, "pharmacy_id", login.user().pharmacyId());
}

}  // namespace

// Asks for counts awaiting review only and returns typed records. It is stricter than openCounts,
// which also asks for drafts, hands back plain JSON and reads a missing list as empty.
QCoro::Task<std::vector<PendingCount>> HumanCloudClient::pendingCounts(HumanLoginResponse login,
                                                                       std::string branchId) {
    std::string path = branchPath(branchId) + "/counts?status=PENDING_REVIEW";
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    constexpr char message[] = "Expected the branch Count list";
    const Json& body = directObject(answer, 200, message);
    const Json* counts = findMember(body, "counts");
    // A missing "counts" member is handed on as JSON null, so objectsOf treats it just as it would
    // a null sent by the server.
    const std::vector<Json> rows = objectsOf(counts != nullptr ? *counts : Json(), message);
    // Exactly 100 rows pass; 101 throw instead of being cut down to the limit.
    if (rows.size() > kMostPendingCounts) throw FormatException(message);
    co_return recordsOf<PendingCount>(rows, login.user().pharmacyId(), branchId);
}

// Both states travel in one status parameter, separated by a comma.
QCoro::Task<std::vector<Json>> HumanCloudClient::openCounts(HumanLoginResponse login, std::string branchId) {
    std::string path = branchPath(branchId) + "/counts?status=DRAFT,PENDING_REVIEW";
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return openCountList(object(answer));
}

QCoro::Task<Json> HumanCloudClient::readCount(HumanLoginResponse login, std::string countId) {
    std::string path = countPath(countId);
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return object(answer);
}

// Reads the same resource as readCount, but returns a typed record after checking its identity.
// The path and the branch id are dealt with first, so a bad argument fails before the network is
// used.
QCoro::Task<StockCountReadback> HumanCloudClient::countReview(HumanLoginResponse login, std::string countId,
                                                              std::string branchId) {
    std::string path = countPath(countId);
    requireUuidId(branchId);
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    const Json& body = directObject(answer, 200, "Expected direct Count detail");
    // The caller names no terminal here, so the terminal id is taken from the answer. decideCount
    // differs: there the caller supplies the id that the record is built with.
    const std::string terminalId = uuidField(body, "terminal_id");
    // StockCountReadback is built from JSON text, so the parsed body is written out again with
    // WireJson.
    StockCountReadback count(WireJson::javascript(body), login.user().pharmacyId(), branchId, terminalId);
    // Only the presence of "lines" is tested at this point, which tells a full count detail from a
    // bare count row.
    if (count.id() != countId || findMember(body, "lines") == nullptr) {
        throw FormatException("Count detail identity/lines differ");
    }
    co_return count;
}

// Approves or cancels a count at the row version the caller last saw. The arguments are all
// checked before the POST, and the answer is then checked for the right count in a state that fits
// the decision.
QCoro::Task<StockCountReadback> HumanCloudClient::decideCount(HumanLoginResponse login, std::string countId,
                                                              std::string branchId, std::string decision,
                                                              std::string expectedRowVersion,
                                                              std::string mainTerminalId,
                                                              std::optional<std::string> reason) {
    // Anything other than "CANCEL" provisionally takes the approve path. That is harmless only
    // because the check further down throws for any word except "APPROVE" before the request is
    // sent; keep that check ahead of the call.
    const bool cancel = decision == "CANCEL";
    std::string path = countPath(countId, cancel ? "/cancel" : "/approve");
    requireUuidId(branchId);
    requireUuidId(mainTerminalId);
    // Called for its check alone: the parsed number is dropped and the version goes out as the
    // text that was given.
    ProtocolInt64::parse(expectedRowVersion, true);
    // No reason at all is fine, but a reason that is given must hold text: an empty one is
    // refused, 2000 units pass and 2001 do not.
    const bool reasonFits = !reason || (!reason->empty() && utf16Length(*reason) <= kMostReasonUnits);
    if ((!cancel && decision != "APPROVE") || !reasonFits) throw FormatException("Invalid Count decision");
    Json body = {{"expected_row_version", expectedRowVersion}};
    if (reason) body["reason"] = *reason;
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), std::move(body));
    const Json& result = directObject(answer, 200, "Expected direct Count decision result");
    StockCountReadback count(WireJson::javascript(result), login.user().pharmacyId(), branchId, mainTerminalId);
    // An approval may come back in either of two states, a cancellation in just one. An approve
    // call answered with "CANCELLED" therefore throws.
    const bool decided = cancel ? count.status() == "CANCELLED"
                                : count.status() == "PENDING_TERMINAL_APPLY" || count.status() == "CONFIRMED";
    // The server has already answered 200 when this throws, so the exception does not prove that
    // the decision was not stored. Read the count again before deciding what to do next.
    if (count.id() != countId || !decided) throw FormatException("Count decision result identity/state differs");
    co_return count;
}

// The caller chooses the count's id, so it knows the id even if the answer is lost. The type is
// fixed to INITIAL.
QCoro::Task<Json> HumanCloudClient::startInitialCount(HumanLoginResponse login, std::string branchId,
                                                      std::string countId) {
    Json body = {{"count_id", countId}, {"branch_id", branchId}, {"count_type", "INITIAL"}};
    const HumanAnswer answer = co_await call(login.token(), "POST", kCounts + std::string("/start"), std::move(body));
    co_return object(answer);
}

// The rows are forwarded exactly as passed in, without a check here, and the source kind is fixed
// to MANUAL. The import id, like the count id, comes from the caller.
QCoro::Task<Json> HumanCloudClient::importStartingStock(HumanLoginResponse login, std::string countId,
                                                        std::string importId, std::string expectedRowVersion,
                                                        std::vector<Json> rows) {
    std::string path = countPath(countId, "/initialization/import");
    Json body = {{"import_id", importId},
                 {"expected_row_version", expectedRowVersion},
                 {"source_kind", "MANUAL"},
                 {"rows", rows}};
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), std::move(body));
    co_return object(answer);
}

// The quantity stands before the stock id and both are strings, so swapped arguments would
// compile. The UUID check on the stock id is what catches a quantity put in its place. The
// quantity itself is sent as text and is not examined here.
QCoro::Task<Json> HumanCloudClient::recordCountLine(HumanLoginResponse login, std::string countId,
                                                    std::string entryId, std::string expectedRowVersion,
                                                    std::string countedBaseQuantity, std::string branchBatchStockId) {
    std::string path = countPath(countId, "/lines");
    requireUuidId(entryId);
    requireUuidId(branchBatchStockId);
    Json body = {{"entry_id", entryId},
                 {"expected_row_version", expectedRowVersion},
                 {"branch_batch_stock_id", branchBatchStockId},
                 {"counted_base_quantity", countedBaseQuantity}};
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), std::move(body));
    co_return object(answer);
}

// Takes a count through seal and approve in two requests. They are separate steps on the server:
// if the approve call throws, the seal has already been made, and a later attempt should pass
// alreadyPendingReview with the version the count then has.
QCoro::Task<Json> HumanCloudClient::sealAndApproveCount(HumanLoginResponse login, std::string countId,
                                                        std::string rowVersion, bool alreadyPendingReview) {
    const std::string sealPath = countPath(countId, "/seal");
    // For a count that is already sealed this object takes the place of the seal's answer, so the
    // code below works the same way in both cases.
    Json state = {{"status", "PENDING_REVIEW"}, {"row_version", rowVersion}};
    if (!alreadyPendingReview) {
        Json seal = {{"expected_row_version", rowVersion}};
        const HumanAnswer sealed = co_await call(login.token(), "POST", sealPath, std::move(seal));
        // The version in the seal's answer replaces the one passed in. If "4" is sealed and the
        // answer says "5", the approval must expect "5".
        state = object(sealed);
    }
    // A seal that leaves the count in another state ends the work here, without approval and
    // without an exception. Callers have to look at the returned status to know which step was
    // reached.
    if (!memberIs(state, "status", "PENDING_REVIEW")) co_return state;
    const Json& version = memberOrNull(state, "row_version");
    // The version may arrive as text or as a number. Text is used as it is and the number 5 is
    // written out as "5", so the approval sends text either way.
    Json approve = {{"expected_row_version", version.is_string() ? version.get<std::string>() : WireJson::javascript(version)}};
    const HumanAnswer approved =
        co_await call(login.token(), "POST", countPath(countId, "/approve"), std::move(approve));
    co_return object(approved);
}

// For giving up a starting-stock count: the reason is fixed, and the answer is returned as it
// came. decideCount is the call that takes a reason and checks the resulting state.
QCoro::Task<Json> HumanCloudClient::cancelCount(HumanLoginResponse login, std::string countId,
                                                std::string expectedRowVersion) {
    std::string path = countPath(countId, "/cancel");
    Json body = {{"expected_row_version", expectedRowVersion}, {"reason", "Starting stock was not saved"}};
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), std::move(body));
    co_return object(answer);
}

QCoro::Task<std::optional<CountResolutionPolicy>> HumanCloudClient::countPolicy(HumanLoginResponse login,
                                                                                std::optional<std::string> branchId) {
    const HumanAnswer answer = co_await call(login.token(), "GET", policyPath(branchId));
    requireDirect(answer, 200, "Count policy requires direct HTTP200");
    // Having no policy is a valid answer, sent as null or as blank text, which is why
    // requireDirect is used above instead of directObject. Any other value that is not an object
    // throws.
    if (answer.body.is_null() || (answer.body.is_string() && isBlank(answer.body.get<std::string>()))) {
        co_return std::nullopt;
    }
    if (!answer.body.is_object()) throw FormatException("Expected direct nullable Count policy");
    CountResolutionPolicy policy(answer.body, login.user().pharmacyId());
    requireReviewedPolicy(policy, branchId);
    co_return policy;
}

// Saves a policy and then compares the answer with what was asked, so that a policy returned to
// the caller is the one it requested, in the scope it requested.
QCoro::Task<CountResolutionPolicy> HumanCloudClient::setCountPolicy(HumanLoginResponse login,
                                                                    CountPolicyRequest request,
                                                                    std::optional<std::string> branchId) {
    const HumanAnswer answer = co_await call(login.token(), "POST", policyPath(branchId), request.toJson());
    CountResolutionPolicy policy(directObject(answer, 200, "Expected direct configured policy"),
                                 login.user().pharmacyId());
    const Json asked = request.toJson();
    // The row version must have moved by exactly one: a request that expected "3" has to come back
    // as 4, and 3 or 5 throws. This shows that the answer reflects this change and not an
    // untouched row or a later one.
    const std::int64_t expected = ProtocolInt64::parse(stringField(asked, "expected_row_version")).value();
    const bool same = policy.branchId() == branchId && policy.configuredByUserId() == login.user().id() &&
                      memberIs(asked, "policy", policy.policy()) &&
                      memberIsTrue(asked, "is_active") == policy.isActive() &&
                      policy.rowVersion().value() == expected + 1;
    if (!same) throw FormatException("Count policy result differs from requested scope/intent/version");
    co_return policy;
}

// The pharmacy comes from the login and not from an argument. An unknown invoice total is left out
// of the body rather than sent as null.
QCoro::Task<Json> HumanCloudClient::receiveIntoWarehouse(HumanLoginResponse login,
                                                         std::optional<std::string> invoiceTotal,
                                                         std::vector<Json> lines, std::string receiptId,
                                                         std::string receiptNumber, std::string supplierId,
                                                         std::string receivingBranchId) {
    Json body = {{"id", receiptId},
                 {"pharmacy_id", login.user().pharmacyId()},
                 {"receiving_branch_id", receivingBranchId},
                 {"supplier_id", supplierId},
                 {"receipt_number", receiptNumber}};
    if (invoiceTotal) body["invoice_total"] = *invoiceTotal;
    body["lines"] = lines;
    const HumanAnswer answer = co_await call(login.token(), "POST", "/api/v1/inventory/receipts", std::move(body));
    co_return object(answer);
}

// Posts a product and batch number for the branch and returns just the batch's id; the rest of the
// answer is dropped.
QCoro::Task<std::string> HumanCloudClient::warehouseBatch(HumanLoginResponse login, std::string branchId,
                                                          std::string pharmacyProductId, std::string batchNumber) {
    std::string path = branchPath(branchId) + "/batches";
    Json body = {{"pharmacy_product_id", pharmacyProductId}, {"batch_number", batchNumber}};
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), std::move(body));
    co_return uuidField(object(answer), "id");
}

QCoro::Task<std::vector<TransferListItem>> HumanCloudClient::stockTransfers(HumanLoginResponse login) {
    // One request for at most 100 transfers; no further page is fetched.
    const HumanAnswer answer = co_await call(login.token(), "GET", kTransfers + std::string("?limit=100"));
    requireDirect(answer, 200, "Direct200 transfer list required");
    co_return TransferListItem::listFromJson(answer.body);
}

QCoro::Task<StockTransferDetail> HumanCloudClient::stockTransfer(HumanLoginResponse login, std::string transferId) {
    std::string path = transferPath(transferId);
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return StockTransferDetail(directObject(answer, 200, "Direct200 transfer detail required"), transferId,
                                  login.user().pharmacyId());
}

// The request already names its pharmacy and requester, so both are compared with the login before
// sending. This stops a request prepared under one account from going out under another. Success
// here is status 201, not the 200 the other transfer calls expect.
QCoro::Task<CreatedStockTransfer> HumanCloudClient::createStockTransfer(HumanLoginResponse login,
                                                                        StockTransferRequest request) {
    const Json asked = request.toJson();
    if (!memberIs(asked, "pharmacy_id", login.user().pharmacyId()) ||
        !memberIs(asked, "requested_by_user_id", login.user().id())) {
        throw FormatException("Authenticated same-pharmacy transfer requester required");
    }
    // Goes through request() instead of call() so that the stored text is the body, rather than
    // JSON built anew. The explicit this-> is needed because the parameter of the same name hides
    // the method.
    const HumanAnswer answer = co_await this->request(kTransfers, "POST", login.token(), request.storedText());
    co_return CreatedStockTransfer(directObject(answer, 201, "Direct201 transfer row required"), request);
}

// The action is put into the path without encoding, so it must be a fixed word, as with "approve"
// and "dispatch" below. The id goes through idSegment.
QCoro::Task<Json> HumanCloudClient::transferAction(HumanLoginResponse login, std::string transferId,
                                                   std::string action) {
    std::string path = transferPath(transferId) + "/" + action;
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), Json::object());
    const Json& row = directObject(answer, 200, "Direct200 transfer action row required");
    if (!isTransferRow(row, transferId, login)) throw FormatException("Foreign transfer action response");
    // The row refers to JSON inside the local answer; the Json return type makes this a copy that
    // outlives it.
    co_return row;
}

QCoro::Task<Json> HumanCloudClient::approveStockTransfer(HumanLoginResponse login, std::string transferId) {
    co_return co_await transferAction(std::move(login), std::move(transferId), "approve");
}

QCoro::Task<Json> HumanCloudClient::dispatchStockTransfer(HumanLoginResponse login, std::string transferId) {
    co_return co_await transferAction(std::move(login), std::move(transferId), "dispatch");
}

// Kept apart from transferAction because it sends a stored request body and also checks the
// resulting status. A row still in PENDING_TERMINAL_APPLY is accepted as well as a CANCELLED one,
// so returning normally does not mean the transfer is already cancelled.
QCoro::Task<Json> HumanCloudClient::cancelStockTransfer(HumanLoginResponse login, std::string transferId,
                                                        StockTransferCancelRequest request) {
    std::string path = transferPath(transferId, "/cancel");
    const HumanAnswer answer = co_await this->request(std::move(path), "POST", login.token(), request.storedText());
    const Json& row = directObject(answer, 200, "Direct cancellation transfer row required");
    if (!isTransferRow(row, transferId, login) ||
        !isOneOf(findMember(row, "status"), {"PENDING_TERMINAL_APPLY", "CANCELLED"})) {
        throw FormatException("Foreign cancellation transfer decision");
    }
    co_return row;
}

// The result is built from the answer together with the user, pharmacy, request and transfer id,
// so the constructor has what was asked for next to what came back.
QCoro::Task<StockTransferReleaseResult> HumanCloudClient::releaseStockTransfer(HumanLoginResponse login,
                                                                               std::string transferId,
                                                                               StockTransferReleaseRequest request) {
    std::string path = transferPath(transferId, "/releases");
    const HumanAnswer answer = co_await this->request(std::move(path), "POST", login.token(), request.storedText());
    co_return StockTransferReleaseResult(directObject(answer, 200, "Direct release command/record required"),
                                         login.user().id(), login.user().pharmacyId(), request, transferId);
}

QCoro::Task<StockTransferTerminalStatus> HumanCloudClient::stockTransferTerminalStatus(HumanLoginResponse login,
                                                                                       std::string transferId) {
    std::string path = transferPath(transferId, "/terminal-application");
    const HumanAnswer answer = co_await call(login.token(), "GET", std::move(path));
    co_return StockTransferTerminalStatus(directObject(answer, 200, "Direct source operation status row required"));
}

// The destination branch is used only for the check below and is not sent. What goes to the server
// is the stored request text.
QCoro::Task<WarehouseTransferReceipt> HumanCloudClient::receiveWarehouseStockTransfer(
    HumanLoginResponse login, std::string transferId, OwnerBranch destination,
    WarehouseTransferReceiptRequest request) {
    std::string path = transferPath(transferId, "/receive");
    // All four conditions must hold before anything is posted: same pharmacy, the very branch
    // named in the request, a warehouse, and active. An active branch of another location type is
    // refused just as an inactive warehouse is.
    const bool activeWarehouse =
        sameIdText(destination.pharmacyId(), login.user().pharmacyId()) &&
        sameIdText(destination.id(), textOrNone(request.toJson(), "destination_branch_id").value_or("")) &&
        destination.locationType() == "WAREHOUSE" && destination.status() == "ACTIVE";
    if (!activeWarehouse) throw FormatException("Active same-pharmacy Warehouse destination required");
    const HumanAnswer answer = co_await this->request(std::move(path), "POST", login.token(), request.storedText());
    co_return WarehouseTransferReceipt(directObject(answer, 200, "Direct200 Warehouse receipt required"),
                                       login.user().id(), request, transferId);
}

}  // namespace tovera
