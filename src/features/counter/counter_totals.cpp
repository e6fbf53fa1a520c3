/*
 * Turns an order and its view into a list of finished money rows, and shows such a list as
 * widgets. counterTotals does all the choosing and wording: a till gets the short list, and
 * otherwise the rows depend on whether a company priced the lines. CounterTotals knows nothing
 * about orders; its render matches rows to widgets by position, adds or drops widgets at the end
 * and then writes every row again. The two meet only in CounterTotalsRow, whose key becomes the
 * widget's object name.
 */
#include "features/counter/counter_totals.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "features/counter/counter_screen_state.h"
#include "features/counter/order_money.h"
#include "features/counter/order_type_fields.h"
#include "main_runtime/credit/credit_math.h"
#include "ui/controls/fitted_text.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// An absent text becomes an empty string, so the callers need no test of their own.
QString q(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }
QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

std::vector<CounterTotalsRow> counterTotals(const CounterView& view, const CounterOrder& order, bool onTill,
                                            const std::optional<InsuranceChoice>& insurance) {
    // The rows hold finished text in the language of this moment, so a change of language needs a
    // new call.
    const bool arabic = ToveraLanguage::isArabic();
    const QString currency = q(view.currency);
    const auto money = [&](const QString& amount) { return CounterScreenState::money(currency, amount); };
    const auto units = [&](const BigInteger& amount) { return money(q(moneyText(amount))); };
    // An amount without its currency, for the sums written out inside a label.
    const auto decimal = [](const BigInteger& amount) {
        return CounterScreenState::iso(displayDecimal(roundedMoney(q(moneyText(amount)))));
    };
    std::vector<CounterTotalsRow> rows;
    // Shared by the till and the Main, which place the fee at different points. It adds nothing
    // when the order has no delivery fee.
    const auto feeRow = [&] {
        if (const auto fee = DeliveryFee::of(order.order()))
            rows.push_back({QStringLiteral("counter-total-fee"),
                            ToveraLanguage::tr(QStringLiteral("Delivery fee"), QStringLiteral("رسوم التوصيل")) +
                                QStringLiteral(" · ") + deliveryFeeName(*fee),
                            money(q(fee->price()))});
    };
    // Built before the branches because each of them ends with it. The amount is the order's own
    // grand total, not a sum of the rows above.
    const CounterTotalsRow total{QStringLiteral("counter-total"), ToveraLanguage::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")),
                                 money(q(order.grandTotal())), true};
    // A till leaves here, so neither the credit context nor the insurance choice affects what it
    // shows.
    if (onTill) {
        feeRow();
        rows.push_back(total);
        return rows;
    }
    const std::optional<CreditContext>& credit = view.credit;
    const auto company = [&](const CreditCompany& named) { return firstStrongIsolate(q(named.name(arabic))); };
    // With a company's prices the figures come from the credit context instead of the order, and
    // the insurance argument is not read. The co-pay is fixed at zero, so the share equals the
    // lines: lines of 120 give a share of 120.
    if (credit && credit->pricedCompany) {
        const BigInteger lines = credit->linesTotal();
        rows.push_back({QStringLiteral("counter-total-lines"),
                        ToveraLanguage::tr(QStringLiteral("Lines at %1 prices"), QStringLiteral("السطور بأسعار %1"))
                            .arg(company(*credit->pricedCompany)),
                        units(lines)});
        rows.push_back({QStringLiteral("counter-total-copay"),
                        ToveraLanguage::tr(QStringLiteral("Co-pay 0% · the patient pays"), QStringLiteral("التحمل 0% · يدفعه المريض")),
                        units(0)});
        // Both values go into one arg call, which fills the places in a single pass. With chained
        // calls, a company name containing "%2" would have the amount put inside it.
        rows.push_back({QStringLiteral("counter-total-share"),
                        ToveraLanguage::tr(QStringLiteral("%1's share = %2 − 0.00"), QStringLiteral("حصة %1 = %2 − 0.00"))
                            .arg(company(*credit->pricedCompany), decimal(lines)),
                        units(lines)});
    } else {
        const OrderMoney figures(order);
        rows.push_back({QStringLiteral("counter-total-net"),
                        ToveraLanguage::tr(QStringLiteral("Net subtotal"), QStringLiteral("الصافي قبل الضريبة")),
                        money(q(order.subtotal()))});
        // An absent discount is negated as an empty text. The row is added either way, unlike the
        // lot and customer rows below, which appear only above zero.
        const std::optional<QString> discount =
            order.discountTotal() ? std::optional<QString>(q(order.discountTotal())) : std::nullopt;
        // The order's own discount is taken before tax, as the net subtotal above it; the line's and the receipt's include it.
        rows.push_back({QStringLiteral("counter-total-discount"),
                        ToveraLanguage::tr(QStringLiteral("Discount before tax"), QStringLiteral("الخصم قبل الضريبة")),
                        money(negatedDecimal(discount.value_or(QString())))});
        // The sign is turned for display: a lot discount of 5 is shown as -5.
        if (const BigInteger lot = figures.lotDiscount(); lot > 0)
            rows.push_back({QStringLiteral("counter-total-lot-discount"),
                            ToveraLanguage::tr(QStringLiteral("Includes lot discounts"), QStringLiteral("يشمل خصومات التشغيلات")),
                            units(-lot)});
        if (const BigInteger customer = figures.customerDiscount(); customer > 0)
            rows.push_back({QStringLiteral("counter-total-customer-discount"),
                            ToveraLanguage::tr(QStringLiteral("Includes customer discount"), QStringLiteral("يشمل خصم العميل")),
                            units(-customer)});
        rows.push_back({QStringLiteral("counter-total-tax"), ToveraLanguage::tr(QStringLiteral("Tax"), QStringLiteral("الضريبة")),
                        money(q(order.taxTotal()))});
        // Both are needed: the choice gives the company and the co-pay percentage, the credit
        // context gives the line totals that the percentage is taken of.
        if (insurance && credit) {
            BigInteger lines = 0;
            for (const InsuranceOrderLine& line : credit->lines) lines += line.lineTotal;
            // The share is what the co-pay leaves. If the lines add up to 200 and the co-pay comes
            // to 40, the label reads 200 less 40 and the value is 160.
            const InsuranceAmounts amounts = insuranceAmounts(lines, insurance->copayPercent, "0");
            const BigInteger patient = amounts.copay;
            const QString percent = CounterScreenState::iso(q(percentLabel(insurance->copayPercent)));
            rows.push_back({QStringLiteral("counter-total-copay"),
                            ToveraLanguage::tr(QStringLiteral("Co-pay %1% · the patient pays"), QStringLiteral("التحمل %1% · يدفعه المريض"))
                                .arg(percent),
                            units(patient)});
            rows.push_back({QStringLiteral("counter-total-share"),
                            ToveraLanguage::tr(QStringLiteral("%1's share = %2 − %3"), QStringLiteral("حصة %1 = %2 − %3"))
                                .arg(company(insurance->company), decimal(lines), decimal(patient)),
                            units(lines - patient)});
        }
    }
    feeRow();
    // In any other status the row is left out, even if the order has a captured total.
    if (order.status() == OrderState::approved || order.status() == OrderState::paymentPending)
        rows.push_back({QStringLiteral("counter-total-paid"),
                        ToveraLanguage::tr(QStringLiteral("Paid so far"), QStringLiteral("المدفوع حتى الآن")),
                        money(q(order.capturedTotal()))});
    rows.push_back(total);
    return rows;
}

// One row: the muted label taking the free width, the value in bold.
struct CounterTotals::RowView {
    // Label and value become its children through the layout, so deleting this widget deletes
    // both. The struct itself is freed separately.
    QWidget* widget;
    TextView* label;
    FittedText* value;
};

CounterTotals::CounterTotals(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    // Tight, so that the order's lines above keep the panel's height.
    column_->setContentsMargins(24, 8, 24, 4);
    column_->setSpacing(0);
}

// Frees only the structs. The row widgets are children of this widget, and QWidget's destructor
// deletes them.
CounterTotals::~CounterTotals() {
    for (RowView* row : rows_) delete row;
}

void CounterTotals::render(const std::vector<CounterTotalsRow>& rows) {
    while (rows_.size() > rows.size()) {
        // The widget goes first, since its pointer is read from the struct deleted next. Its
        // destruction also takes it out of the column.
        delete rows_.back()->widget;
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < rows.size()) {
        auto* widget = new QWidget;
        widget->setMinimumHeight(24);
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto* label = new TextView;
        // Made without text or style; the loop below fills new and kept rows alike.
        auto* value = new FittedText({}, {});
        value->setTextDirection(moneyDirection());
        line->addWidget(label, 1, Qt::AlignVCenter);
        line->addWidget(value, 0, Qt::AlignVCenter);
        column_->addWidget(widget);
        rows_.push_back(new RowView{widget, label, value});
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CounterTotalsRow& row = rows[i];
        RowView& view = *rows_[i];
        // A kept widget may now show a different row, so its name, styles and texts are all set
        // again. If a fee appears before the total in a list of four, the fourth widget turns from
        // total to fee and a fifth becomes the total.
        view.widget->setObjectName(row.key);
        view.label->setTextStyle(TvTextStyle{row.grand ? 15.0 : 14.0, row.grand ? QFont::Bold : QFont::Normal,
                                             &ToveraColors::mutedText});
        view.label->setText(row.label);
        view.value->setTextStyle(TvTextStyle{row.grand ? 24.0 : 14.0, QFont::Bold});
        view.value->setTextDirection(moneyDirection());
        view.value->setText(row.value);
        view.value->setObjectName(row.key + QStringLiteral("-value"));
    }
}

}  // namespace tovera
