#include "features/reports/views/expiration_report_view.h"

#include <QDate>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "features/reports/chart_legend.h"
#include "features/reports/report_bar_chart.h"
#include "features/reports/report_palette.h"
#include "features/reports/report_panel.h"
#include "features/reports/report_table.h"
#include "features/reports/report_texts.h"
#include "features/reports/report_tiles.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/wrap_layout.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"
#include "ui/unit_words.h"

namespace tovera {
namespace {

// The order of the tiles, and of the status tabs after "All".
constexpr ExpiryStatus tileOrder[] = {ExpiryStatus::expirySoon, ExpiryStatus::atRisk, ExpiryStatus::expired};
constexpr ExpiryStatus tabOrder[] = {ExpiryStatus::expirySoon, ExpiryStatus::expired, ExpiryStatus::atRisk};
// The order of the chart's segments, from the bottom up, and of the legend.
constexpr ExpiryStatus stackOrder[] = {ExpiryStatus::expired, ExpiryStatus::atRisk, ExpiryStatus::expirySoon};

QString toText(const std::string& text) { return QString::fromStdString(text); }

QString wireKey(ExpiryStatus status) { return QString::fromUtf8(wireText(status).data(), wireText(status).size()); }

std::int64_t groupLots(const ExpirationReport& report, ExpiryStatus status) {
    const auto found = report.groups().find(status);
    return found == report.groups().end() ? 0 : found->second.lots();
}

std::optional<TvTone> tileTone(ExpiryStatus status) {
    if (status == ExpiryStatus::atRisk) return TvTone::warn;
    if (status == ExpiryStatus::expired) return TvTone::error;
    return std::nullopt;
}

TvTone chipTone(ExpiryStatus status) {
    if (status == ExpiryStatus::atRisk) return TvTone::warn;
    if (status == ExpiryStatus::expired) return TvTone::error;
    return TvTone::neutral;
}

QColor statusColour(ExpiryStatus status) {
    if (status == ExpiryStatus::expired) return ToveraColors::of().red;
    if (status == ExpiryStatus::atRisk) return reportAmber();
    return ToveraColors::of().accent;
}

QString expiryText(const ExpiryLot& lot) {
    const bool arabic = ToveraLanguage::isArabic();
    const QString date = toText(lot.expiryDate());
    return lot.monthOnly() ? formatMonthYear(date, arabic) : formatBusinessDate(date, arabic);
}

QString quantityText(const ExpiryLot& lot) { return displayDecimal(toText(lot.quantity()), 0); }

QWidget* inset(QWidget* child, int side) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(side, 0, side, 0);
    layout->addWidget(child);
    return holder;
}

}  // namespace

ExpirationReportView::ExpirationReportView(ExpirationReport report, ExpiryDiscountAction discount, bool showBranch,
                                           QWidget* parent)
    : QWidget(parent), report_(std::move(report)), discount_(std::move(discount)), showBranch_(showBranch) {
    std::vector<QWidget*> tiles;
    for (const ExpiryStatus status : tileOrder) {
        auto* tile = new ReportTile(QString(), QString(), QString(), tileTone(status));
        tile->setObjectName(QStringLiteral("expiry-tile-") + wireKey(status));
        tiles_.push_back(tile);
        tiles.push_back(tile);
    }

    valueButton_ = new ToggleButton(true, QStringLiteral("expiry-value"), QString(), [this] { setLots(false); },
                                    ToggleButton::Size{.height = 36, .width = 80});
    lotsButton_ = new ToggleButton(false, QStringLiteral("expiry-lots"), QString(), [this] { setLots(true); },
                                   ToggleButton::Size{.height = 36, .width = 80});

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tabs = new QWidget;
    auto* tabsLayout = new WrapLayout(tabs, 8);
    allTab_ = new ToggleButton(true, QStringLiteral("expiry-tab-all"), QString(), [this] { setStatus(std::nullopt); },
                               ToggleButton::Size{.height = 36, .width = 120});
    tabsLayout->addWidget(allTab_);
    for (const ExpiryStatus status : tabOrder) {
        auto* tab = new ToggleButton(false, QStringLiteral("expiry-tab-") + wireKey(status), QString(),
                                     [this, status] { setStatus(status); }, ToggleButton::Size{.height = 36, .width = 140});
        statusTabs_.push_back(tab);
        tabsLayout->addWidget(tab);
    }
    column->addWidget(inset(tabs, 24));
    column->addSpacing(20);

    heading_ = new TextView(QString(), {.size = 15, .weight = QFont::DemiBold});
    note_ = new TextView(QString(), {.size = 13, .color = &ToveraColors::mutedText});
    column->addWidget(inset(heading_, 24));
    column->addSpacing(4);
    column->addWidget(inset(note_, 24));
    column->addSpacing(16);

    chart_ = new ReportBarChart({.colors = {ToveraColors::of().red}}, [](double) { return QString(); });
    chart_->setObjectName(QStringLiteral("expiry-chart"));
    column->addWidget(inset(chart_, 24));
    column->addSpacing(12);

    auto* legendRow = new QWidget;
    auto* legendLayout = new QHBoxLayout(legendRow);
    legendLayout->setContentsMargins(24, 0, 24, 0);
    legendLayout->setSpacing(16);
    legend_ = new ChartLegend({});
    legendLayout->addWidget(legend_, 1, Qt::AlignVCenter);
    weekClear_ = new TvButton(tvButton(TvButtonKind::ghost));
    weekClear_->setObjectName(QStringLiteral("expiry-week-clear"));
    connect(weekClear_, &QPushButton::clicked, this, [this] { clearWeek(); });
    legendLayout->addWidget(weekClear_, 0, Qt::AlignVCenter);
    column->addWidget(legendRow);
    column->addSpacing(16);

    table_ = new ReportTable({}, {}, rowLimit);
    column->addWidget(table_);

    auto* panel = new ReportPanel(QString(), QString(), {valueButton_, lotsButton_}, body, false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(20);
    outer->addWidget(new ReportTiles(tiles));
    outer->addWidget(panel);
    render();
    onLookChanged(this, [this] { render(); });
}

void ExpirationReportView::setReport(ExpirationReport report) {
    report_ = std::move(report);
    render();
}

std::vector<int> ExpirationReportView::passing(const ExpirationReport& report, std::optional<ExpiryStatus> status,
                                               const std::optional<std::string>& weekStart) {
    QDate from;
    QDate until;
    if (weekStart) {
        from = QDate::fromString(toText(*weekStart), Qt::ISODate);
        until = from.addDays(7);
    }
    std::vector<int> shown;
    for (std::size_t i = 0; i < report.lots().size(); ++i) {
        const ExpiryLot& lot = report.lots()[i];
        if (status && lot.status() != *status) continue;
        if (weekStart) {
            const QDate expiry = QDate::fromString(toText(lot.expiryDate()), Qt::ISODate);
            if (!expiry.isValid() || !from.isValid() || expiry < from || expiry >= until) continue;
        }
        shown.push_back(static_cast<int>(i));
    }
    return shown;
}

bool ExpirationReportView::discountEligible(const ExpiryLot& lot) {
    return lot.branchBatchStockId() && lot.branchId() && lot.status() != ExpiryStatus::expired && lot.daysLeft() >= 0 &&
           lot.daysLeft() <= 60;
}

QString ExpirationReportView::statusName(ExpiryStatus status) {
    switch (status) {
    case ExpiryStatus::expired:
        return ToveraLanguage::tr(QStringLiteral("Expired"), QStringLiteral("منتهية"));
    case ExpiryStatus::atRisk:
        return ToveraLanguage::tr(QStringLiteral("At risk"), QStringLiteral("معرضة للخطر"));
    case ExpiryStatus::expirySoon:
        return ToveraLanguage::tr(QStringLiteral("Expiry soon"), QStringLiteral("تنتهي قريبًا"));
    }
    return {};
}

QString ExpirationReportView::lotsUnit(std::int64_t lots) {
    // The word alone, after the figure: the number is drawn apart from it.
    return counted(lots, {QStringLiteral("lot"), QStringLiteral("lots")},
                   {QStringLiteral("تشغيلة"), QStringLiteral("تشغيلة"), QStringLiteral("تشغيلات"), QStringLiteral("تشغيلة"),
                    QStringLiteral("تشغيلة")});
}

void ExpirationReportView::setStatus(std::optional<ExpiryStatus> status) {
    status_ = status;
    render();
}

void ExpirationReportView::setLots(bool lots) {
    lots_ = lots;
    render();
}

void ExpirationReportView::tapWeek(int index) {
    const std::string& start = report_.weeks()[static_cast<std::size_t>(index)].weekStart();
    if (week_ == start) {
        week_.reset();
    } else {
        week_ = start;
    }
    render();
}

void ExpirationReportView::clearWeek() {
    week_.reset();
    render();
}

void ExpirationReportView::render() {
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const ExpiryStatus status = tileOrder[i];
        const std::int64_t lots = groupLots(report_, status);
        tiles_[i]->setLabel(statusName(status));
        tiles_[i]->setFigure(QString::number(lots), lotsUnit(lots));
    }
    valueButton_->setText(ToveraLanguage::tr(QStringLiteral("Value"), QStringLiteral("القيمة")));
    valueButton_->setSelected(!lots_);
    lotsButton_->setText(ToveraLanguage::tr(QStringLiteral("Lots"), QStringLiteral("التشغيلات")));
    lotsButton_->setSelected(lots_);
    const QString all = QString::number(report_.lots().size());
    allTab_->setText(ToveraLanguage::tr(QStringLiteral("All · ") + all, QStringLiteral("الكل · ") + all));
    allTab_->setSelected(!status_);
    for (std::size_t i = 0; i < statusTabs_.size(); ++i) {
        const ExpiryStatus status = tabOrder[i];
        statusTabs_[i]->setText(statusName(status) + QStringLiteral(" · ") +
                                QString::number(groupLots(report_, status)));
        statusTabs_[i]->setSelected(status_ == status);
    }
    heading_->setText(ToveraLanguage::tr(QStringLiteral("When it expires · per week"),
                                         QStringLiteral("موعد الانتهاء · أسبوعيًا")));
    note_->setText(ToveraLanguage::tr(
        QStringLiteral("Expired in the last 30 days, at risk within a month, expiry soon in the month after. Cost is "
                       "what the lot came in with. Tap a week to show only its lots."),
        QStringLiteral("المنتهية خلال آخر 30 يومًا، والمعرضة للخطر خلال شهر، والتي تنتهي قريبًا في الشهر الذي يليه. "
                       "التكلفة هي تكلفة استلام التشغيلة. اضغط أسبوعًا لعرض تشغيلاته فقط.")));
    std::vector<ChartLegend::Item> items;
    for (const ExpiryStatus status : stackOrder) items.emplace_back(statusName(status), statusColour(status));
    legend_->setItems(std::move(items));
    if (week_) {
        const QString start = formatBusinessDate(toText(*week_), ToveraLanguage::isArabic());
        weekClear_->setText(ToveraLanguage::tr(QStringLiteral("Week of ") + start + QStringLiteral(" · Show all"),
                                               QStringLiteral("أسبوع ") + start + QStringLiteral(" · عرض الكل")));
    }
    weekClear_->setVisible(week_.has_value());
    renderChart();
    renderTable();
}

void ExpirationReportView::renderChart() {
    BarChartData data;
    for (const ExpiryWeek& week : report_.weeks()) {
        data.labels.push_back(chartLabel(toText(week.weekStart())));
        std::vector<double> stack;
        for (const ExpiryStatus status : stackOrder) {
            if (lots_) {
                const auto found = week.lots().find(status);
                stack.push_back(found == week.lots().end() ? 0.0 : double(found->second));
            } else {
                const auto found = week.values().find(status);
                stack.push_back(found == week.values().end() ? 0.0 : double(found->second.hundredths()) / 100);
            }
        }
        data.stacks.push_back(std::move(stack));
    }
    for (const ExpiryStatus status : stackOrder) {
        data.colors.push_back(statusColour(status));
        data.names.push_back(statusName(status));
    }
    std::function<QString(double)> valueText;
    if (lots_) {
        valueText = [](double figure) {
            const long long lots = std::llround(figure);
            return QString::number(lots) + u' ' + lotsUnit(lots);
        };
    } else {
        valueText = [](double figure) { return money(ReportAmount(std::llround(figure * 100))); };
    }
    chart_->setData(std::move(data), std::move(valueText), [this](int index) { tapWeek(index); });
}

void ExpirationReportView::renderTable() {
    shown_ = passing(report_, status_, week_);
    const auto tr = [](const char* english, const char* arabic) {
        return ToveraLanguage::tr(QString::fromUtf8(english), QString::fromUtf8(arabic));
    };
    std::vector<TvColumn> columns{{tr("Product", "الصنف"), 4}};
    if (showBranch_) columns.push_back({tr("Branch", "الفرع"), 2});
    columns.push_back({tr("Receipt", "الإيصال"), 2});
    columns.push_back({tr("Quantity", "الكمية"), 2, true});
    columns.push_back({tr("Cost", "التكلفة"), 2, true});
    columns.push_back({tr("Received", "الاستلام"), 2});
    columns.push_back({tr("Expiry date", "تاريخ الانتهاء"), 2});
    columns.push_back({tr("Days left", "الأيام المتبقية"), 2, true});
    columns.push_back({tr("Status", "الحالة"), 2});
    // Room for the whole "Discount" button at 720 px and up.
    if (discount_) columns.push_back({QString(), 3, true});

    const auto lotAt = [this](int row) -> const ExpiryLot& {
        return report_.lots()[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])];
    };
    ReportRows rows;
    rows.count = static_cast<int>(shown_.size());
    rows.cells = [this, lotAt](int row) {
        const ExpiryLot& lot = lotAt(row);
        const bool arabic = ToveraLanguage::isArabic();
        std::vector<TvRowCell> cells{titleCell(toText(lot.nameIn(arabic)), unitWord(arabic, toText(lot.unitName())))};
        if (showBranch_) cells.push_back(cell(toText(lot.branchName())));
        cells.push_back(cell(lot.receiptNumber() ? toText(*lot.receiptNumber()) : QStringLiteral("—")));
        cells.push_back(cell(quantityText(lot), true));
        cells.push_back(cell(toText(lot.cost().show()), true));
        cells.push_back(cell(formatBusinessDate(toText(lot.receivedAt()), arabic)));
        cells.push_back(cell(expiryText(lot)));
        cells.push_back(cell(daysLeft(static_cast<int>(lot.daysLeft()))));
        cells.push_back({.lines = {{.parts = {TvCellPart::chipOf(statusName(lot.status()), chipTone(lot.status()))}}}});
        if (discount_ && discountEligible(lot)) {
            // Its press is the row's tap.
            cells.push_back({.lines = {{.parts = {TvCellPart::buttonOf(
                                 QStringLiteral("expiry-discount-") + toText(lot.lotId()),
                                 ToveraLanguage::tr(QStringLiteral("Discount"), QStringLiteral("خصم")),
                                 tvButton(TvButtonKind::secondary))}}}});
        }
        return cells;
    };
    rows.card = [lotAt](int row) {
        const ExpiryLot& lot = lotAt(row);
        return ReportCard{.title = toText(lot.nameIn(ToveraLanguage::isArabic())),
                          .detail = countedUnit(quantityText(lot), ToveraLanguage::isArabic(), toText(lot.unitName())) +
                                    QStringLiteral(" · ") + expiryText(lot),
                          .figure = statusName(lot.status()),
                          .note = money(lot.cost())};
    };
    std::function<void(int)> onTap;
    if (discount_) {
        onTap = [this, lotAt](int row) {
            const ExpiryLot& lot = lotAt(row);
            if (discountEligible(lot)) discount_(lot);
        };
    }
    table_->setRows(std::move(columns), std::move(rows), rowLimit, std::move(onTap));
}

}  // namespace tovera
