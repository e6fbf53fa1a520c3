/*
 * Builds the list of entered warehouse lines as widgets, in English or Arabic. The constructor
 * takes the Setup once and lays out the heading, a busy bar or empty hint, the table, the save
 * button and the outcome; nothing here updates them later, so changed lines need a new panel.
 * lineRow turns a line into table cells with the text helpers above it. A row's key ends in the
 * line's index, which the remove callback gets back, so the indexes hold only for the list the
 * panel was given.
 */
#include "features/warehouse/warehouse_lines_panel.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include "features/auth/user_account_parts.h"
#include "main_runtime/catalogue/unit_amounts.h"
#include "protocol/core/exact_values.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

QString bilingual(const QString& english, const QString& arabic) { return ToveraLanguage::tr(english, arabic); }
QString qs(const std::string& text) { return QString::fromStdString(text); }
bool arabic() { return ToveraLanguage::isArabic(); }
// A number group of an Arabic line, kept left to right.
QString number(const QString& text) { return arabic() ? ltrIsolate(text) : text; }

// Compares the parsed amount and not the text, so "0" and "0.000" both count as no bonus.
bool aboveZero(const std::string& quantity) { return Quantity(quantity).units() > 0; }

QString lineCount(std::size_t count) {
    if (count == 1) return bilingual(QStringLiteral("1 line"), QStringLiteral("سطر واحد"));
    const QString n = QString::number(count);
    return bilingual(n + QStringLiteral(" lines"), n + QStringLiteral(" سطر"));
}

// Returns the widget it names, so that one can be made, named and handed on within a single call.
QWidget* keyed(QWidget* widget, const QString& key) {
    widget->setObjectName(key);
    return widget;
}

QString expiryShown(const WarehouseExpiry& expiry) {
    if (expiry.expiryPrecision() != "MONTH") return qs(expiry.effectiveExpiryDate());
    // For a month expiry the effective date is the month's last day, which the user did not type.
    // The original value is shown instead, turned round: 2027-11 becomes 11/2027.
    const std::string& original = expiry.originalExpiryValue();  // YYYY-MM
    return qs(original.substr(5, 2) + "/" + original.substr(0, 4));
}

// "(<quantity> + <bonus> bonus) × <unit>" or "<quantity> × <unit>".
QString quantityText(const WarehouseLine& line) {
    const QString unit = qs(line.unit().name());
    if (!aboveZero(line.bonus())) return number(qs(line.quantity())) + QStringLiteral(" × ") + unit;
    return QStringLiteral("(") + number(qs(line.quantity())) + QStringLiteral(" + ") + number(qs(line.bonus())) +
           u' ' + bilingual(QStringLiteral("bonus"), QStringLiteral("بونص")) + QStringLiteral(") × ") + unit;
}

// Shows what one received unit costs, in the line's own unit and not in base units. 10 boxes at 12
// with 2 as bonus: 120 paid, 12 received, so 10 a box, followed by the division 120 ÷ 12. The
// received quantity is the divisor and must be above zero; lineRow asks for this text only when
// there is a bonus.
QString bonusBasis(const WarehouseLine& line) {
    const QString received = number(displayDecimal(qs(line.receivedQuantity()), 0));
    const QString paid = number(displayDecimal(qs(line.paidAmount())));
    const QString unitCost = number(displayDecimal(qs(perUnit(line.paidAmount(), line.receivedQuantity(), "1"))));
    // No-break spaces keep the division sign and its two numbers together when the text wraps.
    const QString division = QStringLiteral(" (") + paid + QStringLiteral("\u00a0÷\u00a0") + received + QStringLiteral(")");
    if (line.unit().code() == "BOX") {
        return bilingual(received + QStringLiteral(" boxes · ") + unitCost + QStringLiteral(" a box") + division,
                  received + QStringLiteral(" علبة · ") + unitCost + QStringLiteral(" للعلبة") + division);
    }
    const QString unit = qs(line.unit().name());
    return bilingual(received + QStringLiteral(" × ") + unit + QStringLiteral(" · ") + unitCost + QStringLiteral(" a ") + unit + division,
              received + QStringLiteral(" × ") + unit + QStringLiteral(" · ") + unitCost + QStringLiteral(" لكل ") + unit +
                  division);
}

// None when the lot cost equals the typed cost, as for a line in base units without a bonus. A box
// of 10 base units at 12 gives 1.2 for each base unit, which is shown.
std::optional<QString> lotCost(const WarehouseLine& line) {
    const std::string cost = line.receiptCost();
    // Compared as numbers, since the typed cost may read 12 where the computed one reads 12.0000.
    if (Money(cost).units() == Money(line.cost()).units()) return std::nullopt;
    // Factors count in millionths, so 1000000 is a factor of 1: the unit is itself the base unit
    // and its own name can be used.
    const bool single = line.unit().factor().units() == 1000000;
    const QString name = single ? qs(line.unit().name()) : bilingual(QStringLiteral("base unit"), QStringLiteral("وحدة أساسية"));
    const QString amount = number(displayDecimal(qs(cost)));
    return bilingual(QStringLiteral("Lot cost ") + amount + QStringLiteral(" a ") + name,
              QStringLiteral("تكلفة التشغيلة ") + amount + QStringLiteral(" لكل ") + name);
}

}  // namespace

TvRowData WarehouseLinesPanel::lineRow(std::size_t index) const {
    const WarehouseLine& line = setup_.lines[index];
    const QString& currency = setup_.currency;
    QStringList details{quantityText(line),
                        bilingual(QStringLiteral("Batch "), QStringLiteral("تشغيلة ")) + number(qs(line.batchNumber())),
                        bilingual(QStringLiteral("Expiry "), QStringLiteral("الصلاحية ")) + number(expiryShown(line.expiry())),
                        displayMoney(currency, qs(Money(line.cost()).toWire()), arabic())};
    if (const std::optional<QString> cost = lotCost(line)) details << *cost;
    // Lines of starting stock are added without a box price, so they get no such detail.
    if (line.boxSellingPrice()) {
        details << bilingual(QStringLiteral("Box price "), QStringLiteral("سعر العلبة ")) +
                       displayMoney(currency, qs(Money(*line.boxSellingPrice()).toWire()), arabic());
    }
    const QString key = QString::number(index);
    TvButtonStyle removeStyle = iconButtonStyle(40);
    removeStyle.foreground = &ToveraColors::mutedText;
    // Disabled while busy, when the list has to stay as it is.
    TvCellPart remove = TvCellPart::buttonOf(QStringLiteral("warehouse-remove-") + key, QStringLiteral("✕"), removeStyle, !setup_.busy);
    remove.toolTip = bilingual(QStringLiteral("Remove"), QStringLiteral("إزالة"));
    TvCellPart name = TvCellPart::textOf(qs(line.product().name), {.size = 15, .weight = QFont::DemiBold}, 0);
    // The name takes the spare width, which puts the remove button at the end of the row.
    name.stretch = true;
    const TvTextStyle muted{.size = 13, .color = &ToveraColors::mutedText};
    TvRowCell texts{.lines = {{.parts = {name, remove}, .spacing = 12},
                              {.parts = {TvCellPart::textOf(details.join(QStringLiteral(" · ")), muted, 0)}}},
                    .spacing = 4};
    if (aboveZero(line.bonus())) texts.lines.push_back({.parts = {TvCellPart::textOf(bonusBasis(line), muted, 0)}});
    return {.key = QStringLiteral("warehouse-line-") + key, .cells = {std::move(texts)}};
}

WarehouseLinesPanel::WarehouseLinesPanel(Setup setup, QWidget* parent) : QWidget(parent), setup_(std::move(setup)) {
    const bool receiving = setup_.receiving;
    // Refers to the member, as the `setup` parameter has already been moved from.
    const std::vector<WarehouseLine>& lines = setup_.lines;
    auto* heading = new QWidget;
    auto* top = new QHBoxLayout(heading);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(subheading(receiving ? bilingual(QStringLiteral("Lines received"), QStringLiteral("السطور المستلمة"))
                                        : bilingual(QStringLiteral("Starting stock lines"), QStringLiteral("سطور المخزون الافتتاحي"))),
                   1);
    top->addWidget(keyed(new TextView(lineCount(lines.size()), {.size = 13, .color = &ToveraColors::mutedText}),
                         QStringLiteral("warehouse-line-count")));
    std::vector<QWidget*> parts{heading};
    if (setup_.busy) parts.push_back(userProgressLine(QStringLiteral("warehouse-busy")));
    if (lines.empty()) {
        parts.push_back(userMuted(bilingual(QStringLiteral("Products you add are listed here."), QStringLiteral("تظهر هنا المنتجات التي تضيفها.")),
                                  QStringLiteral("warehouse-no-lines")));
    }
    // A page of its own lines: only the rows in sight are drawn, however many were typed or imported.
    auto* table = new TvRowsTable({{QString(), 1, false}}, 56);
    table->setObjectName(QStringLiteral("warehouse-lines"));
    table->header()->hide();
    std::vector<TvRowData> rows;
    rows.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) rows.push_back(lineRow(i));
    table->setRows(std::move(rows));
    // The table is built even without lines and then hidden, so the widget named warehouse-lines
    // exists in both cases.
    table->setVisible(!lines.empty());
    connect(table, &TvRowsTable::partPressed, this, [this](const QString& rowKey, const QString&) {
        // The last part of the row key is the index that lineRow put there: "warehouse-line-3"
        // gives 3. The pressed part's own key is ignored, since a row has just one button.
        setup_.remove(rowKey.section(u'-', -1).toULongLong());
    });
    parts.push_back(table);
    // Kept in a member for saveButton(). Its enabled state is not set here, neither for an empty
    // list nor while busy.
    saveButton_ = new TvButton(actionStyle(TvButtonKind::approve, 52),
                               receiving ? bilingual(QStringLiteral("Confirm receipt"), QStringLiteral("تأكيد الاستلام"))
                                         : bilingual(QStringLiteral("Save starting stock"), QStringLiteral("حفظ المخزون الافتتاحي")));
    saveButton_->setObjectName(QStringLiteral("warehouse-save"));
    // Both `save` and `remove` must be set in the Setup: calling an empty std::function throws.
    connect(saveButton_, &QPushButton::clicked, this, [this] { setup_.save(); });
    parts.push_back(saveButton_);
    if (setup_.outcome != nullptr) parts.push_back(setup_.outcome);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(userColumn(std::move(parts)));
}


}  // namespace tovera
