/*
 * Turns each credit and insurance operation into one request on the accounting client and returns
 * the JSON as it came. Operations that answer with a list go through list(), which unwraps "items"
 * with creditItems(); the product search then shapes those objects into pairs, and the claim
 * export takes raw bytes instead of JSON. A failure thrown by the client or by the unwrapping
 * reaches whoever awaits the operation. Parameters come by value because a coroutine keeps its own
 * copies across a suspension, where a reference to the caller's text could dangle.
 */
#include "features/credit/credit_api.h"

#include "features/accounting/common/accounting_failure.h"
#include "protocol/core/failures.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/text.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

// Payment methods and market prices live outside this prefix, so their operations spell out the
// whole path instead of calling credit().
constexpr const char* kCredit = "/api/v1/pos/credit";

std::string credit(const std::string& rest) { return kCredit + rest; }

// None leaves the key out of the query, while an empty string is still sent as an empty value; a
// caller that wants no filter must pass none.
void addWhenGiven(AccountingQuery& query, const char* key, const std::optional<std::string>& value) {
    if (value) query.emplace_back(key, *value);
}

// The workbook may come as a list of byte values; anything else that reads as JSON is no workbook.
std::string workbookBytes(std::string body) {
    const Json parsed = parseJsonTextOrDiscarded(body);
    // An .xlsx file is a ZIP archive, whose bytes do not read as JSON, so a discarded parse means
    // the body already is the workbook. The text [80,75,3,4] does parse, and becomes the four
    // bytes that open a ZIP archive.
    if (parsed.is_discarded()) return body;
    if (parsed.is_array()) {
        std::string bytes;
        bool allBytes = true;
        for (const Json& value : parsed) {
            // The range is checked as long long before the narrowing to int below, where
            // 4294967376 could otherwise wrap to 80 and pass for a byte. One bad element gives up
            // the whole list, so no shortened workbook is returned.
            if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 255) {
                allBytes = false;
                break;
            }
            bytes.push_back(static_cast<char>(value.get<int>()));
        }
        if (allBytes) return bytes;
    }
    // Reached by JSON that is not a list, such as an object, and by a list holding anything but
    // bytes, so that neither is handed on as a workbook.
    throw AccountingFailure::refused("INTERNAL_SERVER_ERROR", {}, std::nullopt, 0);
}

}  // namespace

std::vector<Json> creditItems(const Json& answer) {
    const auto found = answer.find("items");
    // An explicit null counts as missing, so both give an empty list rather than an error.
    if (found == answer.end() || found->is_null()) return {};
    if (!found->is_array()) throw TypeError("Expected a list of items");
    std::vector<Json> items;
    for (const Json& item : *found) {
        // One wrong element fails the whole answer, which lets callers use find() on each item
        // without checking its type first.
        if (!item.is_object()) throw TypeError("Expected an object in items");
        items.push_back(item);
    }
    return items;
}

QCoro::Task<std::vector<Json>> HttpCreditApi::list(std::string path, AccountingQuery query) {
    QCoro::Task<Json> asked = http_.get(std::move(path), std::move(query));
    const Json answer = co_await std::move(asked);
    co_return creditItems(answer);
}

QCoro::Task<Json> HttpCreditApi::accounts() {
    QCoro::Task<Json> asked = http_.get(credit("/accounts"));
    co_return co_await std::move(asked);
}

QCoro::Task<Json> HttpCreditApi::statement(std::string customerId, std::optional<std::string> from,
                                           std::optional<std::string> to) {
    AccountingQuery query;
    addWhenGiven(query, "from", from);
    addWhenGiven(query, "to", to);
    QCoro::Task<Json> asked = http_.get(credit("/customers/" + customerId + "/statement"), std::move(query));
    co_return co_await std::move(asked);
}

QCoro::Task<std::vector<Json>> HttpCreditApi::payments(std::optional<std::string> from, std::optional<std::string> kind,
                                                       std::optional<std::string> to) {
    // from and kind share a type, so arguments passed in the wrong order still compile; kind
    // stands between from and to in the signature.
    AccountingQuery query;
    addWhenGiven(query, "kind", kind);
    addWhenGiven(query, "from", from);
    addWhenGiven(query, "to", to);
    QCoro::Task<std::vector<Json>> asked = list(credit("/payments"), std::move(query));
    co_return co_await std::move(asked);
}

QCoro::Task<Json> HttpCreditApi::recordCustomerPayment(Json body) {
    QCoro::Task<Json> sent = http_.post(credit("/customer-payments"), std::move(body));
    co_return co_await std::move(sent);
}

QCoro::Task<Json> HttpCreditApi::moneyPlaces() {
    QCoro::Task<Json> asked = http_.get(credit("/money-places"));
    co_return co_await std::move(asked);
}

QCoro::Task<std::vector<Json>> HttpCreditApi::paymentMethods() {
    QCoro::Task<std::vector<Json>> asked = list("/api/v1/pos/payment-methods", {});
    co_return co_await std::move(asked);
}

QCoro::Task<std::vector<Json>> HttpCreditApi::companies() {
    QCoro::Task<std::vector<Json>> asked = list(credit("/insurance-companies"), {});
    co_return co_await std::move(asked);
}

QCoro::Task<Json> HttpCreditApi::addCompany(Json body) {
    QCoro::Task<Json> sent = http_.post(credit("/insurance-companies"), std::move(body));
    co_return co_await std::move(sent);
}

QCoro::Task<Json> HttpCreditApi::changeCompany(std::string companyId, Json body) {
    QCoro::Task<Json> sent = http_.patch(credit("/insurance-companies/" + companyId), std::move(body));
    co_return co_await std::move(sent);
}

QCoro::Task<std::vector<Json>> HttpCreditApi::claims(std::optional<std::string> companyId,
                                                     std::optional<std::string> status, std::optional<int> year) {
    AccountingQuery query;
    addWhenGiven(query, "companyId", companyId);
    addWhenGiven(query, "status", status);
    if (year) query.emplace_back("year", std::to_string(*year));
    QCoro::Task<std::vector<Json>> asked = list(credit("/claims"), std::move(query));
    co_return co_await std::move(asked);
}

QCoro::Task<Json> HttpCreditApi::claim(std::string claimId) {
    QCoro::Task<Json> asked = http_.get(credit("/claims/" + claimId));
    co_return co_await std::move(asked);
}

QCoro::Task<std::string> HttpCreditApi::exportClaim(std::string claimId) {
    QCoro::Task<std::string> asked = http_.download(credit("/claims/" + claimId + "/export.xlsx"));
    std::string body = co_await std::move(asked);
    co_return workbookBytes(std::move(body));
}

QCoro::Task<Json> HttpCreditApi::markSent(std::string claimId, std::string sentOn) {
    QCoro::Task<Json> sent = http_.post(credit("/claims/" + claimId + "/sent"), Json{{"sentOn", sentOn}});
    co_return co_await std::move(sent);
}

QCoro::Task<Json> HttpCreditApi::closeClaim(std::string claimId, std::string reason) {
    QCoro::Task<Json> sent = http_.post(credit("/claims/" + claimId + "/close"), Json{{"reason", reason}});
    co_return co_await std::move(sent);
}

QCoro::Task<Json> HttpCreditApi::recordCompanyPayment(Json body) {
    QCoro::Task<Json> sent = http_.post(credit("/insurance-payments"), std::move(body));
    co_return co_await std::move(sent);
}

QCoro::Task<Json> HttpCreditApi::withholdingHint(std::string companyId, std::string received) {
    QCoro::Task<Json> asked =
        http_.get(credit("/insurance-payments/withholding-hint"), {{"companyId", companyId}, {"received", received}});
    co_return co_await std::move(asked);
}

QCoro::Task<std::vector<std::pair<QString, QString>>> HttpCreditApi::searchProducts(QString text) {
    // Only the ends are trimmed: " abc " is searched as "abc", and a text of spaces alone is still
    // sent, as an empty q.
    QCoro::Task<std::vector<Json>> asked = list(credit("/products"), {{"q", trimmedText(text).toStdString()}});
    const std::vector<Json> items = co_await std::move(asked);
    // Reads a key as text whatever its JSON type: an id of 42 becomes "42", a string comes without
    // its quotes, and a missing or null key gives an empty text.
    const auto textOf = [](const Json& item, const char* key) {
        const auto found = item.find(key);
        if (found == item.end() || found->is_null()) return QString();
        return QString::fromStdString(found->is_string() ? found->get<std::string>() : found->dump());
    };
    std::vector<std::pair<QString, QString>> found;
    for (const Json& item : items) {
        QString name = textOf(item, "name");
        const auto maker = item.find("manufacturerName");
        // The separator is added only together with a maker's name, so a product without one shows
        // its bare name.
        if (maker != item.end() && maker->is_string() && !maker->get<std::string>().empty()) {
            name += QStringLiteral(" · ") + QString::fromStdString(maker->get<std::string>());
        }
        found.emplace_back(textOf(item, "id"), name);
    }
    co_return found;
}

QCoro::Task<Json> HttpCreditApi::marketPrice(std::string productId) {
    QCoro::Task<Json> asked = http_.get("/api/v1/pos/products/" + productId + "/latest-market-price");
    co_return co_await std::move(asked);
}

QCoro::Task<Json> HttpCreditApi::setMarketPrice(std::string productId, std::optional<std::string> price) {
    // None goes out as an explicit {"price": null}, so the body carries the key whether the price
    // is set or cleared.
    const Json body{{"price", price ? Json(*price) : Json(nullptr)}};
    QCoro::Task<Json> sent = http_.put("/api/v1/pos/products/" + productId + "/latest-market-price", body);
    co_return co_await std::move(sent);
}

}  // namespace tovera
