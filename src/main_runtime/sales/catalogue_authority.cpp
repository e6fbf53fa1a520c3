/*
 * Checks a priced order against the installed catalogue before a sale is admitted. Admission first
 * settles the context and the frontend's role, then takes one catalogue snapshot within the
 * caller's transaction and holds the customer and each line against it. A line passes through
 * origin, unit, tax evidence, price and tax checks in that order, and the first mismatch throws.
 * Nothing is corrected or written here.
 */
#include "main_runtime/sales/catalogue_authority.h"

#include <algorithm>

#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/tax_engine.h"
#include "main_runtime/sales/tax_snapshot.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

std::string lowerAscii(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The rule as compared: its id in lower case, a non-NET base by its sorted lower-case rule ids.
Json comparableRule(const Json& rule) {
    Json copy = rule;
    copy["id"] = lowerAscii(stringField(rule, "id"));
    const Json& base = objectField(rule, "calculation_base");
    if (!memberIs(base, "kind", "NET")) {
        std::vector<std::string> ids;
        for (const Json& id : listField(base, "rule_ids")) ids.push_back(lowerAscii(id.get<std::string>()));
        // The order of ids within a base carries no meaning, so "B","a" and "a","b" both become
        // "a","b" and compare equal.
        std::sort(ids.begin(), ids.end());
        copy["calculation_base"] = Json{{"kind", "NET_PLUS_TAXES"}, {"rule_ids", ids}};
    }
    return copy;
}

// Canonical text lets two results be compared as strings. The applied rules keep their own order,
// so the same rules in another sequence count as different.
std::string comparable(const Json& result) {
    Json copy = result;
    Json rules = Json::array();
    for (const Json& rule : listField(result, "applied_rules")) rules.push_back(comparableRule(rule));
    copy["applied_rules"] = std::move(rules);
    return WireJson::canonical(copy);
}

bool priceHolds(const SaleCatalogueSnapshot& catalogue, const Json& line, const std::string& source,
                const std::string& stockId, const std::string& unitId, const std::optional<Money>& insuranceBox,
                const ProtocolInstant& evaluatedAt) {
    const BigInteger quoted = Money(stringField(line, "unit_price_snapshot")).units();
    if (catalogue.sellingPrice(source, stockId, unitId, insuranceBox).units() == quoted) return true;
    // Only a branch-priced line without an insurance price may fall back on earlier box prices;
    // any other line must match the current price.
    if (insuranceBox || source != "BRANCH_PRICE") return false;
    for (const BigInteger& earlier : catalogue.earlierBoxPrices(stockId, evaluatedAt)) {
        // An earlier price is per box, so it goes through the same conversion to the sold unit
        // before it is compared with the quote.
        if (catalogue.sellingPrice(source, stockId, unitId, Money::fromUnits(earlier)).units() == quoted) return true;
    }
    return false;
}

// Calculates the line's tax afresh with the rules in effect at the given time and compares the
// whole result, not just the total. Quantity and price come from the line, discount and price
// basis from its evidence, and the rules from the catalogue alone.
void verifyTax(const SaleCatalogueSnapshot& catalogue, const SaleCatalogueLine& catalogueLine, const Json& line,
               const Json& evidence, const ProtocolInstant& at) {
    const ResolvedTaxRules rules = catalogue.taxRules(catalogueLine, at);
    Json effective = Json::array();
    for (const std::string& rule : rules.rules()) effective.push_back(parseJsonText(rule));
    const Json input{{"quantity", stringField(line, "sale_quantity")},
                     {"unit_price", stringField(line, "unit_price_snapshot")},
                     {"discount_amount", memberOrNull(evidence, "quoted_discount")},
                     {"price_basis", memberOrNull(evidence, "price_basis")},
                     {"effective_rules", effective}};
    const TaxLineResult recomputed = ExactTaxEngine::calculate(TaxLineInput::fromJson(input));
    if (comparable(recomputed.toJson()) != comparable(evidence)) {
        throw StateError("Commercial tax differs from effective installed rules or exact calculation");
    }
}

void verifyLine(const SaleCatalogueSnapshot& catalogue, const Json& line, const ProtocolInstant& instant) {
    const std::string stockId = stringField(line, "branch_batch_stock_id");
    const std::string unitId = stringField(line, "packaging_unit_id");
    const SaleCatalogueLine catalogueLine = catalogue.line(stockId, unitId);
    // The line must come from the same scope and checkpoint as the snapshot, or the figures below
    // would be compared across two catalogues.
    if (catalogueLine.scopeKey() != catalogue.scope().key() || catalogueLine.checkpointId() != catalogue.checkpointId()) {
        throw FormatException("Foreign/stale catalogue view");
    }
    if (!catalogueLine.initialized()) throw StateError("Adoption/raw stock does not initialize an item");
    const std::string factor = stringField(line, "conversion_factor_snapshot");
    if (!memberIs(line, "sale_unit_code_snapshot", catalogueLine.saleUnitCode()) ||
        Quantity(factor).units() != catalogueLine.conversionFactor().units()) {
        throw StateError("Commercial unit metadata differs from installed catalogue");
    }
    const Json& entries = listField(line, "tax_snapshot");
    const std::string saleQuantity = stringField(line, "sale_quantity");
    const std::string unitPrice = stringField(line, "unit_price_snapshot");
    const std::string lineTotal = stringField(line, "line_total");
    const std::optional<TaxSnapshot> evidence = TaxSnapshot::decode(entries, lineTotal, saleQuantity, unitPrice);
    if (!evidence) {
        throw UnsupportedError("Fresh sale requires versioned tax evidence; immutable legacy recovery remains separate");
    }
    const Json& context = objectField(entries.front(), "context");
    const ProtocolInstant evaluatedAt = ProtocolInstant::parse(stringField(context, "evaluated_at"));
    const std::string source = stringField(context, "price_source");
    std::optional<Money> insuranceBox;
    // An insured line is priced from the box price in its insurance figures; without one the empty
    // value leaves the price to the catalogue.
    if (const Json* insurance = givenMember(line, "insurance_price")) {
        insuranceBox = Money::fromUnits(insuranceLineFigures(*insurance));
    }
    // An evaluation at the very instant of execution is allowed; only a later one is refused.
    if (evaluatedAt.compareTo(instant) > 0) throw StateError("Tax evaluation cannot follow execution");
    if (!priceHolds(catalogue, line, source, stockId, unitId, insuranceBox, evaluatedAt)) {
        throw StateError("Commercial price differs from authoritative BOX pricing");
    }
    const Json result = evidence->result().toJson();
    verifyTax(catalogue, catalogueLine, line, result, evaluatedAt);
    // The same evidence must hold at evaluation and at execution. If a new rate starts at 10:00, a
    // line evaluated at 9:55 passes the first check but fails this one when executed at 10:05.
    verifyTax(catalogue, catalogueLine, line, result, instant);
}

}  // namespace

void MainCatalogueAuthority::verifyInTransaction(const StorageTransaction& transaction, const CommercialOrder& order,
                                                 const ProtocolInstant& instant) const {
    const SaleCatalogueSnapshot catalogue = LocalSaleCatalogue(storage_).snapshotInTransaction(transaction);
    const Json commercial = order.toJson();
    catalogue.customer(stringField(objectField(commercial, "order"), "customer_id"));
    for (const Json& line : order.lines()) verifyLine(catalogue, line, instant);
}

// The context is verified before its role is read. Only MAIN and SECONDARY go on to the catalogue
// check, which uses the context's time as the instant of execution.
void verifyMainSaleAdmission(const StorageTransaction& transaction, MainStorage& storage,
                             const MainExecutionAuthority& authority, const MainSaleContext& context,
                             const CommercialOrder& order) {
    SqliteConnection& db = transaction.connection();
    authority.verifyContext(db, context);
    const std::string role = authority.roleOf(db, context);
    if (role != "MAIN" && role != "SECONDARY") throw FrontendRoleRefused("A Payment frontend cannot change order state");
    MainCatalogueAuthority(storage).verifyInTransaction(transaction, order, context.at());
}

}  // namespace tovera
