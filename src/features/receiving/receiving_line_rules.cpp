/*
 * Turns catalogue rows and typed form text into labels, field checks and finished receiving lines.
 * Rows are matched by id and handed out either as copies or as pointers into the caller's view.
 * The field checks parse a text only to learn whether it throws, and turn a failure into a message
 * in the language in force. lineOf expects fields that passed those checks, converts cost and
 * price between units, and gives a draft that lineConflict then compares with the lines already
 * held. Nothing is kept between calls.
 */
#include "features/receiving/receiving_line_rules.h"

#include <algorithm>

#include "main_runtime/catalogue/product_names.h"
#include "main_runtime/catalogue/unit_amounts.h"
#include "main_runtime/sales/fefo.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/receiving/lot_expiry.h"
#include "protocol/receiving/receipt_bonus.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"
#include "ui/unit_words.h"

namespace tovera::receiving {

namespace {

// Quantity units are millionths, so this is the quantity 1; a factor of 12 counts 12000000.
constexpr int kOne = 1000000;

QString q(const std::string& text) { return QString::fromStdString(text); }

std::string typed(const QString& text) { return typedDecimal(text.toStdString()); }

// A missing unit and a unit without a factor both come back as empty text, so callers can't tell
// them apart.
std::string factorOf(const Json* unit) {
    if (unit == nullptr) return "";
    const std::string* factor = textMember(*unit, "base_unit_factor");
    return factor == nullptr ? "" : *factor;
}

// The central id decides alone when the product has one: a unit that matches only by pharmacy id
// is then not counted as the product's. The pharmacy id is compared only for products without a
// central one.
bool sameProduct(const Json& unit, const Json& product) {
    if (const std::string* central = textMember(product, "product_id")) return memberIs(unit, "product_id", *central);
    const std::string* id = textMember(product, "id");
    return id != nullptr && memberIs(unit, "pharmacy_product_id", *id);
}

// Over the view's shared rows or a plain list alike.
template <typename Rows>
const Json* byId(const Rows& rows, const std::optional<std::string>& id) {
    if (!id) return nullptr;
    for (const Json& row : rows) {
        if (memberIs(row, "id", *id)) return &row;
    }
    return nullptr;
}

// Turns the exception of an unreadable quantity into an empty result, so that display code can
// fall back instead of failing.
std::optional<BigInteger> quantityUnits(const std::string& text) {
    try {
        return Quantity(text).units();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString blankRequired() { return ToveraLanguage::tr("Required", "مطلوب"); }

std::optional<std::string> trimmedOrNone(const QString& text) {
    const std::string trimmed(trimWhiteSpace(text.toStdString()));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

}  // namespace

// Gives copies, so a pointer into the result dies with the vector; boxUnit looks its row up again
// in the view for that reason.
std::vector<Json> productUnits(const ReceivingView& view, const Json* product, bool removed) {
    std::vector<Json> units;
    if (product == nullptr) return units;
    for (const Json& unit : view.units) {
        if (!sameProduct(unit, *product)) continue;
        if (!removed && memberIsTrue(unit, "removed")) continue;
        units.push_back(unit);
    }
    return units;
}

const Json* unit(const ReceivingView& view, const std::optional<std::string>& id) { return byId(view.units, id); }

const Json* product(const ReceivingView& view, const std::optional<std::string>& id) {
    return byId(view.products, id);
}

QString unitWordOf(const Json& unit) {
    const std::optional<std::string> name = textOrNone(unit, "display_name");
    return firstStrongIsolate(unitWord(ToveraLanguage::isArabic(), q(textOrNone(unit, "unit_code").value_or("")),
                                       name ? std::optional(q(*name)) : std::nullopt));
}

QString unitName(const Json* unit) {
    if (unit == nullptr) return QStringLiteral("—");
    QString shown = unitWordOf(*unit);
    if (const std::string* factor = textMember(*unit, "base_unit_factor")) {
        const std::optional<BigInteger> units = quantityUnits(*factor);
        // A factor of 12 adds " · 12"; a factor of 1, or one that can't be read, adds nothing.
        if (units && *units != kOne) shown += QStringLiteral(" · ") + displayDecimal(q(Quantity::fromUnits(*units).toWire()), 0);
    }
    return shown;
}

const Json* boxUnit(const ReceivingView& view, const Json& product) {
    const std::vector<Json> units = productUnits(view, &product, true);
    // Gives a row only when exactly one passes the test. With two matches the choice would be
    // arbitrary, so the answer is none, as it is with no match.
    const auto only = [&](auto test) -> const Json* {
        const Json* found = nullptr;
        int many = 0;
        for (const Json& row : units) {
            if (!test(row)) continue;
            ++many;
            found = &row;
        }
        if (many != 1) return nullptr;
        // The match sits in the local copies, which end with this call, so the same row is found
        // again in the view and that pointer is returned.
        return byId(view.units, textOrNone(*found, "id"));
    };
    // Two BOX rows, even if one is removed, make this step give none, and the base unit is tried
    // next.
    if (const Json* box = only([](const Json& row) { return memberIs(row, "unit_code", "BOX"); })) return box;
    return only([](const Json& row) { return memberIsTrue(row, "is_base_unit"); });
}

QString quanta(const BigInteger& count) {
    return displayDecimal(q(Quantity::fromUnits(count).toWire()), 0);
}

QString ordered(const ReceivingView& view, const Json& orderLine, const char* field) {
    const std::string* value = textMember(orderLine, field);
    if (value == nullptr) return QStringLiteral("—");
    const std::optional<BigInteger> base = quantityUnits(*value);
    if (!base) return QStringLiteral("—");
    const std::optional<BigInteger> factor = quantityUnits(factorOf(unit(view, textOrNone(orderLine, "packaging_unit_id"))));
    // Both counts are in millionths, so the base is multiplied by kOne before dividing to keep the
    // result in millionths. With a factor of 12, a base of 120 divides evenly and shows 10, while
    // 100 leaves a remainder and is shown as 100 base units. The test for a factor above zero must
    // come first, since it guards the division.
    if (factor && *factor > 0 && BigInteger(*base * kOne % *factor) == 0) return quanta(*base * kOne / *factor);
    return quanta(*base) + u' ' + ToveraLanguage::tr("base units", "وحدة أساسية");
}

bool newBatch(const Json& product, const QString& batch) {
    const std::string typedBatch(trimWhiteSpace(batch.toStdString()));
    const Json& stocked = memberOrNull(product, "stocked_batches");
    // Without a list of stocked batches every batch counts as new, which makes
    // newBatchPriceProblem ask for a price if fed this answer.
    if (!stocked.is_array()) return true;
    // The match is exact, including upper and lower case; only the typed side is trimmed.
    return std::none_of(stocked.begin(), stocked.end(),
                        [&](const Json& entry) { return entry.is_string() && entry.get<std::string>() == typedBatch; });
}

QString bonusLabel(const Json* unit) {
    // No unit and a BOX unit share the plain label; any other unit is named, with its factor, in
    // brackets.
    if (unit != nullptr && !memberIs(*unit, "unit_code", "BOX")) {
        const QString name = unitName(unit);
        return ToveraLanguage::tr(QStringLiteral("Bonus (") + name + u')', QStringLiteral("بونص (") + name + u')');
    }
    return ToveraLanguage::tr("Bonus boxes", "علب البونص");
}

QString productName(const Json& product) { return q(productRowName(&product, ToveraLanguage::isArabic())); }

// The pointers lead into `products`, which must outlive the result. Each lower-cased name is
// worked out once, before sorting, and the stable sort keeps products of equal name in their given
// order. Names are compared by character code, not by the alphabet rules of a locale.
std::vector<const Json*> byName(const ReceivingRows& products) {
    std::vector<std::pair<QString, const Json*>> keyed;
    keyed.reserve(products.size());
    for (const Json& row : products) keyed.emplace_back(productName(row).toLower(), &row);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
    });
    std::vector<const Json*> sorted;
    sorted.reserve(keyed.size());
    for (const auto& [name, row] : keyed) sorted.push_back(row);
    return sorted;
}

QString shortPrice(const std::string& price) {
    QString shown = q(price);
    // Without this return a whole price would lose real zeros: 100 would become 1.
    if (!shown.contains(u'.')) return shown;
    while (shown.endsWith(u'0')) shown.chop(1);
    // Comes after the zeros are gone, since only then can the point be last: 30.00 becomes "30."
    // and then 30.
    if (shown.endsWith(u'.')) shown.chop(1);
    return shown;
}

std::optional<QString> required(const QString& text) {
    if (isBlank(text.toStdString())) return blankRequired();
    return std::nullopt;
}

std::optional<QString> paidQuantityProblem(const QString& paid, const Json* unit) {
    try {
        // The result is dropped; what counts is whether the conversion throws. A failure caused by
        // the unit's factor gives the same message as an unreadable number.
        Fefo::baseQuantity(typed(paid), factorOf(unit));
        return std::nullopt;
    } catch (const std::exception&) {
        return ToveraLanguage::tr("Type how many were paid for, like 10", "اكتب العدد المدفوع، مثل 10");
    }
}

std::optional<QString> bonusProblem(const QString& bonus, const QString& paid, const Json* unit) {
    const std::string typedBonus = typed(bonus);
    // The bonus is optional, so an empty one passes before any parsing; lineOf later stores it as
    // "0".
    if (typedBonus.empty()) return std::nullopt;
    try {
        // The bonus is checked together with the paid quantity, so a paid text that makes this
        // throw is reported here as well.
        Fefo::baseQuantity(receiptReceivedQuantity(typedBonus, typed(paid)), factorOf(unit));
        return std::nullopt;
    } catch (const std::exception&) {
        return ToveraLanguage::tr("Type the free boxes as a number, like 4, or leave it empty",
                                  "اكتب علب البونص رقمًا، مثل 4، أو اتركه فارغًا");
    }
}

std::optional<QString> moneyProblem(const QString& text) {
    try {
        Money(typed(text));
        return std::nullopt;
    } catch (const std::exception&) {
        return ToveraLanguage::tr("Type a number, like 30 or 12.50", "اكتب رقمًا، مثل 30 أو 12.50");
    }
}

std::optional<QString> expiryProblem(const QString& text) {
    if (isBlank(text.toStdString())) return blankRequired();
    if (LotExpiry::typed(text.toStdString())) return std::nullopt;
    return ToveraLanguage::tr("Type the date on the box, like 2030-11-30 or 11/2030",
                              "اكتب التاريخ المطبوع على العلبة، مثل 2030-11-30 أو 11/2030");
}

std::optional<QString> firstPriceProblem(const QString& text) {
    // Blank text is caught first so that it reads as required rather than as a badly typed number.
    if (isBlank(text.toStdString())) return blankRequired();
    return moneyProblem(text);
}

std::optional<QString> newBatchPriceProblem(const QString& text, bool isNewBatch) {
    // A typed price must be readable whether or not the batch is new; only a blank one depends on
    // the batch.
    if (!isBlank(text.toStdString())) return moneyProblem(text);
    if (isNewBatch) return ToveraLanguage::tr("A new batch needs its selling price", "التشغيلة الجديدة تحتاج سعر البيع");
    return std::nullopt;
}

std::optional<ReceivingLineDraft> lineOf(const ReceivingView& view, const LineEntry& entry) {
    const Json* chosen = product(view, entry.productId);
    if (chosen == nullptr) return std::nullopt;
    // Removed units are included, so an entry that still refers to one finds its factor.
    const std::vector<Json> units = productUnits(view, chosen, true);
    const auto factor = [&](const std::optional<std::string>& id) { return factorOf(byId(units, id)); };
    ReceivingLineDraft line;
    line.productId = entry.productId;
    line.packagingUnitId = entry.unitId;
    line.paidQuantity = typed(entry.paid);
    const std::string bonus = typed(entry.bonus);
    line.bonusQuantity = bonus.empty() ? "0" : bonus;
    line.typedCost = typed(entry.cost);
    // Without a cost unit of its own, the cost is taken as per the unit being received.
    line.costUnitId = entry.costUnitId.value_or(entry.unitId);
    try {
        // The cost is first brought to the received unit, because the next step needs that figure
        // to work out the unit cost with the bonus counted in.
        line.paidUnitCost = perUnit(line.typedCost, factor(line.costUnitId), factor(entry.unitId));
        line.unitCost = receiptUnitCost(line.bonusQuantity, factor(entry.unitId), line.paidQuantity, line.paidUnitCost);
        const std::string price = typed(entry.price);
        // The box unit is looked up only for a typed price, so a product without one can still be
        // received when the price is left empty.
        if (!price.empty()) {
            const Json* box = boxUnit(view, *chosen);
            if (box == nullptr) return std::nullopt;
            // A price without its own unit is taken as a box price, so both factors below are then
            // the same.
            const std::string priceUnit = entry.priceUnitId.value_or(textOrNone(*box, "id").value_or(""));
            line.boxSellingPrice = perUnit(price, factor(priceUnit), factorOf(box));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Trimming matters to lineConflict, which compares these texts exactly: a stray space would
    // make the same batch look different.
    line.batchNumber = trimmedOrNone(entry.batch);
    line.expiry = trimmedOrNone(entry.expiry);
    line.purchaseOrderLineId = entry.purchaseOrderLineId;
    return line;
}

// When a line is being changed, `lines` must not hold its old form, or the line would clash with
// itself. Duplicates are looked for through all lines before prices, so that message comes first.
std::optional<QString> lineConflict(const std::vector<ReceivingLineDraft>& lines, const ReceivingLineDraft& line) {
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const ReceivingLineDraft& other = lines[at];
        // Two missing batch numbers or expiries compare as equal, so lines without them clash too.
        // The same batch in another unit is let through to the price check.
        if (other.productId == line.productId && other.packagingUnitId == line.packagingUnitId &&
            other.batchNumber == line.batchNumber && other.expiry == line.expiry) {
            const QString position = QString::number(at + 1);
            return ToveraLanguage::tr(
                QStringLiteral("This batch is already on line ") + position +
                    QStringLiteral(". Change that line instead of adding it again."),
                QStringLiteral("هذه التشغيلة موجودة بالفعل في السطر ") + position +
                    QStringLiteral(". عدّل ذلك السطر بدلًا من إضافتها مجددًا."));
        }
    }
    if (!line.boxSellingPrice) return std::nullopt;
    for (const ReceivingLineDraft& other : lines) {
        // Unit and expiry are left out on purpose of this test: the price belongs to the product's
        // batch, and a line without a price can't disagree.
        if (other.productId != line.productId || other.batchNumber != line.batchNumber || !other.boxSellingPrice) continue;
        // Amounts are compared, not texts, so 12.5 and 12.50 agree. These conversions are not
        // caught here, so both prices must already be readable.
        if (Money(*other.boxSellingPrice).units() == Money(*line.boxSellingPrice).units()) continue;
        const QString price = displayDecimal(q(*other.boxSellingPrice));
        return ToveraLanguage::tr(
            QStringLiteral("This batch already has the box price ") + price +
                QStringLiteral(" on another line. One batch has one price."),
            QStringLiteral("لهذه التشغيلة سعر علبة ") + price + QStringLiteral(" في سطر آخر. للتشغيلة سعر واحد."));
    }
    return std::nullopt;
}

}  // namespace tovera::receiving
