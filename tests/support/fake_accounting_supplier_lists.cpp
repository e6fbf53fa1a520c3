/*
 * Serves supplier data from two sides: route() answers accounting paths, while inventory() is
 * installed in front of the cloud's handler and passes on what it does not take. Both work on the
 * same FakeSupplierBooks, so a supplier added or a credit note refunded here is what later
 * requests read. Refusals are decided before a row is touched, so a refused request leaves the
 * books as they were. The object holds references to the cloud, humans, books and banks, so all
 * four must outlive it.
 */
#include "support/fake_accounting_supplier_lists.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "protocol/core/business_days.h"
#include "support/fake_accounting_banks.h"
#include "support/fake_human_service.h"
#include "support/fake_supplier_books.h"

namespace tovera::test {
namespace {

// Only whether calendarDate throws matters; its result is dropped. Catching the exception here
// turns a bad date into a normal refusal by the caller.
bool isDay(const std::string& text) {
    try {
        calendarDate(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// One page of the rows that pass, newest first, or the refusal of a bad page size.
FakeAnswer page(const RecordedRequest& request, const std::vector<Json>& rows, const std::function<bool(const Json&)>& passes) {
    const std::optional<std::string> size = queryValue(request, "pageSize");
    // The length and digit tests come first so that std::stoi cannot throw. A missing, empty, "-5"
    // or "1000" size becomes 0 and fails the range check below; "200" passes and "201" does not.
    const int wanted = size && !size->empty() && size->size() <= 3 && size->find_first_not_of("0123456789") == std::string::npos
                           ? std::stoi(*size)
                           : 0;
    if (wanted < 1 || wanted > 200) return accountingRefusal(400, "VALIDATION_ERROR", "pageSize from 1 to 200 required");
    Json items = Json::array();
    std::int64_t total = 0;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (!passes(*row)) continue;
        // The postfix increment counts every matching row but keeps just the first `wanted` of
        // them: with a pageSize of 2 and five matches, items holds two rows and total is 5.
        if (total++ < wanted) items.push_back(*row);
    }
    return jsonAnswer(200, {{"items", std::move(items)}, {"total", total}});
}

// The filter of a query key against a member: no key passes everything.
std::function<bool(const Json&)> matching(const RecordedRequest& request, const char* key,
                                          const std::function<std::string(const Json&)>& member) {
    // The wanted value is read once and captured by copy together with `member`, because the
    // returned filter runs after this function has ended.
    const std::optional<std::string> wanted = queryValue(request, key);
    return [wanted, member](const Json& row) { return !wanted || member(row) == *wanted; };
}

// A row without a supplier object gives an empty id, so it fails a filter for a real supplier id
// instead of throwing.
std::string supplierIdOf(const Json& row) {
    const auto found = row.find("supplier");
    return found != row.end() && found->is_object() ? memberText(*found, "id") : std::string();
}

}  // namespace

FakeAccountingSupplierLists::FakeAccountingSupplierLists(FakeCloud& cloud, const FakeHumanService& humans,
                                                         FakeSupplierBooks& books, const FakeAccountingBanks& banks)
    : cloud_(cloud), next_(cloud.handler()), humans_(humans), books_(books), banks_(banks) {
    // The initializer list has already saved the earlier handler in next_, before this line
    // replaces it. The lambda holds `this`, so the object must stay in place while it is
    // installed.
    cloud_.handleWith([this](const RecordedRequest& request) { return inventory(request); });
}

// Without this the cloud would go on calling a lambda of a destroyed object. Several wrappers on
// one cloud must be destroyed in reverse order of construction, since each puts back the handler
// it found.
FakeAccountingSupplierLists::~FakeAccountingSupplierLists() { cloud_.handleWith(next_); }

std::optional<FakeAnswer> FakeAccountingSupplierLists::route(const RecordedRequest& request, const std::string& path) {
    const auto bySupplier = matching(request, "supplierId", supplierIdOf);
    if (request.method == "GET" && path == "/bills") {
        const auto byStatus = matching(request, "status", [](const Json& row) { return memberText(row, "status"); });
        return page(request, books_.bills, [&](const Json& row) { return bySupplier(row) && byStatus(row); });
    }
    if (request.method == "GET" && path == "/payments") return page(request, books_.payments, bySupplier);
    if (request.method == "GET" && path == "/credit-notes") return page(request, books_.creditNotes, bySupplier);
    const std::string notes = "/credit-notes/";
    const std::string tail = "/refund";
    // The size test keeps out "/credit-notes/refund", which matches both prefix and tail because
    // they share a slash: it has 20 characters, and 14 + 7 is 21. It also keeps the length passed
    // to substr above zero.
    if (request.method == "POST" && path.starts_with(notes) && path.ends_with(tail) && path.size() > notes.size() + tail.size()) {
        return refund(request, path.substr(notes.size(), path.size() - notes.size() - tail.size()));
    }
    return std::nullopt;
}

FakeAnswer FakeAccountingSupplierLists::refund(const RecordedRequest& request, const std::string& noteId) {
    Json* note = books_.creditNote(noteId);
    if (note == nullptr) return accountingRefusal(404, "CREDIT_NOTE_NOT_FOUND", "No such credit note");
    const std::string status = memberText(*note, "status");
    if (status == "REVERSED" || status == "REFUNDED") return accountingRefusal(409, "CREDIT_NOTE_STATUS", "Nothing to refund");
    const std::optional<Json> body = objectBody(request);
    // Requiring exactly three members refuses a body with an extra key as well as one with too
    // few.
    if (!body || body->size() != 3 || !isDay(memberText(*body, "date")) || memberUnits(*body, "amount") <= 0) {
        return accountingRefusal(400, "VALIDATION_ERROR", "moneyAccountId, a positive amount and a date required");
    }
    const BigInteger amount = memberUnits(*body, "amount");
    // With 100 left, a refund of 40 leaves 60 and "PARTLY_USED"; a further 60 leaves 0 and
    // "REFUNDED", after which the status check above refuses another.
    const BigInteger left = memberUnits(*note, "left");
    if (amount > left) return accountingRefusal(409, "CREDIT_NOTE_EXCEEDED", "More than is left", {{"left", memberText(*note, "left")}});
    const Json* account = banks_.account(memberText(*body, "moneyAccountId"));
    if (account == nullptr) return accountingRefusal(404, "MONEY_ACCOUNT_NOT_FOUND", "No such money account");
    if (account->value("archived", false) == true) return accountingRefusal(409, "MONEY_ACCOUNT_ARCHIVED", "Archived");
    (*note)["left"] = moneyText(left - amount);
    (*note)["status"] = left == amount ? "REFUNDED" : "PARTLY_USED";
    (*note)["refunds"].push_back({{"moneyAccount", {{"id", memberText(*account, "id")}, {"name", memberText(*account, "name")}}},
                                  {"amount", moneyText(amount)},
                                  {"date", memberText(*body, "date")}});
    return jsonAnswer(200, *note);
}

std::optional<FakeAnswer> FakeAccountingSupplierLists::inventory(const RecordedRequest& request) {
    const std::string path = request.path();
    const std::string root = kSuppliers;
    const bool list = path == root && request.method == "GET";
    const bool terms = path.starts_with(root + "/") && path.size() > root.size() + 1 && request.method == "PATCH";
    const bool add = path == root && request.method == "POST";
    const std::optional<std::string> bearer = request.header("Authorization");
    const FakeHumanService::Account* caller =
        bearer && bearer->starts_with("Bearer ") ? humans_.holderOf(bearer->substr(7)) : nullptr;
    // An add without a known user account is passed on rather than refused, so this test has to
    // come before the 401 below. A list or a terms change without one does get the 401.
    if ((!list && !terms && !add) || (add && caller == nullptr)) return next_ ? next_(request) : std::nullopt;
    if (caller == nullptr) return FakeAnswer::problem(401, "UNAUTHORIZED", "Bearer token required");
    if (!FakeHumanService::opens(*caller, "suppliers")) return FakeAnswer::problem(403, "FORBIDDEN", "Suppliers section required");
    // The exchange empties termsRefusal_, so one change is refused and the next goes through. It
    // sits after the 401 and 403 checks, so a request failing those does not use the refusal up.
    if (terms && termsRefusal_) return *std::exchange(termsRefusal_, std::nullopt);
    if (terms) return changeTerms(request, path.substr(root.size() + 1));
    if (add) return addSupplier(request);
    const std::optional<std::string> limit = queryValue(request, "limit");
    if (!limit || limit->empty() || limit->size() > 3 || limit->find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(*limit) < 1 || std::stoi(*limit) > 200) {
        return FakeAnswer::problem(400, "VALIDATION", "limit from 1 to 200 required");
    }
    const std::size_t wanted = static_cast<std::size_t>(std::stoi(*limit));
    Json items = Json::array();
    for (const Json& row : books_.suppliers) {
        // These rows keep the order of the books, unlike the accounting lists, and carry no total.
        if (items.size() < wanted) items.push_back(row);
    }
    return jsonAnswer(200, items);
}

FakeAnswer FakeAccountingSupplierLists::addSupplier(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return FakeAnswer::problem(400, "VALIDATION", "Object required");
    if (std::optional<FakeAnswer> unknown = unknownField(*body, {"pharmacy_id", "legal_name", "phone", "request_id"})) {
        return *unknown;
    }
    if (memberText(*body, "pharmacy_id") != humans_.pharmacyId()) {
        return FakeAnswer::problem(400, "VALIDATION", "Pharmacy required");
    }
    const std::string requestId = memberText(*body, "request_id");
    const std::string name = memberText(*body, "legal_name");
    if (requestId.empty() || name.empty()) return FakeAnswer::problem(400, "VALIDATION", "Name and request id required");
    // The new supplier's id is the request's, as the service makes it, so a repeated request finds it.
    if (books_.supplier(requestId) == nullptr) {
        Json& row = books_.addSupplier({.id = requestId, .name = name});
        row["phone"] = body->contains("phone") ? (*body)["phone"] : Json(nullptr);
    }
    // This is a copy, so pharmacy_id goes into the answer and not into the stored row. A repeated
    // request id also gets 201 with the row first stored; a different name or phone in the repeat
    // is ignored.
    Json row = *books_.supplier(requestId);
    row["pharmacy_id"] = humans_.pharmacyId();
    return jsonAnswer(201, row);
}

FakeAnswer FakeAccountingSupplierLists::changeTerms(const RecordedRequest& request, const std::string& supplierId) {
    Json* row = books_.supplier(supplierId);
    if (row == nullptr) return FakeAnswer::problem(404, "NOT_FOUND", "No such supplier");
    const std::optional<Json> body = objectBody(request);
    static const std::vector<std::string> types{"SUPPLIES", "SERVICES", "COMMISSIONS", "MIXED", "NONE"};
    // The empty iterators stand in when there is no body. They are not compared with anything,
    // because the condition below tests `body` first and stops there.
    const auto days = body ? body->find("payment_days") : Json::const_iterator();
    const auto type = body ? body->find("withholding_type") : Json::const_iterator();
    // Two members with both keys found means no other key is present. Null is accepted for either
    // value, and 0 is a valid number of days.
    const bool fits = body && body->size() == 2 && days != body->end() && type != body->end() &&
                      (days->is_null() || (days->is_number_integer() && days->get<std::int64_t>() >= 0)) &&
                      (type->is_null() || (type->is_string() && std::ranges::count(types, type->get<std::string>()) == 1));
    if (!fits) return FakeAnswer::problem(400, "VALIDATION", "payment_days and withholding_type required");
    (*row)["payment_days"] = *days;
    (*row)["withholding_type"] = *type;
    FakeAnswer answer = jsonAnswer(200, *row);
    // The row has already changed when the connection is closed, so the caller loses the answer
    // but not the effect. The flag is cleared here alone: a change refused above leaves it set for
    // the next one.
    if (std::exchange(loseTerms_, false)) answer.delivered(FakeAnswer::Delivery::closeAfterRequest);
    return answer;
}

}  // namespace tovera::test
