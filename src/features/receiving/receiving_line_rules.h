#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "features/receiving/receiving_records.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// The rules of the receiving line form: what the view's rows read as, the
// checks of its fields and the line an accepted entry becomes. Texts are in
// the language in force; nothing here shows or keeps anything.
namespace receiving {

// The product's unit rows: of its central product when it has one, else of
// the pharmacy product; removed ones only when asked for. None for no product.
std::vector<Json> productUnits(const ReceivingView& view, const Json* product, bool removed = false);
const Json* unit(const ReceivingView& view, const std::optional<std::string>& id);
const Json* product(const ReceivingView& view, const std::optional<std::string>& id);
// The unit's word in the language in force (of its display name, else of its code), isolated.
QString unitWordOf(const Json& unit);
// The unit's word with " · " and its factor when that is not 1; "—" for none.
QString unitName(const Json* unit);
// The product's only BOX unit, else its only base unit, removed ones counted; else none.
const Json* boxUnit(const ReceivingView& view, const Json& product);
// A count of millionths as a quantity without trailing zeros.
QString quanta(const BigInteger& count);
// The order line's quantity under `field` in the order line's own unit, else in base units; "—" when unreadable.
QString ordered(const ReceivingView& view, const Json& orderLine, const char* field = "ordered_base_quantity");
// Whether the batch typed is not stocked at this branch yet.
bool newBatch(const Json& product, const QString& batch);
QString bonusLabel(const Json* unit);
// The product's name in the language in force.
QString productName(const Json& product);
// The products ordered by their lower-cased name in the language in force.
std::vector<const Json*> byName(const ReceivingRows& products);
// A known box price written without trailing zeros: 12.50 as 12.5, 30.00 as 30.
QString shortPrice(const std::string& price);

// The checks of the form; none when the text passes.
std::optional<QString> required(const QString& text);
std::optional<QString> paidQuantityProblem(const QString& paid, const Json* unit);
std::optional<QString> bonusProblem(const QString& bonus, const QString& paid, const Json* unit);
std::optional<QString> moneyProblem(const QString& text);
std::optional<QString> expiryProblem(const QString& text);
std::optional<QString> firstPriceProblem(const QString& text);
std::optional<QString> newBatchPriceProblem(const QString& text, bool isNewBatch);

// What the form holds when a line is added.
struct LineEntry {
    std::string productId;
    std::string unitId;
    std::optional<std::string> costUnitId;
    std::optional<std::string> priceUnitId;
    QString paid;
    QString bonus;
    QString cost;
    QString batch;
    QString expiry;
    QString price;
    std::optional<std::string> purchaseOrderLineId;
};

// The line of an entry whose fields passed their checks; none when a cost or
// price does not convert (negative, unreadable, a unit size or box unit missing).
std::optional<ReceivingLineDraft> lineOf(const ReceivingView& view, const LineEntry& entry);
// Why the line cannot join the lines: already on a line, or another price for its batch; none when it can.
std::optional<QString> lineConflict(const std::vector<ReceivingLineDraft>& lines, const ReceivingLineDraft& line);

}  // namespace receiving

}  // namespace tovera
