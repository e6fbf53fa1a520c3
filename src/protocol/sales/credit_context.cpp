/*
 * Holds the credit data of one order, and works out which credit payment methods can be offered
 * and what the lines add up to. Absent parts are written as null and read back as absent, and
 * missing lists read as empty. Parts that are present go to their own types' readers. The
 * calculations work from the current fields on every call and store nothing.
 */
#include "protocol/sales/credit_context.h"

#include <utility>

#include "protocol/core/members.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {
namespace {

Json methodOrNull(const std::optional<PaymentMethodRef>& method) {
    return method ? method->toJson() : Json(nullptr);
}

Json companyOrNull(const std::optional<CreditCompany>& company) {
    return company ? company->toJson() : Json(nullptr);
}

// Absent counts as an empty list.
const Json& listOrEmpty(const Json& object, std::string_view key) {
    // Static because a reference to it is returned and must outlive the call.
    static const Json empty = Json::array();
    return findMember(object, key) == nullptr ? empty : snapshotObjectList(object, key);
}

// Only a value that is no object is dropped quietly; an object that CreditCompany::fromJson
// refuses still fails the whole read.
std::optional<CreditCompany> companyWhenObject(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    return CreditCompany::fromJson(value);
}

}  // namespace

// On-account needs an account, and insurance needs a listed company or the one already priced.
// On-account comes first when both apply.
std::vector<PaymentMethodRef> CreditContext::methods() const {
    std::vector<PaymentMethodRef> offered;
    if (onAccount && account) offered.push_back(*onAccount);
    if (insurance && (!companies.empty() || pricedCompany)) offered.push_back(*insurance);
    return offered;
}

BigInteger CreditContext::linesTotal() const {
    BigInteger total = 0;
    for (const InsuranceOrderLine& line : lines) total += line.lineTotal;
    return total;
}

std::optional<CreditContext::OwnPrices> CreditContext::ownPrices() const {
    OwnPrices prices{.discountTotal = 0, .ownTotal = 0, .ownTotalLessDiscount = 0};
    for (const InsuranceOrderLine& line : lines) {
        // One line without its own price voids the result for the whole order, since a sum over
        // the remaining lines would be too low.
        if (!line.ownUnitPrice) return std::nullopt;
        const BigInteger quantity = Quantity(line.quantity).units();
        // The product carries both scales and is brought back to Money's. Rounding happens per
        // line, before adding: 1.5 at 0.3333 is 0.49995, which becomes 0.5000, so two such lines
        // give 1.0000 where rounding the sum would give 0.9999.
        prices.ownTotal += roundUnits(quantity * *line.ownUnitPrice, Quantity::kScale + Money::kScale, Money::kScale,
                                      Rounding::halfUp);
        prices.discountTotal += line.discount;
    }
    prices.ownTotalLessDiscount = prices.ownTotal - prices.discountTotal;
    return prices;
}

Json CreditContext::toJson() const {
    Json companyList = Json::array();
    for (const CreditCompany& company : companies) companyList.push_back(company.toJson());
    Json lineList = Json::array();
    for (const InsuranceOrderLine& line : lines) lineList.push_back(line.toJson());
    Json chosen = choice ? Json{{"company", choice->company.toJson()}, {"copay_percent", choice->copayPercent}}
                         : Json(nullptr);
    return Json{{"synced_time", syncedTime},
                {"synced_day", textOrNull(syncedDay)},
                {"on_account", methodOrNull(onAccount)},
                {"insurance", methodOrNull(insurance)},
                {"account", account ? account->toJson() : Json(nullptr)},
                {"companies", std::move(companyList)},
                {"lines", std::move(lineList)},
                {"priced_company", companyOrNull(pricedCompany)},
                {"choice", std::move(chosen)}};
}

// A value that is no object gives no context, while within an object a bad "synced_time" is an
// error.
std::optional<CreditContext> CreditContext::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    CreditContext read;
    read.syncedTime = stringField(value, "synced_time");
    const Json& day = memberOrNull(value, "synced_day");
    if (day.is_string()) read.syncedDay = day.get<std::string>();
    read.onAccount = PaymentMethodRef::tryParse(memberOrNull(value, "on_account"));
    read.insurance = PaymentMethodRef::tryParse(memberOrNull(value, "insurance"));
    const Json& account = memberOrNull(value, "account");
    if (account.is_object()) read.account = CreditAccount::fromJson(account);
    for (const Json& company : listOrEmpty(value, "companies")) read.companies.push_back(CreditCompany::fromJson(company));
    for (const Json& line : listOrEmpty(value, "lines")) read.lines.push_back(InsuranceOrderLine::fromJson(line));
    read.pricedCompany = companyWhenObject(memberOrNull(value, "priced_company"));
    const Json& choice = memberOrNull(value, "choice");
    // A choice needs both its company and its copay text. If either is missing or of another type,
    // the whole choice is left out and the rest of the context is kept.
    if (choice.is_object() && memberOrNull(choice, "company").is_object() &&
        memberOrNull(choice, "copay_percent").is_string()) {
        read.choice = InsuranceChoice{CreditCompany::fromJson(memberOrNull(choice, "company")),
                                      memberOrNull(choice, "copay_percent").get<std::string>()};
    }
    return read;
}

}  // namespace tovera
