/*
 * Serves the bill routes of a fake accounting service, from creating a bill through its status
 * changes to making a fixed asset out of one of its lines. The route method finds the stored bill
 * in the supplier books and hands it by reference to a handler, which changes it in place and
 * answers with a filled-in copy. A new bill starts as DRAFT, and sending it either parks it for
 * approval or confirms it, depending on the approval limit in the service's settings. Confirming
 * is also the step that makes assets for the lines marked for them, and such a line then keeps a
 * reference to its asset.
 */
#include "support/fake_accounting_bills.h"

#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"
#include "support/fake_accounting_assets.h"
#include "support/fake_accounting_service.h"
#include "support/fake_supplier_books.h"

namespace tovera::test {
namespace {

FakeAnswer refusedStatus() { return accountingRefusal(409, "BILL_STATUS", "The bill's status does not allow this"); }
FakeAnswer invalid(const std::string& detail) { return accountingRefusal(400, "VALIDATION_ERROR", detail); }

// Empty text counts as blank too, since the search then finds nothing.
bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

bool confirmedOrPartPaid(const Json& bill) {
    const std::string status = memberText(bill, "status");
    return status == "CONFIRMED" || status == "PARTLY_PAID";
}

// A line can become an asset only in these statuses, so PAID counts here although a paid bill can
// no longer be held or released.
bool inBooks(const Json& bill) { return confirmedOrPartPaid(bill) || memberText(bill, "status") == "PAID"; }

// Empty text is stored as null, which lets create test the invoice number with is_null alone.
Json textOrNull(const Json& object, const char* key) {
    const std::string text = memberText(object, key);
    return text.empty() ? Json(nullptr) : Json(text);
}

}  // namespace

FakeAccountingBills::FakeAccountingBills(FakeSupplierBooks& books, const FakeAccountingService& service,
                                         FakeAccountingAssets& assets)
    : books_(books), service_(service), assets_(assets) {}

// The key is looked for first because the settings are const, and operator[] on a const object
// cannot add a missing key.
bool FakeAccountingBills::vatRegistered() const {
    const Json& settings = service_.settings();
    return settings.contains("vatRegistered") && settings["vatRegistered"] == true;
}

// An empty result means the request is not one of these routes. The bill is looked up before the
// method is checked, so an unknown bill answers 404 whatever the method.
std::optional<FakeAnswer> FakeAccountingBills::route(const RecordedRequest& request, const std::string& path) {
    const std::string& method = request.method;
    if (path == "/bills" && method == "POST") return create(request);
    const std::string fromLine = "/fixed-assets/from-bill-line/";
    if (path.starts_with(fromLine) && method == "POST") return assetFromLine(request, path.substr(fromLine.size()));
    const std::string prefix = "/bills/";
    if (!path.starts_with(prefix)) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    const std::size_t slash = rest.find('/');
    // For "/bills/b7/approve" the slash is at 2, giving the id "b7" and later the verb "approve".
    // Without a slash the position is npos and substr takes the whole rest as the id.
    Json* bill = books_.bill(rest.substr(0, slash));
    if (bill == nullptr) return accountingRefusal(404, "BILL_NOT_FOUND", "No such bill");
    if (slash == std::string::npos) {
        if (method == "GET") return jsonAnswer(200, answerOf(*bill));
        return std::nullopt;
    }
    if (method != "POST") return std::nullopt;
    const std::string verb = rest.substr(slash + 1);
    if (verb == "invoice") return typeInvoice(request, *bill);
    return act(request, *bill, verb);
}

// Works on a copy, so a stored line keeps its bare account id while the answer shows the full
// account reference. An account that already has a "code" is left as it is.
Json FakeAccountingBills::answerOf(const Json& bill) const {
    Json answer = bill;
    for (Json& line : answer["lines"]) {
        const Json account = line.value("account", Json::object());
        if (!account.contains("code")) line["account"] = assets_.accountRef(account.value("id", Json()));
    }
    return answer;
}

FakeAnswer FakeAccountingBills::create(const RecordedRequest& request) {
    const Json body = objectBody(request).value_or(Json::object());
    const std::string supplierId = memberText(body, "supplierId");
    const Json* supplier = books_.supplier(supplierId);
    if (supplier == nullptr) return invalid("supplierId is not a supplier");
    // A supplier without an "active" member counts as active.
    if (supplier->value("active", true) != true) return accountingRefusal(409, "SUPPLIER_INACTIVE", "The supplier is not active");
    const std::string day = memberText(body, "billDate");
    if (day.size() != 10 || memberText(body, "invoiceDate") != day) return invalid("billDate and invoiceDate required");
    const Json lines = body.value("lines", Json());
    if (!lines.is_array() || lines.empty() || lines.size() > 200) return invalid("1 to 200 lines");
    // Taken before the lines are read because each line's id is built from it: the second line
    // gets this id followed by "-line-2".
    const std::string id = books_.nextId("bill");
    Json stored = Json::array();
    BigInteger net = 0;
    BigInteger vat = 0;
    for (const Json& line : lines) {
        // The bill is stored only after the loop, so one bad line refuses the request and leaves
        // no bill behind.
        if (!line.is_object() || memberText(line, "accountId").empty() || memberUnits(line, "net") <= 0) {
            return invalid("every line needs an account and a net above zero");
        }
        // Sums stay in exact units and become text only at the end. Lines of net 100 with VAT 14
        // and net 50 without give 150, 14 and a total of 164.
        net += memberUnits(line, "net");
        vat += memberUnits(line, "vat");
        Json kept = {{"id", id + "-line-" + std::to_string(stored.size() + 1)},
                     {"lineNo", stored.size() + 1},
                     {"account", {{"id", line["accountId"]}}},
                     {"description", textOrNull(line, "description")},
                     {"net", moneyText(memberUnits(line, "net"))},
                     {"vat", moneyText(memberUnits(line, "vat"))}};
        if (line.contains("fixedAsset")) kept["fixedAsset"] = line["fixedAsset"];
        stored.push_back(std::move(kept));
    }
    const Json days = supplier->value("payment_days", Json(nullptr));
    const Json invoice = textOrNull(body, "invoiceNumber");
    const std::string total = moneyText(net + vat);
    const Json& settings = service_.settings();
    // The due date stays null unless the supplier has a whole number of payment days. VAT is
    // deductible only with both a registration and an invoice number, so a bill created without a
    // number gets its flag in typeInvoice.
    books_.bills.push_back(
        {{"id", id},
         {"number", books_.nextNumber("BILL")},
         {"supplier", books_.supplierRef(supplierId)},
         {"branchId", textOrNull(body, "branchId")},
         {"source", "MANUAL"},
         {"invoiceNumber", invoice},
         {"invoiceDate", day},
         {"billDate", day},
         {"dueDate", days.is_number_integer() ? Json(dayPlus(day, days.get<std::int64_t>())) : Json()},
         {"netTotal", moneyText(net)},
         {"vatTotal", moneyText(vat)},
         {"total", total},
         {"withholdingTypeSnapshot", supplier->value("withholding_type", Json(nullptr))},
         {"vatDeductible", vatRegistered() && !invoice.is_null()},
         {"status", "DRAFT"},
         {"onHold", false},
         {"paid", "0.0000"},
         {"outstanding", total},
         {"createdByName", "Owner"},
         {"statusBasis",
          {{"due", {{"paymentDays", days}}},
           {"approval", {{"approvalLimit", settings.value("approvalLimit", Json(nullptr))}}},
           {"vat", {{"basis", vat > 0 ? "14% on the lines marked with VAT" : "No VAT on this bill"}}}}},
         {"lines", std::move(stored)},
         {"payments", Json::array()}});
    // A reference to the stored bill, so that what send changes is both kept and answered.
    Json& bill = books_.bills.back();
    if (body.value("submit", false) == true) send(bill);
    return jsonAnswer(201, answerOf(bill));
}

// Only a total strictly above the limit waits: with a limit of 1000, a bill of 1000 is confirmed
// at once and one of 1000.01 waits. A limit that is not text, such as null, means no approval is
// needed.
void FakeAccountingBills::send(Json& bill) {
    const Json limit = service_.settings().value("approvalLimit", Json(nullptr));
    if (limit.is_string() && memberUnits(bill, "total") > amountUnits(limit.get<std::string>())) {
        bill["status"] = "WAITING_APPROVAL";
        return;
    }
    confirm(bill);
}

void FakeAccountingBills::confirm(Json& bill) {
    bill["status"] = "CONFIRMED";
    for (Json& line : bill["lines"]) {
        // A line that already has its asset is skipped, so it never gets a second one here.
        if (!line.contains("fixedAsset") || line.contains("asset")) continue;
        std::optional<std::string> made;
        // Deductible VAT is not part of the cost: net 100 with VAT 14 costs 100 when deductible
        // and 114 otherwise.
        const std::string cost = bill["vatDeductible"] == true ? memberText(line, "net")
                                                               : moneyText(memberUnits(line, "net") + memberUnits(line, "vat"));
        // The answer is dropped and only the id in made counts. If no asset is made the bill still
        // stays confirmed, and assetFromLine can make one for that line later.
        assets_.addFromBillLine(line["fixedAsset"], cost, memberText(bill, "billDate"), memberText(line["account"], "id"), made);
        if (made) line["asset"] = {{"id", *made}, {"number", memberText(*assets_.asset(*made), "number")}};
    }
}

// An action not known here gives an empty result and changes nothing. The reason is checked before
// the status, so a decline without one answers 400 even when the status would refuse it as well.
std::optional<FakeAnswer> FakeAccountingBills::act(const RecordedRequest& request, Json& bill, const std::string& action) {
    const Json body = objectBody(request).value_or(Json::object());
    const std::string reason = memberText(body, "reason");
    const std::string status = memberText(bill, "status");
    const bool held = bill.value("onHold", false) == true;
    const bool needsReason = action == "decline" || action == "hold" || action == "reverse";
    if (needsReason && blank(reason)) return invalid("reason required");
    if (action == "submit" || action == "discard") {
        if (status != "DRAFT") return refusedStatus();
        // Checked again because the supplier may have been made inactive since the draft was
        // created. Discarding is still allowed then.
        const Json* supplier = books_.supplier(memberText(bill["supplier"], "id"));
        if (action == "submit" && supplier != nullptr && supplier->value("active", true) != true) {
            return accountingRefusal(409, "SUPPLIER_INACTIVE", "The supplier is not active");
        }
        if (action == "submit") {
            send(bill);
        } else {
            bill["status"] = "DISCARDED";
        }
    } else if (action == "approve" || action == "decline") {
        if (status != "WAITING_APPROVAL") return refusedStatus();
        if (action == "approve") {
            bill["approvedByName"] = "Owner";
            confirm(bill);
        } else {
            bill["status"] = "DECLINED";
            bill["declineReason"] = reason;
        }
    } else if (action == "hold" || action == "release") {
        // Holding twice answers BILL_ON_HOLD, while releasing a bill that is not held answers
        // BILL_STATUS.
        if (!confirmedOrPartPaid(bill)) return refusedStatus();
        if (action == "hold" && held) return accountingRefusal(409, "BILL_ON_HOLD", "The bill is on hold");
        if (action == "release" && !held) return refusedStatus();
        bill["onHold"] = action == "hold";
        bill["holdReason"] = action == "hold" ? Json(reason) : Json(nullptr);
    } else if (action == "reverse") {
        // Only a confirmed manual bill with nothing paid can be reversed, and a held one must be
        // released first.
        if (status != "CONFIRMED" || memberText(bill, "source") != "MANUAL" || memberUnits(bill, "paid") != 0) return refusedStatus();
        if (held) return accountingRefusal(409, "BILL_ON_HOLD", "The bill is on hold");
        bill["status"] = "REVERSED";
        bill["reverseReason"] = reason;
    } else {
        return std::nullopt;
    }
    return jsonAnswer(200, answerOf(bill));
}

FakeAnswer FakeAccountingBills::typeInvoice(const RecordedRequest& request, Json& bill) {
    const Json body = objectBody(request).value_or(Json::object());
    const std::string number = memberText(body, "invoiceNumber");
    if (blank(number) || memberText(body, "invoiceDate").size() != 10) return invalid("invoiceNumber and invoiceDate required");
    // An invoice number can be typed in only once; a bill that has one is refused.
    if (!memberText(bill, "invoiceNumber").empty()) return refusedStatus();
    bill["invoiceNumber"] = number;
    bill["invoiceDate"] = body["invoiceDate"];
    // The bill now has its invoice number, so the registration alone decides.
    bill["vatDeductible"] = vatRegistered();
    return jsonAnswer(200, answerOf(bill));
}

FakeAnswer FakeAccountingBills::assetFromLine(const RecordedRequest& request, const std::string& lineId) {
    for (Json& bill : books_.bills) {
        for (Json& line : bill["lines"]) {
            if (memberText(line, "id") != lineId) continue;
            // A line gives at most one asset, whether made here or on confirming.
            if (!inBooks(bill) || line.contains("asset")) return refusedStatus();
            const BigInteger net = memberUnits(line, "net");
            const BigInteger cost = bill.value("vatDeductible", false) == true ? net : net + memberUnits(line, "vat");
            std::optional<std::string> made;
            // The request describes the asset, but its cost, day and account come from the bill.
            FakeAnswer answer = assets_.addFromBillLine(objectBody(request).value_or(Json::object()), moneyText(cost),
                                                        memberText(bill, "billDate"), memberText(line["account"], "id"), made);
            // The line is marked only when an asset was really made, so a refused request can be
            // tried again.
            if (made) line["asset"] = {{"id", *made}, {"number", memberText(*assets_.asset(*made), "number")}};
            return answer;
        }
    }
    return accountingRefusal(404, "BILL_LINE_NOT_FOUND", "No such bill line");
}

}  // namespace tovera::test
