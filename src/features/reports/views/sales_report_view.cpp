/*
 * Presents one sales report: the net total, a line with sold and returned amounts, a chart with
 * one line per series, and three panels of share bars. The constructor lays out the lasting
 * widgets; render() fills them from report_ and ends in renderShares(), which empties the shares
 * layout and builds its bars again. setReport() and a look change both run that same path.
 * branchColor() serves legend, chart and bar parts alike, so a branch has one colour throughout,
 * and share() turns amounts into the percentages and fractions the bars need.
 */
#include "features/reports/views/sales_report_view.h"

#include <QBoxLayout>
#include <QEvent>
#include <QVBoxLayout>

#include <cmath>

#include "features/reports/chart_legend.h"
#include "features/reports/report_line_chart.h"
#include "features/reports/report_palette.h"
#include "features/reports/report_panel.h"
#include "features/reports/report_texts.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

constexpr int sharesWideWidth = 900;

QString toText(const std::string& text) { return QString::fromStdString(text); }

// Only these two stored names have a translation. Other methods show the name as it stands in the
// report.
QString methodName(const std::string& name) {
    if (name == "Cash") return ToveraLanguage::tr(QStringLiteral("Cash"), QStringLiteral("نقدًا"));
    if (name == "Other payment") return ToveraLanguage::tr(QStringLiteral("Other payment"), QStringLiteral("دفع آخر"));
    return toText(name);
}

// The result points into the report's branch list, so it must be used before the report is
// replaced. Null means that no branch has the id, and callers must allow for it.
const ReportBranch* firstBranch(const SalesReport& report, const std::string& branchId) {
    for (const ReportBranch& branch : report.branches()) {
        if (branch.branchId() == branchId) return &branch;
    }
    return nullptr;
}

// Re-lays the share panels side by side from 900 px, stacked below.
class SharesWidth : public QObject {
public:
    // The shares widget becomes the QObject parent and deletes the filter with itself, which is
    // why the caller can drop the pointer from new.
    SharesWidth(QWidget* shares, QBoxLayout* layout) : QObject(shares), shares_(shares), layout_(layout) {
        shares->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == shares_ && event->type() == QEvent::Resize) {
            // The widget already has its new size when the resize event arrives, so width() is
            // current. At 899 px the panels are stacked 20 px apart; at 900 px they stand side by
            // side with 40 px between them.
            const bool wide = shares_->width() >= sharesWideWidth;
            layout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
            layout_->setSpacing(wide ? 40 : 20);
        }
        // False passes the event on, so the widget still handles its own resize; true would
        // swallow it.
        return false;
    }

private:
    QWidget* shares_;
    QBoxLayout* layout_;
};

}  // namespace

SalesReportView::SalesReportView(SalesReport report, Words periodLabel, std::optional<Words> title, QWidget* parent)
    : QWidget(parent), report_(std::move(report)), periodLabel_(std::move(periodLabel)), title_(std::move(title)) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    totalLabel_ = new TextView(QString(), {.size = 14, .color = &ToveraColors::mutedText}, body);
    total_ = new TextView(QString(), {.size = 30, .weight = QFont::Bold}, body);
    total_->setObjectName(QStringLiteral("sales-total"));
    gross_ = new TextView(QString(), {.size = 14, .color = &ToveraColors::mutedText}, body);
    gross_->setObjectName(QStringLiteral("sales-gross"));
    legend_ = new ChartLegend({}, body);
    // The formatter returning an empty string only fills the place until render() hands the chart
    // its data, labels and money formatter.
    chart_ = new ReportLineChart({}, {}, [](double) { return QString(); }, body);
    chart_->setObjectName(QStringLiteral("sales-chart"));
    shares_ = new QWidget(body);
    // This direction is only a start, and no spacing is set here; the filter below decides both at
    // the first resize event.
    sharesLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, shares_);
    sharesLayout_->setContentsMargins(0, 0, 0, 0);
    new SharesWidth(shares_, sharesLayout_);
    column->addWidget(totalLabel_);
    column->addSpacing(4);
    column->addWidget(total_);
    column->addSpacing(4);
    column->addWidget(gross_);
    column->addSpacing(16);
    column->addWidget(legend_);
    column->addSpacing(12);
    column->addWidget(chart_);
    column->addSpacing(24);
    column->addWidget(shares_);
    panel_ = new ReportPanel(QString(), QString(), {}, body, true, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);
    render();
    onLookChanged(this, [this] { render(); });
}

// The title is replaced along with the rest: a call without one goes back to the default heading
// and does not keep the earlier title.
void SalesReportView::setReport(SalesReport report, Words periodLabel, std::optional<Words> title) {
    report_ = std::move(report);
    periodLabel_ = std::move(periodLabel);
    title_ = std::move(title);
    render();
}

// Decides whether branches are told apart at all: the legend, the names of the chart lines and the
// split of the bars depend on it.
bool SalesReportView::multiBranch(const SalesReport& report) { return report.branches().size() >= 2; }

QColor SalesReportView::branchColor(const SalesReport& report, const std::string& branchId) {
    const std::array<QColor, 5> palette = reportSeries();
    // Starting at 0 is what gives an unknown id the first colour.
    std::size_t position = 0;
    for (std::size_t i = 0; i < report.branches().size(); ++i) {
        if (report.branches()[i].branchId() == branchId) {
            position = i;
            break;
        }
    }
    // The palette has five colours and wraps round, so the sixth branch, at position 5, gets 5 % 5
    // = 0 and shares its colour with the first.
    return palette[position % palette.size()];
}

SalesShare SalesReportView::share(const SalesReport& report, const BranchAmount& amount,
                                  std::optional<std::int64_t> whole) {
    SalesShare share{.valueText = money(amount.amount())};
    // A given whole of 0 is used as it is and does not fall back to gross sales; the next line
    // then turns it into 0 percent.
    const std::int64_t gross = whole.value_or(report.grossSales().hundredths());
    // Converting to double before multiplying avoids integer division and overflow. An amount of
    // 25.00 out of 200.00 gives 2500.0 * 100 / 20000 = 12.5.
    share.percent = gross == 0 ? 0 : double(amount.amount().hundredths()) * 100 / double(gross);
    // Leaving the parts empty makes the bar a single block. The zero test also protects the
    // division below, where this amount is the divisor.
    if (!multiBranch(report) || amount.amount().hundredths() == 0) return share;
    // Walks the report's branches and not the amount's own list, so the parts come in the order of
    // the legend, and a branch missing from the amount still gets a part of 0. With 75.00 of
    // 100.00 from the first branch and no record for the second, the fractions are 0.75 and 0.
    for (const ReportBranch& branch : report.branches()) {
        std::int64_t part = 0;
        for (const auto& [id, value] : amount.byBranch()) {
            if (id == branch.branchId()) {
                part = value.hundredths();
                break;
            }
        }
        // The fraction is of this amount, not of gross sales: percent sets how far the bar is
        // filled, the parts only divide that filled stretch.
        share.parts.push_back({double(part) / double(amount.amount().hundredths()),
                               branchColor(report, branch.branchId())});
    }
    return share;
}

void SalesReportView::render() {
    panel_->setTitle(title_ ? ToveraLanguage::tr(*title_)
                            : ToveraLanguage::tr(QStringLiteral("Sales"), QStringLiteral("المبيعات")));
    totalLabel_->setText(ToveraLanguage::tr(QStringLiteral("Net sales (after returns)"),
                                            QStringLiteral("صافي المبيعات (بعد المرتجعات)")));
    total_->setText(money(report_.totalSales()));
    const QString gross = money(report_.grossSales());
    const QString returns = money(report_.returns().amount());
    gross_->setText(ToveraLanguage::tr(QStringLiteral("Sold ") + gross + QStringLiteral(" · Returns ") + returns,
                                       QStringLiteral("المباع ") + gross + QStringLiteral(" · المرتجعات ") + returns));

    const bool multi = multiBranch(report_);
    std::vector<ChartLegend::Item> items;
    if (multi) {
        for (const ReportBranch& branch : report_.branches()) {
            items.emplace_back(toText(branch.branchName()), branchColor(report_, branch.branchId()));
        }
    }
    // Sent even when empty, so that moving from a multi-branch report to a single-branch one does
    // not leave old items in the hidden legend.
    legend_->setItems(std::move(items));
    legend_->setVisible(multi);

    std::vector<ChartSeries> series;
    for (const SalesSeries& line : report_.series()) {
        ChartSeries chartLine{.color = branchColor(report_, line.branchId())};
        // The chart works in whole currency units, so 12345 hundredths become 123.45.
        for (const SalesPoint& point : line.points()) chartLine.values.push_back(double(point.sales().hundredths()) / 100);
        if (multi) {
            // A series whose id matches no branch stays unnamed and, through branchColor(), takes
            // the first palette colour.
            if (const ReportBranch* branch = firstBranch(report_, line.branchId())) chartLine.name = toText(branch->branchName());
        }
        series.push_back(std::move(chartLine));
    }
    std::vector<QString> labels;
    // The labels come from the first series alone, so the other series need the same periods in
    // the same order for their points to sit over the right label. The test is needed because
    // front() on an empty vector is undefined.
    if (!report_.series().empty()) {
        for (const SalesPoint& point : report_.series().front().points()) {
            labels.push_back(chartLabel(toText(point.period())));
        }
    }
    // Turns an axis value back into hundredths. Rounding matters: 0.29 * 100 comes out just below
    // 29 in binary floating point, and cutting it off would print 0.28.
    chart_->setData(std::move(series), std::move(labels),
                    [](double value) { return money(ReportAmount(std::llround(value * 100))); });
    renderShares();
}

void SalesReportView::renderShares() {
    // Must come first, or each further render would append three more panels after the old ones.
    clearLayout(sharesLayout_);
    // The payments also carry the delivery fees, which gross sales leave out: their shares are of what was paid.
    std::int64_t paid = 0;
    // The sum needs a pass of its own because each bar is measured against the finished total.
    // Payments of 60.00 and 40.00 give 10000, hence 60 and 40 percent.
    for (const ShareRow& row : report_.paymentMethods()) paid += row.amounts().amount().hundredths();
    std::vector<QWidget*> methods;
    for (const ShareRow& row : report_.paymentMethods()) {
        // The key uses the stored name, so the widget's object name stays the same in both
        // languages while the label is translated.
        methods.push_back(
            bar(QStringLiteral("method-") + toText(row.name()), methodName(row.name()), row.amounts(), paid));
    }
    if (methods.empty()) {
        methods.push_back(new TextView(ToveraLanguage::tr(QStringLiteral("No payments in this period."),
                                                          QStringLiteral("لا مدفوعات في هذه الفترة.")),
                                       {.size = 14, .color = &ToveraColors::mutedText}));
    }
    std::vector<QWidget*> types;
    // No whole is passed, so order types and the breakdown rows below are shares of gross sales.
    // Without order types this panel shows only its heading.
    for (const ShareRow& row : report_.orderTypes()) {
        types.push_back(bar(QStringLiteral("type-") + toText(row.name()), orderTypeName(row.name()), row.amounts()));
    }
    std::vector<QWidget*> breakdown{
        bar(QStringLiteral("tax"), ToveraLanguage::tr(QStringLiteral("Tax"), QStringLiteral("الضريبة")), report_.tax()),
        bar(QStringLiteral("discount"), ToveraLanguage::tr(QStringLiteral("Discount"), QStringLiteral("الخصم")),
            report_.discount()),
        bar(QStringLiteral("returns"), ToveraLanguage::tr(QStringLiteral("Returns"), QStringLiteral("المرتجعات")),
            report_.returns()),
        bar(QStringLiteral("gross-profit"),
            ToveraLanguage::tr(QStringLiteral("Gross profit"), QStringLiteral("مجمل الربح")), report_.grossProfit())};
    if (report_.deliveryFees()) {
        breakdown.push_back(bar(QStringLiteral("delivery-fees"),
                                ToveraLanguage::tr(QStringLiteral("Delivery fees"), QStringLiteral("رسوم التوصيل")),
                                *report_.deliveryFees()));
    }
    // Equal stretch factors, together with the ignored width hint set in sharePanel(), give the
    // three panels equal widths when they stand side by side.
    sharesLayout_->addWidget(
        sharePanel(ToveraLanguage::tr(QStringLiteral("Payment methods"), QStringLiteral("طرق الدفع")), std::move(methods)),
        1);
    sharesLayout_->addWidget(
        sharePanel(ToveraLanguage::tr(QStringLiteral("Order types"), QStringLiteral("أنواع الطلبات")), std::move(types)),
        1);
    sharesLayout_->addWidget(sharePanel(ToveraLanguage::tr(QStringLiteral("Sales breakdown"),
                                                           QStringLiteral("تفاصيل المبيعات")),
                                        std::move(breakdown)),
                             1);
}

// Takes over the bars: they are created without a parent and get one only when added to the column
// here, so a bar left out of the vector would never be deleted by a parent.
QWidget* SalesReportView::sharePanel(const QString& title, std::vector<QWidget*> bars) const {
    auto* panel = new QWidget;
    // Ignoring the horizontal hint keeps a long label or amount in one panel from taking width
    // away from the others.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    panel->setSizePolicy(policy);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(new TextView(title, {.size = 15, .weight = QFont::Bold}), 1);
    auto* period = new TextView(ToveraLanguage::tr(periodLabel_), {.size = 14, .color = &ToveraColors::mutedText});
    period->setAlignment(Qt::AlignTrailing);
    heading->addWidget(period, 0, Qt::AlignTrailing | Qt::AlignVCenter);
    column->addLayout(heading);
    column->addSpacing(14);
    for (QWidget* bar : bars) column->addWidget(bar);
    // Takes up the spare height at the bottom, so panels with different numbers of bars all start
    // at the top.
    column->addStretch(1);
    return panel;
}

// Works out the share first, then moves its parts into the new bar. The result has no parent yet;
// sharePanel() gives it one.
ShareBar* SalesReportView::bar(const QString& key, const QString& label, const BranchAmount& amount,
                               std::optional<std::int64_t> whole) const {
    SalesShare values = share(report_, amount, whole);
    auto* view = new ShareBar(label, values.valueText, values.percent, std::move(values.parts));
    view->setObjectName(QStringLiteral("sales-share-") + key);
    return view;
}

}  // namespace tovera
