/*
 * Turns typed or CSV starting stock into resolved JSON rows with products, batches, lots, base
 * quantities and unit costs. StartingStockCsv::read gives one input per data record,
 * resolveStartingStock checks the inputs in order against the catalogue, and alreadyImported finds
 * resolved rows that match an earlier import. Header errors stop the reading at once, while row
 * problems are collected and thrown together. Rows depend on the ones before them, through shared
 * batch prices and the rule that a product has either one zero row or lots.
 */
#include "main_runtime/counts/starting_stock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include <QString>

#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Counted in UTF-16 code units, so a character outside the basic plane takes two of the 64.
constexpr std::size_t kBatchNumberLimit = 64;
// The number of units in a quantity of 1. Multiplying two quantities in units scales by it twice,
// so one division by it follows.
const BigInteger kMillion = 1'000'000;

// These may stand in whatever column order, but all seven must be there; loose_units is the only
// other header accepted.
constexpr std::array<std::string_view, 7> kRequiredHeaders = {
    "product_name", "local_name", "batch_number", "quantity", "unit_cost", "box_selling_price", "expiry"};
constexpr std::string_view kLooseUnitsHeader = "loose_units";

using Record = std::vector<std::string>;

std::string trimmed(std::string_view text) { return std::string(trimWhiteSpace(text)); }

// Fields split by commas and records by LF, CR or CRLF; double quotes switch
// quoting on and off wherever they stand, and a doubled one inside quotes is
// one character. The delimiters are ASCII, so UTF-8 bytes never fake them.
std::vector<Record> csvRecords(std::string_view text) {
    std::vector<Record> records;
    Record record;
    std::string field;
    bool quoted = false;
    // A moved-from string or vector has no guaranteed content, so the clear() makes it ready for
    // the next field or record.
    const auto endField = [&] { record.push_back(std::move(field)), field.clear(); };
    const auto endRecord = [&] { endField(), records.push_back(std::move(record)), record.clear(); };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (at + 1 < text.size() && text[at + 1] == '"') {
                // Steps over the second quote as well, or it would close the quoting on the next
                // turn.
                field += '"', ++at;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\n' || c == '\r') {
            // Takes CRLF as one ending; otherwise the LF would add an empty record.
            if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
            endRecord();
        } else {
            field += c;
        }
    }
    // Ends a last record that has no line break. Text that does end with one leaves both empty
    // here, so no extra record appears.
    if (!field.empty() || !record.empty()) endRecord();
    return records;
}

// True for a record of empty fields too, such as a line holding only commas.
bool blankRecord(const Record& record) {
    return std::all_of(record.begin(), record.end(), [](const std::string& field) { return isBlank(field); });
}

[[noreturn]] void raise(int row, std::string field, std::string code) {
    throw StartingStockException({StartingStockProblem(row, std::move(field), std::move(code))});
}

// The shape is checked before Quantity sees the text, so bad input gives an empty result that the
// caller can report with its row and field.
std::optional<BigInteger> quantityUnits(std::string_view text) {
    if (!matchDecimal(text, {.integerDigits = 14, .fractionDigits = 6})) return std::nullopt;
    return Quantity(text).units();
}

std::optional<BigInteger> moneyUnits(std::string_view text) {
    if (!matchDecimal(text, {.integerDigits = 15, .fractionDigits = 4})) return std::nullopt;
    return Money(text).units();
}

std::string lowerCased(std::string_view text) {
    return QString::fromStdString(std::string(text)).toLower().toStdString();
}

// Lets the calendar find the last day: 2024 and 2 give 2024-02-29, 2025 and 2 give 2025-02-28.
std::optional<std::chrono::year_month_day> monthEnd(int year, int month) {
    if (month < 1 || month > 12) return std::nullopt;
    const std::chrono::year_month_day_last last{std::chrono::year{year} / std::chrono::month(month) /
                                                std::chrono::last};
    return std::chrono::year_month_day(last);
}

std::string dayText(const std::chrono::year_month_day& date) {
    // Ten characters and the terminating zero, enough for the four-digit years that the expiry
    // patterns let through.
    char text[11];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// A row resolved so far; identifiers are made once every row has passed.
struct ResolvedRow {
    int row = 0;
    std::string productId;
    std::string baseQuantity;
    // Set when the base quantity is zero; the batch, price and expiry members then stay unset and
    // finish() leaves them out.
    bool zero = false;
    std::optional<std::string> batchId;      // an existing batch or the product's no-batch batch
    std::optional<std::string> batchNumber;  // a new batch
    std::string unitCost;
    std::string boxSellingPrice;
    StartingStockExpiry expiry;
};

// Holds what earlier rows have settled while later ones are checked. add() is called in input
// order and finish() once at the end, as it moves the collected problems and expiries out.
class StartingStockResolution {
public:
    explicit StartingStockResolution(const StartingStockCatalogue& catalogue) : catalogue_(catalogue) {}

    void add(int row, const StartingStockInput& input) {
        if (auto resolved = resolve(row, input)) rows_.push_back(std::move(*resolved));
    }

    std::vector<Json> finish(const std::function<std::string()>& newId) {
        // Thrown before newId is called, so a refused import uses up no identifiers.
        if (!problems_.empty()) throw StartingStockException(std::move(problems_));
        std::unordered_map<std::string, std::string> newBatchIds;
        std::vector<Json> rows;
        rows.reserve(rows_.size());
        for (ResolvedRow& resolved : rows_) {
            Json row = Json::object();
            row["row"] = resolved.row;
            row["pharmacy_product_id"] = resolved.productId;
            row["opening_base_quantity"] = resolved.baseQuantity;
            if (!resolved.zero) {
                if (resolved.batchNumber) {
                    // Rows of one product with the same new batch number share a batch id, while
                    // each still gets its own lot id below: two rows for batch "B7" give one batch
                    // and two lots. The product id in the key keeps equal batch numbers of
                    // different products apart.
                    auto [kept, made] = newBatchIds.try_emplace(resolved.productId + "|" + *resolved.batchNumber);
                    if (made) kept->second = newId();
                    row["manufacturing_batch_id"] = kept->second;
                    row["batch_number"] = *resolved.batchNumber;
                } else {
                    row["manufacturing_batch_id"] = *resolved.batchId;
                }
                row["inventory_lot_id"] = newId();
                row["unit_acquisition_cost"] = resolved.unitCost;
                row["box_selling_price"] = resolved.boxSellingPrice;
                row["effective_expiry_date"] = textOrNull(resolved.expiry.date);
                row["expiry_precision"] = resolved.expiry.precision;
                row["original_expiry_value"] = textOrNull(resolved.expiry.typed);
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    // Records the problem and returns empty, so resolve() can leave with one return. A row thus
    // reports its first problem only, and the rows after it are still checked.
    std::optional<ResolvedRow> problem(int row, std::string field, std::string code) {
        problems_.emplace_back(row, std::move(field), std::move(code));
        return std::nullopt;
    }

    std::optional<ResolvedRow> resolve(int row, const StartingStockInput& input) {
        const StartingStockProduct* product = nullptr;
        std::vector<StartingStockProduct> named;
        // A given product id decides alone; the names are not looked at, not even when the id is
        // unknown.
        if (input.pharmacyProductId) {
            product = catalogue_.byId(trimWhiteSpace(*input.pharmacyProductId));
            if (product == nullptr) return problem(row, "product", "NO_PRODUCT");
        } else {
            if (isBlank(input.productName) && isBlank(input.localName)) {
                return problem(row, "product", "PRODUCT_REQUIRED");
            }
            named = catalogue_.named(input.productName, input.localName);
            if (named.empty()) return problem(row, "product", "NO_PRODUCT");
            if (named.size() > 1) return problem(row, "product", "MANY_PRODUCTS");
            // Looks the match up again by id, so product does not point into the local vector of
            // matches.
            product = catalogue_.byId(named.front().id);
        }

        ResolvedRow resolved{.row = row, .productId = product->id};
        const std::string quantity = trimmed(input.quantity);
        const std::string loose = trimmed(input.looseUnits);
        const auto quantityMillionths = quantityUnits(quantity);
        if (!quantityMillionths) return problem(row, "quantity", "BAD_QUANTITY");
        std::optional<BigInteger> looseMillionths;
        if (!loose.empty() && !(looseMillionths = quantityUnits(loose))) {
            return problem(row, "loose_units", "BAD_QUANTITY");
        }
        BigInteger base = *quantityMillionths;
        resolved.baseQuantity = quantity;
        // Converts boxes to base units and adds the loose ones. With a box size of 10, a quantity
        // of 2.5 and 3 loose units: 2,500,000 * 10,000,000 / 1,000,000 + 3,000,000 = 28,000,000,
        // which is 28. Without a box size the factor is 1, and without loose units either, the
        // typed text is kept.
        if (product->boxSize || looseMillionths) {
            const BigInteger box = product->boxSize ? Quantity(*product->boxSize).units() : kMillion;
            base = base * box / kMillion + looseMillionths.value_or(0);
            resolved.baseQuantity = Quantity::fromUnits(base).toWire();
        }

        // Tested on the sum, so 0 boxes with 4 loose units is not a zero row. A zero row states
        // that the product has no stock; it excludes lots of that product in rows before and after
        // it, and its batch, cost, price and expiry are not checked.
        if (base == 0) {
            if (withLots_.contains(product->id)) return problem(row, "quantity", "ZERO_WITH_LOTS");
            if (!withZero_.insert(product->id).second) return problem(row, "quantity", "ZERO_TWICE");
            resolved.zero = true;
            return resolved;
        }
        if (withZero_.contains(product->id)) return problem(row, "quantity", "ZERO_WITH_LOTS");

        const std::string batchNumber = trimmed(input.batchNumber);
        std::string batchKey;
        if (product->hasBatchNumbers) {
            if (batchNumber.empty()) return problem(row, "batch_number", "BATCH_REQUIRED");
            if (utf16Length(batchNumber) > kBatchNumberLimit) return problem(row, "batch_number", "BAD_BATCH");
            // Identifies the batch for the price comparison below, whether it is known already or
            // new.
            batchKey = product->id + "|" + batchNumber;
            if (const auto known = product->batches.find(batchNumber); known != product->batches.end()) {
                resolved.batchId = known->second;
            } else {
                resolved.batchNumber = batchNumber;
            }
        } else {
            if (!batchNumber.empty()) return problem(row, "batch_number", "NO_BATCH_NUMBERS");
            // Without batch numbers the stock goes into the product's one no-batch batch, which
            // has to exist already: no id is made for it here.
            if (!product->noBatchId) return problem(row, "batch_number", "NO_SERVER_BATCH");
            resolved.batchId = *product->noBatchId;
            batchKey = *product->noBatchId;
        }

        auto expiry = startingStockExpiry(input.expiry);
        if (!expiry) return problem(row, "expiry", "BAD_EXPIRY");
        // "No expiry" is a valid entry in itself, but not for a product that tracks expiry.
        if (expiry->precision == "NONE" && product->hasExpiry) return problem(row, "expiry", "EXPIRY_REQUIRED");
        resolved.expiry = std::move(*expiry);

        const std::string cost = trimmed(input.unitCost);
        if (cost.empty()) return problem(row, "unit_cost", "COST_REQUIRED");
        const auto costUnits = moneyUnits(cost);
        if (!costUnits) return problem(row, "unit_cost", "BAD_MONEY");
        resolved.unitCost = cost;
        if (product->boxSize) {
            const BigInteger box = Quantity(*product->boxSize).units();
            // The typed cost is per box and is stored per base unit, rounded half up to four
            // decimals: 10.00 for a box of 3 is 100,000 * 1,000,000 / 3,000,000 = 33,333 units, or
            // 3.3333.
            resolved.unitCost = moneyText(roundQuotient(*costUnits * kMillion, box, Rounding::halfUp));
        }

        const std::string price = trimmed(input.boxSellingPrice);
        if (price.empty()) return problem(row, "box_selling_price", "PRICE_REQUIRED");
        const auto priceUnits = moneyUnits(price);
        if (!priceUnits) return problem(row, "box_selling_price", "BAD_MONEY");
        // The first row of a batch sets its price and later ones must equal it, compared in units
        // so that "5.0" and "5.00" agree. Being the last check, it records no price from a row
        // that failed an earlier one.
        const auto [recorded, first] = batchPrices_.try_emplace(batchKey, *priceUnits);
        if (!first && recorded->second != *priceUnits) {
            return problem(row, "box_selling_price", "BATCH_PRICE_DIFFERS");
        }
        resolved.boxSellingPrice = price;
        // Reached only by rows that passed, so a rejected row does not make a later zero row fail
        // as well.
        withLots_.insert(product->id);
        return resolved;
    }

    const StartingStockCatalogue& catalogue_;
    std::vector<StartingStockProblem> problems_;
    std::vector<ResolvedRow> rows_;
    std::unordered_set<std::string> withZero_;
    std::unordered_set<std::string> withLots_;
    std::unordered_map<std::string, BigInteger> batchPrices_;
};

// An absent key and a null value give the same text, so both forms of a row compare equal.
std::string keyPart(const Json& row, std::string_view key) {
    const Json* value = findMember(row, key);
    if (value == nullptr || value->is_null()) return "null";
    return value->is_string() ? value->get<std::string>() : value->dump();
}

// Puts the number in units into the key, so "12.5" and "12.50" match. An absent key gives an empty
// part, as in zero rows, which carry no cost or price.
std::string unitsPart(const Json& row, std::string_view key, bool quantity) {
    const std::string* text = textMember(row, key);
    if (text == nullptr) return findMember(row, key) ? "null" : "";
    return (quantity ? Quantity(*text).units() : Money(*text).units()).str();
}

// Brings both forms of a batch to its number. A row that created batch "A1" carries the number,
// while a later row for it carries only the batch id, which is looked up in the catalogue. If no
// number is found, the id itself stands in.
Json batchNumberOf(const Json& row, const StartingStockCatalogue& catalogue) {
    if (const std::string* number = textMember(row, "batch_number")) return *number;
    const std::string* batchId = textMember(row, "manufacturing_batch_id");
    if (batchId == nullptr) return nullptr;
    if (const std::string* productId = textMember(row, "pharmacy_product_id")) {
        if (const StartingStockProduct* product = catalogue.byId(*productId)) {
            for (const auto& [number, id] : product->batches) {
                if (id == *batchId) return number;
            }
        }
    }
    return *batchId;
}

// Leaves out the row number, the lot id and the expiry as typed, since these can differ when the
// same stock is read again. "02/2025" and "2025-02" therefore give the same key.
std::string importKey(const Json& row, const StartingStockCatalogue& catalogue) {
    const Json batchNumber = batchNumberOf(row, catalogue);
    std::string key = keyPart(row, "pharmacy_product_id");
    for (const std::string& part :
         {unitsPart(row, "opening_base_quantity", true),
          batchNumber.is_string() ? batchNumber.get<std::string>() : std::string("null"),
          unitsPart(row, "unit_acquisition_cost", false), unitsPart(row, "box_selling_price", false),
          keyPart(row, "effective_expiry_date"), keyPart(row, "expiry_precision")}) {
        key += '|';
        key += part;
    }
    return key;
}

}  // namespace

std::string StartingStockProblem::text() const {
    return "Row " + std::to_string(row_) + ": " + field_ + ": " + code_;
}

StartingStockException::StartingStockException(std::vector<StartingStockProblem> problems)
    : problems_(std::move(problems)) {
    for (const StartingStockProblem& problem : problems_) {
        if (!text_.empty()) text_ += "; ";
        text_ += problem.text();
    }
}

std::vector<StartingStockInput> StartingStockCsv::read(std::string_view text) {
    std::string withoutMark(text);
    // Left in place, a mark at the start would become part of the first header and make it
    // unknown.
    if (const std::size_t mark = withoutMark.find(kByteOrderMark); mark != std::string::npos) {
        withoutMark.erase(mark, kByteOrderMark.size());
    }
    std::vector<Record> records = csvRecords(withoutMark);
    // Done before the header is taken and rows are counted, so blank lines may stand above the
    // header, and row numbers count the remaining data records, not lines of the file.
    std::erase_if(records, blankRecord);
    if (records.empty()) raise(1, "headers", "HEADERS");

    std::vector<std::string> headers;
    for (const std::string& field : records.front()) headers.push_back(lowerCased(trimmed(field)));
    const auto named = [&](std::string_view name) { return std::find(headers.begin(), headers.end(), name); };
    // A repeated header would make it unclear which column cell() reads. An empty one, as after a
    // trailing comma, fails the known test instead.
    const bool distinct = std::all_of(headers.begin(), headers.end(), [&](const std::string& header) {
        return std::count(headers.begin(), headers.end(), header) == 1;
    });
    const bool known = std::all_of(headers.begin(), headers.end(), [](const std::string& header) {
        return header == kLooseUnitsHeader ||
               std::find(kRequiredHeaders.begin(), kRequiredHeaders.end(), header) != kRequiredHeaders.end();
    });
    const bool complete = std::all_of(kRequiredHeaders.begin(), kRequiredHeaders.end(),
                                      [&](std::string_view name) { return named(name) != headers.end(); });
    if (!distinct || !known || !complete) raise(1, "headers", "HEADERS");
    if (records.size() == 1) raise(1, "rows", "NO_ROWS");

    const auto cell = [&](const Record& record, std::string_view name) {
        const auto header = named(name);
        if (header == headers.end()) return std::string();
        const auto at = static_cast<std::size_t>(header - headers.begin());
        // A record shorter than the header reads as empty in its missing columns; resolve() then
        // decides whether that is a problem.
        return at < record.size() ? trimmed(record[at]) : std::string();
    };
    std::vector<StartingStockInput> inputs;
    inputs.reserve(records.size() - 1);
    for (auto record = records.begin() + 1; record != records.end(); ++record) {
        inputs.push_back(StartingStockInput{
            .pharmacyProductId = std::nullopt,
            .productName = cell(*record, "product_name"),
            .localName = cell(*record, "local_name"),
            .batchNumber = cell(*record, "batch_number"),
            .quantity = cell(*record, "quantity"),
            .looseUnits = cell(*record, kLooseUnitsHeader),
            .unitCost = cell(*record, "unit_cost"),
            .boxSellingPrice = cell(*record, "box_selling_price"),
            .expiry = cell(*record, "expiry"),
        });
    }
    return inputs;
}

std::vector<Json> resolveStartingStock(const std::vector<StartingStockInput>& inputs,
                                       const StartingStockCatalogue& catalogue,
                                       const std::function<std::string()>& newId) {
    StartingStockResolution resolution(catalogue);
    // Rows are numbered from 1 in input order; for CSV input, the first record below the header is
    // row 1.
    for (std::size_t at = 0; at < inputs.size(); ++at) resolution.add(static_cast<int>(at + 1), inputs[at]);
    return resolution.finish(newId);
}

// Empty when the text is not a valid expiry, which differs from a valid result with precision
// NONE. Otherwise it gives the date, the text as typed and the precision.
std::optional<StartingStockExpiry> startingStockExpiry(std::string_view text) {
    const std::string typed = trimmed(text);
    const std::string lowered = lowerCased(typed);
    if (typed.empty() || lowered == "none" || lowered == "no expiry") {
        return StartingStockExpiry{std::nullopt, std::nullopt, "NONE"};
    }
    if (isDateShape(typed)) {
        const std::chrono::year_month_day date{std::chrono::year{asciiDigitsValue(typed.substr(0, 4))},
                                               std::chrono::month(asciiDigitsValue(typed.substr(5, 2))),
                                               std::chrono::day(asciiDigitsValue(typed.substr(8, 2)))};
        // The shape alone lets 2025-02-30 through; the calendar check rejects it.
        if (!date.ok()) return std::nullopt;
        return StartingStockExpiry{typed, typed, "DAY"};
    }
    std::optional<std::chrono::year_month_day> end;
    if (typed.size() == 7 && typed[4] == '-' && isAsciiDigitsAt(typed, 0, 4) && isAsciiDigitsAt(typed, 5, 2)) {
        end = monthEnd(asciiDigitsValue(typed.substr(0, 4)), asciiDigitsValue(typed.substr(5, 2)));
    } else if (const std::size_t slash = typed.find('/');
               (slash == 1 || slash == 2) && typed.size() == slash + 5 && isAsciiDigitsAt(typed, 0, slash) &&
               isAsciiDigitsAt(typed, slash + 1, 4)) {
        end = monthEnd(asciiDigitsValue(typed.substr(slash + 1)), asciiDigitsValue(typed.substr(0, slash)));
    }
    if (!end) return std::nullopt;
    // A month counts as lasting to its last day; the typed text is kept beside the derived date.
    return StartingStockExpiry{dayText(*end), typed, "MONTH"};
}

// Returns the row numbers of the matches in the order of rows. Two equal rows inside rows do not
// match each other, as the lookup set is filled from the earlier imports alone.
std::vector<int> alreadyImported(const std::vector<Json>& rows, const std::vector<std::vector<Json>>& imported,
                                 const StartingStockCatalogue& catalogue) {
    std::unordered_set<std::string> earlier;
    for (const std::vector<Json>& import : imported) {
        for (const Json& row : import) earlier.insert(importKey(row, catalogue));
    }
    std::vector<int> found;
    for (const Json& row : rows) {
        if (earlier.contains(importKey(row, catalogue))) found.push_back(static_cast<int>(jsonInt64Member(row, "row").value_or(0)));
    }
    return found;
}

}  // namespace tovera
