/*
 * Answers the insurance company and claim requests from records held in memory, so a claim's state
 * changes only through the calls made here. A request is noted first, then the claim is looked up,
 * and its status decides whether marking it sent or closing it is allowed. Both actions edit the
 * stored claim in place and add the request body to the list of changes, so later reads show the
 * result. The open amount is worked out again whenever the settled amounts are written here.
 */
#include "support/fake_accounting_insurance.h"

#include <QDate>
#include <QString>

#include "protocol/core/exact_values.h"

namespace tovera::test {
namespace {

// Open is what was claimed less what was received, withheld and rejected: 100 claimed with 60
// received, 5 withheld and 0 rejected leaves 35. Run it after any change to those amounts, since
// "open" is stored and does not follow them by itself.
void settleOpen(Json& claim) {
    Json& settled = claim["settled"];
    const BigInteger open = memberUnits(claim["totals"], "claimed") - memberUnits(settled, "received") -
                            memberUnits(settled, "withheld") - memberUnits(settled, "rejected");
    settled["open"] = moneyText(open);
}

// The fixed length of ten keeps days in one zero-padded form, which lets markSent compare them as
// plain text. The calendar check turns down days such as 2025-02-30.
bool isDay(const std::string& day) {
    return day.size() == 10 && QDate::fromString(QString::fromStdString(day), Qt::ISODate).isValid();
}

std::string trimmed(const std::string& value) {
    const auto first = value.find_first_not_of(" \t\n\r");
    // Blank text has no first character to cut from, so it returns empty before the length is
    // worked out.
    if (first == std::string::npos) return {};
    return value.substr(first, value.find_last_not_of(" \t\n\r") - first + 1);
}

}  // namespace

// An "open" sent in by the caller is overwritten. Settled amounts that are left out start at zero,
// so settleOpen has all three to subtract.
void FakeAccountingInsurance::addClaim(Json claim) {
    if (!claim.contains("settled")) claim["settled"] = Json::object();
    for (const char* key : {"received", "withheld", "rejected"}) {
        if (!claim["settled"].contains(key)) claim["settled"][key] = "0.0000";
    }
    settleOpen(claim);
    claims_.push_back(std::move(claim));
}

std::optional<Json> FakeAccountingInsurance::claim(const std::string& id) const {
    for (const Json& each : claims_) {
        if (memberText(each, "id") == id) return each;
    }
    return std::nullopt;
}

// The first four bytes are the signature a zip file, and so an xlsx file, starts with; the rest is
// plain text. The same claim gives the same bytes, so a download can be compared with this result.
std::string FakeAccountingInsurance::workbookOf(const Json& claim) {
    return std::string("PK\x03\x04", 4) + "claim " + memberText(claim, "number") + " lines " +
           std::to_string(claim.value("lines", Json::array()).size());
}

// Points into the stored list so that actions change the claim itself. Adding a claim may move the
// list and end the pointer's use.
Json* FakeAccountingInsurance::find(const std::string& id) {
    for (Json& each : claims_) {
        if (memberText(each, "id") == id) return &each;
    }
    return nullptr;
}

std::optional<FakeAnswer> FakeAccountingInsurance::route(const RecordedRequest& request, const std::string& path) {
    const std::string root = "/api/v1/pos/credit";
    if (path == root + "/insurance-companies" && request.method == "GET") {
        requests_.push_back(request);
        return jsonAnswer(200, {{"items", Json(companies_)}});
    }
    const std::string claims = root + "/claims";
    if (path == claims && request.method == "GET") {
        requests_.push_back(request);
        return list(request);
    }
    if (!path.starts_with(claims + "/")) return std::nullopt;
    // Noted before the claim is looked up, so a request that ends in 404 is recorded too.
    requests_.push_back(request);
    std::string rest = path.substr(claims.size() + 1);
    const auto slash = rest.find('/');
    const std::string id = rest.substr(0, slash);
    // The action keeps its leading slash: "c-1/sent" gives the id "c-1" and the action "/sent",
    // while a bare "c-1" gives an empty action.
    const std::string action = slash == std::string::npos ? std::string() : rest.substr(slash);
    Json* found = find(id);
    if (found == nullptr) return accountingRefusal(404, "NOT_FOUND", "No such claim");
    if (action.empty() && request.method == "GET") return jsonAnswer(200, *found);
    if (action == "/export.xlsx" && request.method == "GET") {
        return FakeAnswer::text(200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", workbookOf(*found));
    }
    if (action == "/sent" && request.method == "POST") return markSent(request, *found);
    if (action == "/close" && request.method == "POST") return close(request, *found);
    return std::nullopt;
}

FakeAnswer FakeAccountingInsurance::list(const RecordedRequest& request) const {
    const std::optional<std::string> company = queryValue(request, "companyId");
    const std::optional<std::string> status = queryValue(request, "status");
    const std::optional<std::string> year = queryValue(request, "year");
    Json items = Json::array();
    for (const Json& each : claims_) {
        if (company && memberText(each, "companyId") != *company) continue;
        if (status && memberText(each, "status") != *status) continue;
        // The dash makes the whole year match, so "202" does not pick up "2025-06".
        if (year && !memberText(each, "month").starts_with(*year + "-")) continue;
        Json row = each;
        // Taken off the copy only; reading a single claim still returns its lines.
        row.erase("lines");
        items.push_back(std::move(row));
    }
    return jsonAnswer(200, {{"items", items}});
}

FakeAnswer FakeAccountingInsurance::markSent(const RecordedRequest& request, Json& claim) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return accountingRefusal(400, "VALIDATION_ERROR", "body required");
    if (memberText(claim, "status") != "READY") return accountingRefusal(409, "CONFLICT", "Only a ready claim can be marked sent");
    const std::string day = memberText(*body, "sentOn");
    // A making time is cut to its day first, so a claim can be sent on the day it was made. Both
    // ends of the range are allowed.
    if (!isDay(day) || day < memberText(claim, "madeOn").substr(0, 10) || day > today_) {
        return accountingRefusal(400, "VALIDATION_ERROR", "sentOn must lie between the claim's making and today");
    }
    claim["status"] = "SENT";
    claim["sentOn"] = day;
    claim["statusBasis"] = "Sent on " + day + "; waiting for the company's payment";
    changes_.emplace_back(memberText(claim, "id"), *body);
    return jsonAnswer(200, claim);
}

FakeAnswer FakeAccountingInsurance::close(const RecordedRequest& request, Json& claim) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return accountingRefusal(400, "VALIDATION_ERROR", "body required");
    const std::string status = memberText(claim, "status");
    if (status != "SENT" && status != "PARTLY_PAID") {
        return accountingRefusal(409, "CONFLICT", "Only a sent or partly paid claim can be closed");
    }
    const std::string reason = memberText(*body, "reason");
    // The reason must arrive already trimmed; one with outer spaces is refused, not repaired. The
    // limit of 500 counts UTF-16 units, not bytes, so a two-byte UTF-8 letter counts once.
    if (trimmed(reason).empty() || reason != trimmed(reason) || QString::fromStdString(reason).size() > 500) {
        return accountingRefusal(400, "VALIDATION_ERROR", "a reason is required");
    }
    Json& settled = claim["settled"];
    // Reads "open" before settleOpen replaces it: with 35 open and 0 rejected, rejected becomes 35
    // and open then comes out as 0.
    settled["rejected"] = moneyText(memberUnits(settled, "rejected") + memberUnits(settled, "open"));
    settleOpen(claim);
    claim["status"] = "CLOSED";
    claim["statusBasis"] = "Closed: " + reason;
    changes_.emplace_back(memberText(claim, "id"), *body);
    return jsonAnswer(200, claim);
}

}  // namespace tovera::test
