/*
 * Turns an order and the counter view into the approval review. Each order line is matched to the
 * choice that sells its stock in its unit, and lines and choices become rows, drawn as stacked
 * items when narrow and as a table otherwise. Rendering first sums up its inputs in one string and
 * keeps the present panel when that string has not changed. The places of matched choices are
 * remembered between renders to shorten the search, but each is checked against the current view
 * before use.
 */
#include "features/counter/counter_review_panel.h"

#include <QVBoxLayout>

#include <algorithm>

#include "features/counter/counter_catalogue_panel.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/order_words.h"
#include "protocol/core/plain_json.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// Absent and empty text come out alike here; qOpt below keeps them apart for callers that must
// tell a missing value.
QString q(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }

std::optional<QString> qOpt(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

TextView* cellText(const QString& text, int maxLines, const TvTextStyle& style = TvTextStyle{14}) {
    auto* view = new TextView(text, style);
    view->setMaxLines(maxLines);
    return view;
}

// Both parts must match: the same stock in another packaging unit is another choice.
bool sells(const CounterOrderLine& line, const CounterChoice& choice) {
    return line.branchBatchStockId() == choice.stockId && line.packagingUnitId() == choice.unitId;
}

// None for a line without a stock or a unit: no choice sells it.
std::optional<std::string> stockUnitOf(const CounterOrderLine& line) {
    if (!line.branchBatchStockId() || !line.packagingUnitId()) return std::nullopt;
    return *line.branchBatchStockId() + '|' + *line.packagingUnitId();
}

}  // namespace

// Gives the first match in the view's order, or null. The pointer reaches into view.choices, so it
// holds only while that vector lives unchanged.
const CounterChoice* choiceOf(const CounterView& view, const CounterOrderLine& line) {
    const auto found = std::find_if(view.choices.begin(), view.choices.end(),
                                    [&](const CounterChoice& choice) { return sells(line, choice); });
    return found == view.choices.end() ? nullptr : &*found;
}

// The result runs parallel to the lines, with null where no choice sells one. Remembered places
// are tried first, and one walk over the choices finds the rest. With three lines, two of them
// still at their remembered places, left is 1 and the walk ends at the third line's choice.
std::vector<const CounterChoice*> OrderLineChoices::of(const CounterView& view, const std::vector<CounterOrderLine>& lines) {
    std::vector<const CounterChoice*> found(lines.size(), nullptr);
    std::unordered_map<std::string, std::size_t> places;
    std::size_t left = 0;
    std::vector<bool> sought(lines.size(), false);
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const std::optional<std::string> key = stockUnitOf(lines[at]);
        // A line without a key keeps its null and is not counted in left; counted, it would force
        // the walk through the whole list every time.
        if (!key) continue;
        const auto held = placeOf_.find(*key);
        // A remembered place is only a hint: the new view may be shorter or in another order, so
        // both the range and the match are tested again.
        if (held != placeOf_.end() && held->second < view.choices.size() && sells(lines[at], view.choices[held->second])) {
            found[at] = &view.choices[held->second];
            places.emplace(*key, held->second);
        } else {
            sought[at] = true;
            ++left;
        }
    }
    std::size_t place = 0;
    for (auto choice = view.choices.begin(); choice != view.choices.end() && left > 0; ++choice, ++place) {
        // Goes on after a match because several lines may sell the same stock and unit. The null
        // test keeps a line's first match and stops left, which is unsigned, from being lowered
        // twice for one line.
        for (std::size_t at = 0; at < lines.size(); ++at) {
            if (sought[at] && found[at] == nullptr && sells(lines[at], *choice)) {
                found[at] = &*choice;
                places.emplace(*stockUnitOf(lines[at]), place);
                --left;
            }
        }
    }
    // Replaces the old places rather than adding to them, so keys of lines no longer in the order
    // drop out.
    placeOf_ = std::move(places);
    return found;
}

QString quantityLine(const CounterView& view, const CounterOrderLine& line) { return quantityLine(line, choiceOf(view, line)); }

// The choice's own unit name wins; without a choice or a name, the line's sale unit code is worded
// instead. Number and unit are isolated separately so that mixed Arabic and Latin text does not
// reorder them around the sign.
QString quantityLine(const CounterOrderLine& line, const CounterChoice* choice) {
    const bool arabic = ToveraLanguage::isArabic();
    const QString quantity = CounterScreenState::iso(displayDecimal(q(line.saleQuantity()), 0));
    const QString unit = choice == nullptr || !choice->unitName
                             ? unitWord(arabic, q(line.saleUnitCode()))
                             : unitWord(arabic, QString::fromStdString(choice->unit), qOpt(choice->unitName));
    return quantity + QStringLiteral(" × ") + firstStrongIsolate(unit);
}

CounterReviewPanel::CounterReviewPanel(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    setObjectName(QStringLiteral("counter-review"));
}

void CounterReviewPanel::render(const CounterView& view, const CounterOrder& order, const QDate& today, bool narrow,
                                int minHeight) {
    // Made again only when the order, its choices, the day, the width class, the height or the language change.
    QString shown = QString::fromStdString(plainJsonText(order.order())) + today.toString(Qt::ISODate) +
                    (narrow ? u'n' : u'w') + (ToveraLanguage::isArabic() ? u'a' : u'e') + QString::number(minHeight);
    // Resolved on every call, even when nothing is rebuilt: the pointers belong to this view, and
    // the comparison below needs the choices' values.
    const std::vector<const CounterChoice*> choices = lineChoices_.of(view, order.lines());
    // These values come from the view, not from the order's JSON, so a new batch or expiry would
    // otherwise leave the old panel standing.
    for (const CounterChoice* choice : choices)
        if (choice != nullptr)
            shown += QString::fromStdString(choice->batch.value_or("") + choice->firstExpiry.value_or("") +
                                            choice->factor.value_or("") + choice->unitName.value_or(""));
    if (shown == shown_ && panel_ != nullptr) return;
    shown_ = shown;
    QWidget* next = counterPanel(
        rows(view, order, choices, today, narrow),
        ToveraLanguage::tr(QStringLiteral("Main allocates lots first-expiry-first. Approval consumes stock exactly once; nothing "
                                          "is reserved before it."),
                           QStringLiteral("تخصص المحطة الرئيسية التشغيلات الأقرب انتهاءً أولاً. الاعتماد يستهلك المخزون مرة "
                                          "واحدة فقط؛ لا شيء محجوز قبله.")),
        ToveraLanguage::tr(QStringLiteral("Review approval"), QStringLiteral("مراجعة الاعتماد")), minHeight);
    // Hidden at once so the layout gives the old panel no room beside the new one. Deletion waits
    // for the event loop, since a render may be running in a call that started inside the old
    // panel.
    if (panel_ != nullptr) {
        panel_->hide();
        panel_->deleteLater();
    }
    panel_ = next;
    column_->addWidget(panel_);
}

// The choices must be those found for this order's lines, as both are read by the same index. The
// holder comes back without a parent, for the caller to place.
QWidget* CounterReviewPanel::rows(const CounterView& view, const CounterOrder& order,
                                  const std::vector<const CounterChoice*>& choices, const QDate& today, bool narrow) const {
    const bool arabic = ToveraLanguage::isArabic();
    struct Row {
        QString key;
        QString name;
        QString units;
        QString lot;
        std::optional<QString> expiry;
        std::optional<QString> base;
        // One of several lots its line took: the narrow item says its own base units.
        bool split = false;
    };
    std::vector<Row> rows;
    for (std::size_t at = 0; at < order.lines().size(); ++at) {
        const CounterOrderLine& line = order.lines()[at];
        const CounterChoice* choice = choices[at];
        const std::optional<QString> base = baseUnits(line, choice);
        const QString quantity = quantityLine(line, choice);
        Row row;
        row.key = QStringLiteral("counter-review-") + q(line.id());
        row.name = QString::fromStdString(line.shownName(arabic));
        // A quantity of "2 × box" with 20 base units reads "2 × box = 20 base units". Both values
        // go in by one arg call, so a percent sign in a unit name is not taken for a placeholder.
        row.units = base ? ToveraLanguage::tr(QStringLiteral("%1 = %2 base units"), QStringLiteral("%1 = %2 وحدة أساسية"))
                               .arg(quantity, CounterScreenState::iso(*base))
                         : quantity;
        row.lot = choice != nullptr && choice->batch ? QString::fromStdString(*choice->batch)
                                                     : ToveraLanguage::tr(QStringLiteral("No batch"), QStringLiteral("بدون تشغيلة"));
        if (choice != nullptr) row.expiry = qOpt(choice->firstExpiry);
        row.base = base;
        // Once approved, a row for each lot the line took, dated by that lot: the stock's first lot may be another now.
        bool first = true;
        // Two absent ids would compare equal, so a line without an id must be ruled out first or
        // it would claim lots that name no line.
        const auto ofLine = [&line](const CounterTakenLot& taken) { return line.id() && taken.orderLineId == line.id(); };
        const bool split = std::count_if(order.lotsTaken().begin(), order.lotsTaken().end(), ofLine) > 1;
        for (const CounterTakenLot& taken : order.lotsTaken()) {
            if (!ofLine(taken)) continue;
            Row lot = row;
            lot.split = split;
            if (!first) {
                lot.key += QStringLiteral("-") + q(taken.lotId);
                lot.units.clear();
            }
            // Overwrites even with nothing: a lot without a date must not show the expiry of the
            // stock's choice.
            lot.expiry = qOpt(taken.sellsUntil);
            lot.base = taken.baseUnitQuantity ? std::optional(displayDecimal(q(taken.baseUnitQuantity), 0)) : std::nullopt;
            rows.push_back(std::move(lot));
            first = false;
        }
        // No lot was taken for this line, so it gets one row with the choice's expiry and the
        // computed base units.
        if (first) rows.push_back(std::move(row));
    }

    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(12);
    if (narrow) {
        for (const Row& row : rows) {
            QStringList parts{row.units, row.lot, CounterScreenState::expiry(row.expiry, today)};
            // The units text holds the line's total, so each split lot adds its share: a total of
            // 20 may be followed by 12 on the first item and 8 on the second.
            if (row.split && row.base) {
                parts << ToveraLanguage::tr(QStringLiteral("%1 base units"), QStringLiteral("%1 وحدة أساسية"))
                             .arg(CounterScreenState::iso(*row.base));
            }
            // Drops empty parts, such as the cleared units of later lots, which would leave a
            // stray separator.
            parts.removeAll(QString());
            auto* item = new TwoLine(row.name, parts.join(QStringLiteral(" · ")));
            item->setObjectName(row.key);
            column->addWidget(item);
        }
        column->addStretch(1);
        return holder;
    }
    std::vector<TvTableRow> tableRows;
    for (const Row& row : rows) {
        QWidget* expiry = nullptr;
        // A near expiry becomes a warning chip; any other, a missing one included, goes through
        // the plain wording.
        if (const auto near = CounterScreenState::soon(row.expiry, today)) {
            expiry = new StatusChip(*near, TvTone::warn);
        } else {
            expiry = cellText(CounterScreenState::expiry(row.expiry, today), 2);
        }
        auto* allocated = isolatedText(row.base.value_or(QStringLiteral("—")), TvTextStyle{14, QFont::DemiBold}, 1);
        allocated->setAlignment(Qt::AlignTrailing);
        // Five cells for the five columns below; the empty widget fills the last, which has no
        // heading.
        tableRows.push_back({row.key, {new TwoLine(row.name, row.units), cellText(row.lot, 2), expiry, allocated, new QWidget}});
    }
    column->addWidget(new TvTable({{ToveraLanguage::tr(QStringLiteral("Medicine"), QStringLiteral("الدواء")), 250},
                                   {ToveraLanguage::tr(QStringLiteral("Lot"), QStringLiteral("التشغيلة")), 170},
                                   {ToveraLanguage::tr(QStringLiteral("Expiry"), QStringLiteral("الانتهاء")), 110},
                                   {ToveraLanguage::tr(QStringLiteral("Allocated"), QStringLiteral("المخصص")), 120, true},
                                   {QString(), 166}},
                                  std::move(tableRows)));
    // Takes up spare height below the table, so the rows stay at the top of a panel stretched to
    // its minimum height.
    column->addStretch(1);
    return holder;
}

}  // namespace tovera
