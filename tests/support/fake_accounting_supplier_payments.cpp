/*
 * Plays the supplier payments of the accounting service: pay() settles bills or records an
 * advance, reverse() undoes one payment, and both get their journal entry from entryOf(). A
 * payment goes through two phases, first checks and sums that leave the books alone, then changes
 * to bills, notes and the payment list with no refusal in between. The stored payment records
 * which bills and credit notes it touched and by how much, and reverse() relies on exactly that to
 * put them back. Bills, notes and number sequences live in the shared FakeSupplierBooks.
 */
#include "support/fake_accounting_supplier_payments.h"

#include <algorithm>

#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"
#include "support/fake_accounting_service.h"
#include "support/fake_human_service.h"
#include "support/fake_supplier_books.h"

namespace tovera::test {
namespace {

constexpr char kPayments[] = "/payments";

FakeAnswer invalid(const std::string& detail) { return accountingRefusal(400, "PAYMENT_INVALID", detail); }
// A refusal that names the request's field it is about, as the service does.
FakeAnswer invalidField(const std::string& field) { return accountingRefusal(400, "PAYMENT_INVALID", field, {{"field", field}}); }

// Writes an explicit null, so the key stays in the answer even when there is no value.
Json orNull(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// Keeps a missing, null or non-string member apart from a real text, so that "no type" stays an
// empty optional for the withholding sums.
std::optional<std::string> textOf(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// What a payment puts on one bill.
struct Allocation {
    // Points at the row in the books, not at a copy, so that moveBill changes the bill itself once
    // the checks are done.
    Json* bill;
    BigInteger amount;
};

// The same pairing for a credit note: the books' own row and how much of it this payment uses.
struct NoteUse {
    Json* note;
    BigInteger amount;
};

// The bill's paid and outstanding amounts moved by `paid` (negative to undo), with the state that follows.
void moveBill(Json& bill, const BigInteger& paid) {
    // A bill of 100 paid 40 has 60 outstanding and is "PARTLY_PAID"; moving it by -40 gives paid
    // 0, outstanding 100 and "CONFIRMED" again. Paid and outstanding move by the same amount, so
    // their sum stays the same.
    const BigInteger nowPaid = memberUnits(bill, "paid") + paid;
    const BigInteger outstanding = memberUnits(bill, "outstanding") - paid;
    bill["paid"] = moneyText(nowPaid);
    bill["outstanding"] = moneyText(outstanding);
    bill["status"] = outstanding == 0 ? "PAID" : nowPaid == 0 ? "CONFIRMED" : "PARTLY_PAID";
}

// The note's left moved by `used` (negative to give it back).
void moveNote(Json& note, const BigInteger& used) {
    const BigInteger left = memberUnits(note, "left") - used;
    note["left"] = moneyText(left);
    // The zero test comes first. A note of 50 with 20 used has 30 left and is "PARTLY_USED";
    // giving the 20 back makes left equal to the amount, so it is "OPEN" again.
    note["status"] = left == 0 ? "USED" : left == memberUnits(note, "amount") ? "OPEN" : "PARTLY_USED";
}

}  // namespace

std::optional<FakeAnswer> FakeAccountingSupplierPayments::route(const RecordedRequest& request, const std::string& path) {
    if (path == "/money-accounts" && request.method == "GET") return jsonAnswer(200, {{"items", Json(accounts_)}});
    if (path == kPayments && request.method == "POST") return pay(request);
    const std::string prefix = std::string(kPayments) + "/";
    // A GET of plain "/payments" has no trailing slash and ends here unanswered;
    // FakeAccountingSupplierLists::route answers that list.
    if (!path.starts_with(prefix)) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    if (request.method == "GET" && rest.find('/') == std::string::npos) {
        const Json* payment = books_.payment(rest);
        if (payment == nullptr) return accountingRefusal(404, "PAYMENT_NOT_FOUND", "no such payment");
        return jsonAnswer(200, *payment);
    }
    // The 8 is the length of "/reverse": from "/payments/p1/reverse" the rest is "p1/reverse", and
    // cutting 8 characters leaves "p1".
    if (request.method == "POST" && rest.ends_with("/reverse")) return reverse(request, rest.substr(0, rest.size() - 8));
    return std::nullopt;
}

const Json* FakeAccountingSupplierPayments::account(const std::string& id) const {
    // An archived account is treated like an unknown one, so a payment cannot be made from it.
    const auto found = std::find_if(accounts_.begin(), accounts_.end(), [&id](const Json& row) { return memberText(row, "id") == id; });
    return found == accounts_.end() || found->value("archived", false) ? nullptr : &*found;
}

FakeAnswer FakeAccountingSupplierPayments::pay(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return invalid("a JSON object");
    // Recorded before the other checks, so paid_ also holds the bodies of payments that are
    // refused further down.
    paid_.push_back(*body);
    const std::string supplierId = memberText(*body, "supplierId");
    const Json* supplier = books_.supplier(supplierId);
    if (supplier == nullptr) return accountingRefusal(404, "SUPPLIER_NOT_FOUND", "no such supplier");
    const std::string date = memberText(*body, "date");
    if (date.size() != 10) return invalidField("date");
    const WithholdingRates rates = WithholdingRates::of(&service_.settings());
    const std::optional<std::string> supplierType = textOf(*supplier, "withholding_type");

    // The missing key is what makes a payment an advance. An "allocations" that is present but
    // empty is refused, not taken as an advance.
    const bool advance = !body->contains("allocations");
    std::vector<Allocation> allocations;
    std::vector<NoteUse> uses;
    std::vector<WithholdingPreviewLine> lines;
    BigInteger gross = 0;
    BigInteger credit = 0;
    if (advance) {
        if (body->contains("useCreditNotes")) return invalid("credit notes are used on bills");
        gross = memberUnits(*body, "amount");
        if (gross <= 0) return invalidField("amount");
        for (const Json& note : books_.creditNotes) {
            // Notes that came from an advance do not block a further advance; any other note of
            // this supplier with something left does, unless it is reversed.
            const bool owedBack = memberText(note, "source") != "ADVANCE" && memberText(note, "status") != "REVERSED" &&
                                  memberUnits(note, "left") > 0;
            if (owedBack && memberText(note.value("supplier", Json::object()), "id") == supplierId) {
                return accountingRefusal(409, "PAY_BACKS_FIRST", "the supplier has credit notes to use or refund");
            }
        }
        // An advance has no bill to take a type or a net share from, so its whole amount is one
        // line under the supplier's own type.
        lines.push_back({gross, supplierType});
    } else {
        const Json& given = (*body)["allocations"];
        if (!given.is_array() || given.empty()) return invalidField("allocations");
        for (const Json& item : given) {
            Json* bill = item.is_object() ? books_.bill(memberText(item, "billId")) : nullptr;
            // A bill of another supplier is refused just like an unknown one.
            if (bill == nullptr || memberText((*bill)["supplier"], "id") != supplierId) return invalidField("billId");
            const std::string status = memberText(*bill, "status");
            if (status != "CONFIRMED" && status != "PARTLY_PAID") return accountingRefusal(409, "BILL_STATUS", status);
            if (bill->value("onHold", false)) return accountingRefusal(409, "BILL_ON_HOLD", "the bill is on hold");
            const BigInteger amount = memberUnits(item, "amount");
            if (amount <= 0) return invalidField("amount");
            if (amount > memberUnits(*bill, "outstanding")) return accountingRefusal(409, "BILL_OVERPAID", memberText(*bill, "number"));
            // The dates are compared as text, which gives the right order for days written year
            // first: "2026-03-05" sorts before "2026-03-10". Paying on the bill's own day is
            // allowed.
            if (date < memberText(*bill, "billDate")) return accountingRefusal(409, "PAYMENT_BEFORE_BILL", "date");
            allocations.push_back({bill, amount});
            gross += amount;
        }
        const Json notes = body->value("useCreditNotes", Json::array());
        if (!notes.is_array()) return invalidField("useCreditNotes");
        for (const Json& item : notes) {
            Json* note = item.is_object() ? books_.creditNote(memberText(item, "creditNoteId")) : nullptr;
            if (note == nullptr || memberText((*note)["supplier"], "id") != supplierId) {
                return accountingRefusal(404, "CREDIT_NOTE_NOT_FOUND", "no such credit note");
            }
            if (memberText(*note, "status") == "REVERSED" || memberUnits(*note, "left") <= 0) {
                return accountingRefusal(409, "CREDIT_NOTE_STATUS", memberText(*note, "status"));
            }
            const BigInteger amount = memberUnits(item, "amount");
            if (amount <= 0) return invalidField("amount");
            if (amount > memberUnits(*note, "left")) return accountingRefusal(409, "CREDIT_NOTE_EXCEEDED", memberText(*note, "number"));
            uses.push_back({note, amount});
            credit += amount;
        }
        // Credit equal to the bills is allowed and leaves no money to pay; more would make the net
        // amount negative.
        if (credit > gross) return invalid("the credit notes cover more than the bills");
        BigInteger remaining = credit;
        for (const Allocation& allocation : allocations) {
            // The credit is used up on the bills in the order given, and withholding is worked out
            // on what remains. With bills of 100 and 50 and a credit of 120, the first takes 100
            // and the second 20, so the lines start from 0 and 30.
            const BigInteger applied = std::min(remaining, allocation.amount);
            remaining -= applied;
            lines.push_back({shareBeforeVat(allocation.amount - applied, memberUnits(*allocation.bill, "netTotal"),
                                            memberUnits(*allocation.bill, "total")),
                             textOf(*allocation.bill, "withholdingTypeSnapshot")});
        }
    }
    const WithholdingPreview withholding(lines, rates, credit > 0);
    // A gross of 1000 with 200 of credit and 10 withheld leaves 790 to pay out.
    const BigInteger net = gross - credit - withholding.withheld;
    const std::string accountId = memberText(*body, "moneyAccountId");
    const Json* from = account(accountId);
    // Bills fully covered by credit notes need no money account. This check also guarantees that
    // `from` is set wherever net is above zero, which the moneyAccount line further down depends
    // on.
    if ((net > 0 || advance) && from == nullptr) return invalidField("moneyAccountId");

    std::optional<std::string> type = supplierType;
    std::optional<std::string> rate;
    // One rate can be shown only when a single type applied. With two or more the type becomes
    // "MIXED" and the rate stays null; with none the supplier's own type is shown without a rate.
    if (withholding.typesWithRate.size() >= 2) {
        type = "MIXED";
    } else if (withholding.typesWithRate.size() == 1) {
        type = *withholding.typesWithRate.begin();
        rate = rates.rateOf(type);
    }
    // The books start changing here, after the last refusal, so a refused payment uses up no id or
    // number.
    const std::string id = books_.nextId("payment");
    const std::string number = books_.nextNumber("PAY");
    BigInteger advanceCredit = 0;
    Json paidBills = Json::array();
    for (const Allocation& allocation : allocations) {
        Json& bill = *allocation.bill;
        moveBill(bill, allocation.amount);
        // The bill keeps its own row for the payment under the payment's id; reverse() looks for
        // that id to mark the row "REVERSED".
        bill["payments"].push_back({{"id", id}, {"number", number}, {"date", date}, {"status", "POSTED"},
                                    {"amount", moneyText(allocation.amount)}, {"withholding", nullptr}});
        paidBills.push_back({{"id", memberText(bill, "id")}, {"number", memberText(bill, "number")},
                             {"invoiceNumber", bill.value("invoiceNumber", Json())}, {"amount", moneyText(allocation.amount)}});
    }
    Json usedNotes = Json::array();
    for (const NoteUse& use : uses) {
        moveNote(*use.note, use.amount);
        if (memberText(*use.note, "source") == "ADVANCE") advanceCredit += use.amount;
        usedNotes.push_back({{"id", memberText(*use.note, "id")}, {"number", memberText(*use.note, "number")},
                             {"source", memberText(*use.note, "source")}, {"amount", moneyText(use.amount)}});
    }
    // Bills covered entirely by notes that did not come from an advance move no money and withhold
    // nothing, so their payment keeps a null entry.
    const bool posts = net > 0 || withholding.withheld > 0 || advanceCredit > 0 || advance;
    Json payment = {{"id", id},
                    {"number", number},
                    {"kind", advance ? "ADVANCE" : "BILLS"},
                    {"status", "POSTED"},
                    {"date", date},
                    {"pharmacy", {{"name", "Tovera Pharmacy"}, {"legalName", "Tovera Pharmacy LLC"}}},
                    {"supplier", {{"id", supplierId},
                                  {"name", supplier->value("display_name", "")},
                                  {"legalName", supplier->value("legal_name", "")},
                                  {"taxNumber", supplier->value("tax_number", Json())}}},
                    {"gross", moneyText(gross)},
                    {"withholding", moneyText(withholding.withheld)},
                    {"netPaid", moneyText(net)},
                    {"creditUsed", moneyText(credit)},
                    {"withholdingBasis", {{"type", orNull(type)},
                                          {"rate", orNull(rate)},
                                          {"floor", orNull(rates.withholdingFloor)},
                                          {"base", moneyText(withholding.base)},
                                          {"reason", withholding.reason}}},
                    {"bills", std::move(paidBills)},
                    {"creditNotes", std::move(usedNotes)},
                    {"createdByName", service_.humans().callerName(request)},
                    {"createdAt", books_.today + "T09:30:00Z"},
                    {"entry", nullptr}};
    // This must be set before entryOf() runs, which reads the account's id from the payment
    // whenever the net amount is not zero.
    if (net > 0) payment["moneyAccount"] = {{"id", accountId}, {"name", memberText(*from, "name")}};
    if (posts) payment["entry"] = entryOf(payment, false);
    if (advance) {
        // The note is for the gross, so the supplier's credit includes the part withheld. Its
        // "ADVANCE" source is what the checks in pay() look at when a later payment is made.
        Json& note = books_.addCreditNote(supplierId, moneyText(gross));
        note["source"] = "ADVANCE";
        note["sourceRef"] = number;
        payment["advanceCreditNote"] = {{"id", memberText(note, "id")}, {"status", "OPEN"}};
    }
    // The list gets a copy, so everything the payment should keep, the advance's note id included,
    // has to be filled in before this line.
    books_.payments.push_back(payment);
    return jsonAnswer(201, payment);
}

// What the supplier is owed falls by what was paid and withheld; the money leaves its drawer or bank, the tax is owed to the state.
Json FakeAccountingSupplierPayments::entryOf(const Json& payment, bool reversal) {
    if (postings_ == nullptr) return {{"number", books_.nextNumber("JE")}};
    const BigInteger net = memberUnits(payment, "netPaid");
    const BigInteger withheld = memberUnits(payment, "withholding");
    // For 790 paid and 10 withheld, the first line carries 800 on one side, and the lines below
    // put 790 and 10 on the other, so the entry balances. A zero part gets no line.
    std::vector<FakeAccountingPostings::Line> lines{{"2101", net + withheld, 0}};
    if (net != 0) lines.push_back({postings_->moneyAccountCode(memberText(payment["moneyAccount"], "id")).value_or(""), 0, net});
    if (withheld != 0) lines.push_back({"2140", 0, withheld});
    if (reversal) {
        // A reversal has the same accounts and amounts with the sides swapped, so the two entries
        // cancel out. It is posted under the payment's own date.
        for (FakeAccountingPostings::Line& line : lines) std::swap(line.debit, line.credit);
    }
    const std::string what = "Payment " + memberText(payment, "number") + " to " + memberText(payment["supplier"], "name");
    return postings_->post(memberText(payment, "date"), "SUPPLIER_PAYMENT", reversal ? "Reversal of " + what : what, std::move(lines));
}

FakeAnswer FakeAccountingSupplierPayments::reverse(const RecordedRequest& request, const std::string& id) {
    Json* payment = books_.payment(id);
    if (payment == nullptr) return accountingRefusal(404, "PAYMENT_NOT_FOUND", "no such payment");
    const std::optional<Json> body = objectBody(request);
    const std::string reason = body ? memberText(*body, "reason") : std::string();
    if (reason.empty() || reason.size() > 2000) return accountingRefusal(400, "VALIDATION_ERROR", "reason");
    // Without this a second reversal would give the same amounts back to the bills and notes
    // again.
    if (memberText(*payment, "status") == "REVERSED") return invalid("already reversed");
    if (reconciled_.contains(id)) return accountingRefusal(409, "UNRECONCILE_FIRST", "matched to a bank line");
    if (payment->contains("advanceCreditNote")) {
        Json* note = books_.creditNote(memberText((*payment)["advanceCreditNote"], "id"));
        // An advance can be undone only while its note is whole. If any of it was used, left is
        // below the amount and the reversal stops here, before a row has changed.
        if (note != nullptr && memberUnits(*note, "left") != memberUnits(*note, "amount")) {
            return accountingRefusal(409, "CREDIT_NOTE_USED", memberText(*note, "number"));
        }
        if (note != nullptr) {
            (*note)["status"] = "REVERSED";
            (*note)["left"] = "0.0000";
            (*payment)["advanceCreditNote"]["status"] = "REVERSED";
        }
    }
    for (const Json& paid : (*payment)["bills"]) {
        Json* bill = books_.bill(memberText(paid, "id"));
        if (bill == nullptr) continue;
        // The amount comes from the payment's own record of the bill and is negated, so only this
        // payment's share is undone and other payments on the bill stay.
        moveBill(*bill, -memberUnits(paid, "amount"));
        for (Json& line : (*bill)["payments"]) {
            if (memberText(line, "id") == id) line["status"] = "REVERSED";
        }
    }
    for (const Json& used : (*payment)["creditNotes"]) {
        // Gives each used note back what this payment took from it, the mirror of the moveNote
        // call in pay().
        if (Json* note = books_.creditNote(memberText(used, "id"))) moveNote(*note, -memberUnits(used, "amount"));
    }
    (*payment)["status"] = "REVERSED";
    (*payment)["reversedByName"] = service_.humans().callerName(request);
    (*payment)["reversedAt"] = books_.today + "T15:00:00Z";
    (*payment)["reversalReason"] = reason;
    (*payment)["reversalEntry"] = entryOf(*payment, true);
    return jsonAnswer(200, *payment);
}

}  // namespace tovera::test
