#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/counts/starting_stock_catalogue.h"
#include "protocol/core/json.h"

namespace tovera {

// One starting-stock row as the user typed it or a CSV list gave it.
struct StartingStockInput {
    std::optional<std::string> pharmacyProductId;  // picked on screen; none for CSV rows
    std::string productName;
    std::string localName;
    std::string batchNumber;
    std::string quantity;
    std::string looseUnits;
    std::string unitCost;
    std::string boxSellingPrice;
    std::string expiry;
};

class StartingStockProblem {
public:
    StartingStockProblem(int row, std::string field, std::string code)
        : row_(row), field_(std::move(field)), code_(std::move(code)) {}

    int row() const noexcept { return row_; }
    const std::string& field() const noexcept { return field_; }
    const std::string& code() const noexcept { return code_; }
    // "Row 3: quantity: BAD_QUANTITY".
    std::string text() const;

    friend bool operator==(const StartingStockProblem&, const StartingStockProblem&) = default;

private:
    int row_;
    std::string field_;
    std::string code_;
};

// Every problem of a starting-stock list, raised together.
class StartingStockException : public std::exception {
public:
    explicit StartingStockException(std::vector<StartingStockProblem> problems);

    const std::vector<StartingStockProblem>& problems() const noexcept { return problems_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::vector<StartingStockProblem> problems_;
    std::string text_;
};

// An expiry as read from a starting-stock row.
struct StartingStockExpiry {
    std::optional<std::string> date;   // yyyy-MM-dd
    std::optional<std::string> typed;  // the trimmed text as given
    std::string precision;             // "DAY", "MONTH" or "NONE"
};

class StartingStockCsv {
public:
    // The decoded list: a header row naming the columns, then one input per
    // record. Raises only the header-level problems.
    static std::vector<StartingStockInput> read(std::string_view text);
};

// The manual initialization rows of the inputs, matched against the
// catalogue; `newId` makes the identifiers of new batches and lots.
std::vector<Json> resolveStartingStock(const std::vector<StartingStockInput>& inputs,
                                       const StartingStockCatalogue& catalogue,
                                       const std::function<std::string()>& newId);

// None when the text is in none of the accepted forms.
std::optional<StartingStockExpiry> startingStockExpiry(std::string_view text);

// The `row` numbers of the resolved rows that an earlier import already carried.
std::vector<int> alreadyImported(const std::vector<Json>& rows, const std::vector<std::vector<Json>>& imported,
                                 const StartingStockCatalogue& catalogue);

}  // namespace tovera
