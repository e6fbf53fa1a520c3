// The approval, disposal and file routes of the fake's asset books.
#include <algorithm>

#include "protocol/core/exact_values.h"
#include "support/fake_accounting_assets.h"

namespace tovera::test {
namespace {

// 5 MB is 5,242,880 bytes here; attach refuses only what is larger, so a file of exactly this size
// is kept.
constexpr long long kFileLimit = 5LL * 1024 * 1024;

// An empty text counts as blank too, since nothing is found in it either.
bool blank(const std::string& text) { return text.find_first_not_of(" \t\n") == std::string::npos; }

// Looks at the form of the text and not at the calendar. Days written year first with a fixed
// width sort as text in date order, which is how reviewOf compares them.
bool isDay(const std::string& day) {
    return day.size() == 10 && day[4] == '-' && day[7] == '-' &&
           std::all_of(day.begin(), day.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

// One line of an entry with its amounts as money text. Callers give 0 for the side that does not
// apply, and the readers of the entry tell the sides apart by which one is above zero.
Json line(const Json& account, const BigInteger& debit, const BigInteger& credit) {
    return {{"account", account}, {"debit", moneyText(debit)}, {"credit", moneyText(credit)}};
}

FakeAnswer statusRefusal() { return accountingRefusal(409, "ASSET_STATUS", "the asset's status does not allow that"); }

}  // namespace

// A new asset starts ACTIVE, so a test calls this to move it back before approval. The posted
// count goes to 0 because answerOf reads the stored count for any status but ACTIVE, which makes
// every charge show as DUE. An unknown id changes nothing.
void FakeAccountingAssets::awaitApproval(const std::string& id) {
    Json* stored = storedAsset(id);
    if (stored == nullptr) return;
    (*stored)["status"] = "WAITING_APPROVAL";
    (*stored)["posted"] = 0;
}

std::optional<std::string> FakeAccountingAssets::attachmentOf(const std::string& id) const {
    const auto found = attachments_.find(id);
    if (found == attachments_.end()) return std::nullopt;
    return found->second;
}

// The verb is what follows the asset's id in the path. None means that the verb and method pair is
// not handled here, and route then goes on to try the reversal of a charge.
std::optional<FakeAnswer> FakeAccountingAssets::recordAction(const RecordedRequest& request, Json& stored, const std::string& verb) {
    const std::string& method = request.method;
    if (verb == "approve" && method == "POST") return approve(stored);
    if (verb == "decline" && method == "POST") return decline(request, stored);
    if (verb == "disposal/preview" && method == "POST") return previewDisposal(request, stored);
    if (verb == "disposal" && method == "POST") return dispose(request, stored);
    if (verb == "disposal/undo" && method == "POST") return undoDisposal(request, stored);
    if (verb == "attachment" && method == "POST") return attach(request, stored);
    if (verb == "attachment" && method == "GET") {
        const std::optional<std::string> bytes = attachmentOf(memberText(stored, "id"));
        if (!bytes) return accountingRefusal(404, "ASSET_ATTACHMENT_NOT_FOUND", "no file");
        return FakeAnswer::text(200, "application/octet-stream", *bytes);
    }
    return std::nullopt;
}

// The status is set before the answer is built: once ACTIVE, answerOf counts the charges due by
// today as posted, so the reply already shows them.
FakeAnswer FakeAccountingAssets::approve(Json& stored) {
    if (stored["status"] != "WAITING_APPROVAL") return statusRefusal();
    stored["status"] = "ACTIVE";
    stored["version"] = stored["version"].get<long long>() + 1;
    return jsonAnswer(200, answerOf(stored));
}

// The reason is checked before the status, so a blank reason gets 400 even for an asset that is
// not waiting for approval.
FakeAnswer FakeAccountingAssets::decline(const RecordedRequest& request, Json& stored) {
    const std::string reason = memberText(objectBody(request).value_or(Json::object()), "reason");
    if (blank(reason)) return accountingRefusal(400, "INVALID_INPUT", "reason required");
    if (stored["status"] != "WAITING_APPROVAL") return statusRefusal();
    stored["status"] = "DECLINED";
    stored["declineReason"] = reason;
    stored["version"] = stored["version"].get<long long>() + 1;
    return jsonAnswer(200, answerOf(stored));
}

// Gives the first refusal that applies, or none. The preview and the disposal both go through it,
// so they refuse the same bodies, and reviewOf may rely on what it has checked.
std::optional<FakeAnswer> FakeAccountingAssets::disposalProblem(const Json& body, const Json& stored) const {
    const auto refused = [](const std::string& detail) { return accountingRefusal(400, "INVALID_INPUT", detail); };
    if (stored["status"] != "ACTIVE" && stored["status"] != "FULLY_DEPRECIATED") return statusRefusal();
    if (!isDay(memberText(body, "date"))) return refused("date required");
    const std::string method = memberText(body, "method");
    const bool free = method == "DONATION" || method == "SCRAPPING";
    if (!free && method != "SALE" && method != "TRADE_IN") return refused("method unknown");
    const BigInteger amount = memberUnits(body, "amount");
    const bool intoMoney = body.contains("receivedAccountId");
    const bool fromSupplier = body.contains("supplierId");
    if (free && (amount != 0 || intoMoney || fromSupplier)) return refused("a donation or scrapping receives nothing");
    if (!free) {
        if (amount <= 0) return refused("amount must be above zero");
        // The two flags are equal when both or neither of the members were sent; exactly one must
        // say where the amount goes.
        if (intoMoney == fromSupplier) return refused("one of receivedAccountId and supplierId");
        if (fromSupplier && (method != "TRADE_IN" || !suppliers_.contains(memberText(body, "supplierId")))) {
            return refused("supplier unknown or not a trade-in");
        }
        if (intoMoney && std::none_of(moneyAccounts_.begin(), moneyAccounts_.end(), [&body](const Json& account) {
                return memberText(account, "id") == memberText(body, "receivedAccountId");
            })) {
            return refused("money account unknown");
        }
    }
    // An account that was not sent passes, because reviewOf then picks one itself. One that was
    // sent must be in the chart and have one of the given types.
    const auto fits = [this, &body](const char* key, const std::vector<std::string>& types) {
        if (!body.contains(key)) return true;
        const Json* node = chartNode([&](const Json& node) { return memberText(node, "id") == memberText(body, key); });
        return node != nullptr && std::find(types.begin(), types.end(), memberText(*node, "type")) != types.end();
    };
    if (!fits("gainAccountId", {"REVENUE"}) || !fits("lossAccountId", {"EXPENSE", "OTHER_EXPENSE"})) {
        return accountingRefusal(400, "INVALID_ACCOUNT", "gain or loss account does not fit");
    }
    return std::nullopt;
}

// Works out the whole disposal without changing the asset; disposalProblem must have passed first,
// since an unknown supplier would throw here. For example, a cost of 1200 with 300 accumulated and
// two charges of 100 still to post gives 500 accumulated and a book value of 700. A sale for 800
// is then a gain of 100: debits of 500 and 800 against credits of 1200 and 100.
Json FakeAccountingAssets::reviewOf(const Json& body, const Json& stored) const {
    const Json answered = answerOf(stored);
    const std::string date = memberText(body, "date");
    BigInteger accumulated = memberUnits(answered, "accumulated");
    Json first = Json::array();
    for (const Json& row : answered["schedule"]) {
        // Posted charges are already in the accumulated figure and reversed ones must stay out, so
        // only DUE rows are added. A charge dated on the disposal day itself still posts first.
        if (row["state"] != "DUE" || memberText(row, "date") > date) continue;
        accumulated += memberUnits(row, "amount");
        first.push_back({{"period", row["period"]},
                         {"date", row["date"]},
                         {"amount", row["amount"]},
                         {"basis", "Charge " + std::to_string(row["index"].get<long long>()) + " of the schedule"},
                         {"accumulatedAfter", moneyText(accumulated)}});
    }
    const BigInteger cost = memberUnits(answered, "cost");
    const BigInteger amount = memberUnits(body, "amount");
    const BigInteger book = cost - accumulated;
    const BigInteger result = amount - book;
    const auto byId = [&body](const char* key) {
        return [&body, key](const Json& node) { return memberText(node, "id") == memberText(body, key); };
    };
    const auto ofType = [](const char* type) { return [type](const Json& node) { return memberText(node, "type") == type; }; };
    const Json* gainNode = body.contains("gainAccountId") ? chartNode(byId("gainAccountId")) : chartNode(ofType("REVENUE"));
    const Json* lossNode = body.contains("lossAccountId") ? chartNode(byId("lossAccountId")) : chartNode(ofType("OTHER_EXPENSE"));
    // A chart without an OTHER_EXPENSE account falls back to its first EXPENSE account.
    if (lossNode == nullptr) lossNode = chartNode(ofType("EXPENSE"));
    // With no fitting account in the chart, the reference has an empty id, code and name.
    const Json gain = accountRef(gainNode ? (*gainNode)["id"] : Json(""));
    const Json loss = accountRef(lossNode ? (*lossNode)["id"] : Json(""));
    // Stays null for a donation or scrapping. Their amount is then 0, so the entry below never
    // reads an account from it.
    Json received = nullptr;
    if (body.contains("receivedAccountId")) {
        for (const Json& account : moneyAccounts_) {
            if (memberText(account, "id") != memberText(body, "receivedAccountId")) continue;
            received = {{"kind", "MONEY_ACCOUNT"}, {"name", account["name"]},
                        {"account", {{"id", account["id"]}, {"code", account.value("code", "1100")}, {"name", account["name"]}}}};
        }
    } else if (body.contains("supplierId")) {
        const std::string name = suppliers_.at(memberText(body, "supplierId"));
        received = {{"kind", "SUPPLIER"}, {"name", name}, {"account", {{"id", "acc-2100"}, {"code", "2100"}, {"name", "Suppliers"}}}};
    }
    // Lines of zero are left out, debits come before credits, and the two sides balance. With a
    // cost of 1200, 500 accumulated and 600 received the result is -100, so the debits are 500,
    // 600 and a loss of 100 against the credit of 1200.
    Json entry = Json::array();
    if (accumulated > 0) entry.push_back(line(answered["accumulatedAccount"], accumulated, 0));
    if (amount > 0) entry.push_back(line(received["account"], amount, 0));
    if (result < 0) entry.push_back(line(loss, -result, 0));
    entry.push_back(line(answered["assetAccount"], 0, cost));
    if (result > 0) entry.push_back(line(gain, 0, result));
    // The same entry in short form: the account's code and only the side that is above zero.
    Json lines = Json::array();
    for (const Json& posting : entry) {
        Json shown = {{"accountCode", posting["account"]["code"]}};
        if (memberUnits(posting, "debit") > 0) shown["debit"] = posting["debit"];
        if (memberUnits(posting, "credit") > 0) shown["credit"] = posting["credit"];
        lines.push_back(shown);
    }
    Json review = {{"date", date},
                   {"method", memberText(body, "method")},
                   {"cost", moneyText(cost)},
                   {"costBasis", "What it cost on " + memberText(answered, "purchaseDate")},
                   {"accumulated", moneyText(accumulated)},
                   {"accumulatedBasis", std::to_string(first.size()) + " charges post first"},
                   {"bookValue", moneyText(book)},
                   {"bookValueBasis", "Cost less accumulated depreciation"},
                   {"amount", moneyText(amount)},
                   {"gainOrLoss", moneyText(result)},
                   {"gainOrLossBasis", "Amount received less book value"},
                   {"gainAccount", gain},
                   {"lossAccount", loss},
                   {"postsFirst", first},
                   {"lines", lines},
                   {"entry", entry}};
    // Only the kind and name are told here; the account itself is already in the entry's line.
    if (!received.is_null()) review["received"] = {{"kind", received["kind"]}, {"name", received["name"]}};
    return review;
}

// Stores nothing. The full entry is taken out of the reply, since it is in the review only for
// dispose to keep with the asset.
FakeAnswer FakeAccountingAssets::previewDisposal(const RecordedRequest& request, const Json& stored) const {
    const Json body = objectBody(request).value_or(Json::object());
    if (std::optional<FakeAnswer> problem = disposalProblem(body, stored)) return *problem;
    Json review = reviewOf(body, stored);
    review.erase("entry");
    return jsonAnswer(200, review);
}

// The version is compared before the body is checked, so a stale or missing version gets
// ASSET_CHANGED whatever else is wrong with the request.
FakeAnswer FakeAccountingAssets::dispose(const RecordedRequest& request, Json& stored) {
    const Json body = objectBody(request).value_or(Json::object());
    if (!body.contains("version") || body["version"] != stored["version"]) {
        return accountingRefusal(409, "ASSET_CHANGED", "asset changed since it was read");
    }
    if (std::optional<FakeAnswer> problem = disposalProblem(body, stored)) return *problem;
    // Must be taken before the asset changes: the review reads the schedule as it stands under the
    // present status, and the lines below replace both the status and the posted count.
    const Json review = reviewOf(body, stored);
    // The charges due by the disposal date post before it.
    const long long posted = stored["status"] == "ACTIVE" ? dueBy(stored) : stored["posted"].get<long long>();
    // Once DISPOSED, answerOf goes by this stored count and no longer by today's date. With 5
    // charges posted and 2 more due by the disposal date it becomes 7, so those two show as POSTED
    // as well.
    stored["posted"] = posted + static_cast<long long>(review["postsFirst"].size());
    // Uses the version from before the raise below, so disposing of an asset at version 3 gives
    // JE-D3.
    const std::string number = "JE-D" + std::to_string(stored["version"].get<long long>());
    stored["status"] = "DISPOSED";
    stored["disposal"] = {{"date", review["date"]},       {"method", review["method"]},
                          {"amount", review["amount"]},   {"gainOrLoss", review["gainOrLoss"]},
                          {"gainOrLossBasis", review["gainOrLossBasis"]}, {"entryNumber", number}};
    // Kept apart from the disposal member, which is answered as it stands; addRecordMembers puts
    // these two figures in place of the answer's own.
    stored["disposalFigures"] = {{"accumulated", review["accumulated"]}, {"bookValue", review["bookValue"]}};
    if (!stored.contains("entries")) stored["entries"] = Json::array();
    stored["entries"].push_back({{"kind", "DISPOSAL"}, {"number", number}, {"date", review["date"]}, {"lines", review["entry"]}});
    stored["version"] = stored["version"].get<long long>() + 1;
    return jsonAnswer(200, answerOf(stored));
}

// Needs a reason and a disposed asset. Both disposal members are erased, so the answer goes back
// to the figures of the schedule.
FakeAnswer FakeAccountingAssets::undoDisposal(const RecordedRequest& request, Json& stored) {
    const std::string reason = memberText(objectBody(request).value_or(Json::object()), "reason");
    if (blank(reason)) return accountingRefusal(400, "INVALID_INPUT", "reason required");
    if (stored["status"] != "DISPOSED") return statusRefusal();
    stored["status"] = "ACTIVE";
    stored.erase("disposal");
    stored.erase("disposalFigures");
    Json& entries = stored["entries"];
    // After a disposal the last entry is the disposal's own, and the reversal takes its date from
    // there. Its lines are empty.
    entries.push_back({{"kind", "DISPOSAL_REVERSAL"}, {"number", "JE-U" + std::to_string(stored["version"].get<long long>())},
                       {"date", entries.back()["date"]}, {"lines", Json::array()}});
    stored["undoReason"] = reason;
    stored["version"] = stored["version"].get<long long>() + 1;
    return jsonAnswer(200, answerOf(stored));
}

// Takes exactly one part, named "file", of a known type. The type is the one the part declares;
// the content is not looked into.
FakeAnswer FakeAccountingAssets::attach(const RecordedRequest& request, Json& stored) {
    const std::vector<Json> parts = formParts(request);
    if (parts.size() != 1 || parts.front().value("name", "") != "file") return accountingRefusal(400, "INVALID_INPUT", "one file part");
    const std::string type = parts.front().value("type", "");
    const std::string content = parts.front()["content"];
    const bool known = type == "application/pdf" || type == "image/png" || type == "image/jpeg";
    if (!known || content.size() > static_cast<std::size_t>(kFileLimit)) {
        return accountingRefusal(400, "INVALID_INPUT", "a JPG, PNG or PDF of up to 5 MB");
    }
    // One file is kept for each asset, so a second upload replaces the first.
    attachments_[memberText(stored, "id")] = content;
    // The file counts as a change of the asset: an update or disposal that still sends the earlier
    // version is refused.
    stored["version"] = stored["version"].get<long long>() + 1;
    return jsonAnswer(200, answerOf(stored));
}

// Called by answerOf once the schedule and figures are in the answer, because it reads some of
// them and replaces others. Members set through show are copied in afterwards and win over what is
// written here.
void FakeAccountingAssets::addRecordMembers(const Json& stored, Json& answer) const {
    answer["hasAttachment"] = attachments_.contains(memberText(stored, "id"));
    if (stored.contains("entries")) {
        answer["entries"] = Json::array();
        for (const Json& entry : stored["entries"]) {
            // After an undo the disposal entry is kept in the store but not answered, while its
            // reversal is.
            if (entry["kind"] == "DISPOSAL" && stored["status"] != "DISPOSED") continue;
            answer["entries"].push_back(entry);
        }
    }
    if (stored["status"] == "DECLINED") answer["statusBasis"] = "Declined: " + memberText(stored, "declineReason");
    if (stored["status"] == "WAITING_APPROVAL") {
        const std::string cost = answer["cost"];
        const Json credit = accountRef(stored.value("moneyAccountId", Json()));
        // The chart's reference serves when the id is not one of a money account; a match in the
        // loop replaces it, with code 1100 if the account has none.
        Json paid = credit;
        for (const Json& account : moneyAccounts_) {
            if (account["id"] == stored.value("moneyAccountId", Json())) paid = {{"id", account["id"]}, {"code", account.value("code", "1100")}, {"name", account["name"]}};
        }
        answer["statusBasis"] = "Above the approval limit";
        answer["approvalPreview"] = {
            {"entry", {{"date", answer["purchaseDate"]},
                       {"basis", "The purchase as it will post"},
                       {"lines", Json::array({line(answer["assetAccount"], memberUnits(answer, "cost"), 0),
                                              line(paid, 0, memberUnits(answer, "cost"))})}}},
            {"charges", {{"count", answer["schedule"].size()}, {"amount", cost}, {"basis", "Charges due by today post on approval"}}}};
    }
    // The figures fixed at the disposal replace those worked out from the schedule, and a disposed
    // asset has no next charge.
    if (stored.contains("disposal")) {
        answer["disposal"] = stored["disposal"];
        answer["accumulated"] = stored["disposalFigures"]["accumulated"];
        answer["bookValue"] = stored["disposalFigures"]["bookValue"];
        answer.erase("nextCharge");
    }
}

}  // namespace tovera::test
