/*
 * Reads an overview report for one branch or for all of them and draws it as a page of tiles,
 * sales bars and stock movement panels. The controller holds the state: a read changes it at its
 * start and at its end, and each time the revision grows and changed() goes out. The widget
 * answers with refresh(), which rebuilds the whole page from that state unless the same revision
 * and failure are already drawn. The page's own buttons call load() and choose(), which closes the
 * loop. The panels keep no state and read the controller's report when they are built.
 */
#include "features/auth/overview_insights.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "features/auth/user_account_parts.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/problem_details.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/wrap_layout.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"

namespace tovera {

namespace {

// Shared by the two movement panels, which choose by the report: with none held they show the
// reading text, and with one whose list is empty they show the other.
const Words kReadingMovements = {"Reading stock movements…", "جارٍ قراءة الحركات…"};
const Words kNoMovements = {"No stock moved in these days.", "لم يتحرك أي مخزون في هذه الأيام."};

bool arabic() { return ToveraLanguage::isArabic(); }

QString money(const std::string& amount) { return displayMoney(QStringLiteral("EGP"), QString::fromStdString(amount), arabic()); }

QString quantity(const std::string& amount) {
    return displayDecimal(QString::fromStdString(amount), 0) + ToveraLanguage::tr(QStringLiteral(" units"), QStringLiteral(" وحدة"));
}

// English needs two forms and Arabic five. One, and in Arabic also two, are written as words, so
// those forms carry no %1 for the number.
QString times(std::int64_t count) {
    return counted(count, {QStringLiteral("1 time"), QStringLiteral("%1 times")},
                   {QStringLiteral("مرة واحدة"), QStringLiteral("مرتان"), QStringLiteral("%1 مرات"),
                    QStringLiteral("%1 مرة"), QStringLiteral("%1 مرة")});
}

// A time that cannot be parsed is shown as the text it came in, so one odd value does not keep the
// panel from being drawn.
QString occurredAt(const std::string& text) {
    try {
        const ProtocolInstant instant = ProtocolInstant::parseResponse(text);
        return formatLocalDate(instant, arabic()) + u' ' + formatLocalTime(instant);
    } catch (const std::exception&) {
        return QString::fromStdString(text);
    }
}

// Names one product and counts the rest: with products = 3 and the product "Gauze" the title is
// "Gauze and 2 more". Below two products it is the name alone, or the general word when the
// movement carries no name.
QString movementTitle(const OverviewRecent& movement) {
    const QString product = movement.product ? QString::fromStdString(*movement.product) : QString();
    if (movement.products < 2) return movement.product ? product : ToveraLanguage::tr(QStringLiteral("Product"), QStringLiteral("صنف"));
    const QString more = QString::number(movement.products - 1);
    return ToveraLanguage::tr(product + QStringLiteral(" and ") + more + QStringLiteral(" more"),
                              product + QStringLiteral(" و") + more + QStringLiteral(" أصناف أخرى"));
}

// A horizontal bar filled to `share` of its width.
class SalesBar : public QWidget {
public:
    explicit SalesBar(double share) : share_(share) { setFixedHeight(8); setMinimumWidth(40); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToveraColors::of().line);
        painter.drawRoundedRect(rect(), 4, 4);
        // The cast cuts the fraction off: a share of 0.25 on a width of 200 fills 50 pixels, while
        // 0.01 on a width of 40 gives 0 and leaves just the track.
        const int filled = static_cast<int>(width() * share_);
        if (filled <= 0) return;
        QRect bar(0, 0, filled, height());
        // In a right-to-left layout the bar grows from the right edge. A QRect's right edge is its
        // last pixel, hence the - 1: 50 pixels of 200 move from 0..49 to 150..199.
        if (layoutDirection() == Qt::RightToLeft) bar.moveRight(width() - 1);
        painter.setBrush(ToveraColors::of().brand);
        painter.drawRoundedRect(bar, 4, 4);
    }

private:
    double share_;
};

// The layout gives the cells to the holder, which then owns them. A cell with stretch 0 keeps its
// own width and the others share what is left.
QWidget* row(std::vector<std::pair<QWidget*, int>> cells, const QString& key) {
    auto* holder = new QWidget;
    holder->setObjectName(key);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    // Just the vertical alignment is set, so a stretched cell still fills its width; a horizontal
    // flag would hold the sales bar to its size hint.
    for (auto& [cell, stretch] : cells) line->addWidget(cell, stretch, Qt::AlignVCenter);
    return holder;
}

}  // namespace

// Looks the code up by exact match in a table built on the first call. Several codes may share one
// name, as the two recall codes do, and an unlisted code gets the general words at the end, so a
// new kind still draws.
Words movementName(const std::string& type) {
    static const std::vector<std::pair<std::vector<std::string>, Words>> names = {
        {{"RECEIPT_IN"}, {"Received from suppliers", "استلام من الموردين"}},
        {{"SALE_OUT"}, {"Sold", "مبيعات"}},
        {{"SALE_RETURN_IN"}, {"Customer returns", "مرتجعات العملاء"}},
        {{"SALE_RETURN_WRITE_OFF"}, {"Returned opened or damaged, written off", "مرتجع مفتوح أو تالف، مشطوب"}},
        {{"TRANSFER_OUT"}, {"Transferred out", "تحويل صادر"}},
        {{"TRANSFER_IN"}, {"Transferred in", "تحويل وارد"}},
        {{"TRANSFER_HOLD"}, {"Held for a transfer", "محجوز لتحويل"}},
        {{"TRANSFER_HOLD_RELEASE"}, {"Released from a transfer", "أُفرج عنه من تحويل"}},
        {{"WASTE_OUT"}, {"Waste", "الهالك"}},
        {{"EXPIRY_OUT"}, {"Expiry write-off", "شطب منتهي الصلاحية"}},
        {{"COUNT_ADJUSTMENT_IN"}, {"Count: added", "الجرد: زيادة"}},
        {{"COUNT_ADJUSTMENT_OUT"}, {"Count: removed", "الجرد: نقص"}},
        {{"SUPPLIER_RETURN_OUT"}, {"Returned to suppliers", "مرتجع إلى الموردين"}},
        {{"RECALL_TO_QUARANTINE", "RECALL_QUARANTINE"}, {"Recall", "السحب"}},
    };
    for (const auto& [types, words] : names) {
        if (std::find(types.begin(), types.end(), type) != types.end()) return words;
    }
    return {"Other stock change", "تغيير آخر في المخزون"};
}

// Works on the text with whole numbers: "12.5" gives 12, then 125 with one decimal read, then
// three more tens make 125000. A fifth decimal is dropped without rounding, and a sign in front
// gives 0.
std::int64_t barUnits(const std::string& amount) {
    // The limit leaves room for the next step: units is at most a hundredth of the type's range,
    // so units * 10 plus a digit still fits before std::min cuts it back.
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max() / 100;
    std::size_t at = 0;
    std::int64_t units = 0;
    // Amounts beyond any pharmacy's week stop growing rather than overflow.
    for (; at < amount.size() && amount[at] >= '0' && amount[at] <= '9'; ++at) {
        units = std::min(kMost, units * 10 + (amount[at] - '0'));
    }
    if (at == 0) return 0;
    int decimals = 0;
    if (at < amount.size() && amount[at] == '.') {
        for (++at; decimals < 4 && at < amount.size() && amount[at] >= '0' && amount[at] <= '9'; ++at, ++decimals) {
            units = std::min(kMost, units * 10 + (amount[at] - '0'));
        }
    }
    // Fills up the missing decimals so that all amounts end on the same scale; without it "12" and
    // "12.0000" would give bars of different length.
    for (; decimals < 4; ++decimals) units = std::min(kMost, units * 10);
    return units;
}

OverviewInsightsController::OverviewInsightsController(Loader loader, const std::vector<OwnerBranch>& branches,
                                                       bool owner, QObject* parent)
    : QObject(parent), loader_(std::move(loader)) {
    // For the owner, or with an empty branch list, branchId_ stays empty, which the loader
    // receives as the request for all branches.
    if (!owner && !branches.empty()) branchId_ = branches.front().id();
}

QCoro::Task<void> OverviewInsightsController::load() {
    // The number of this read, kept in the coroutine's frame. A later load() raises loadCount_,
    // which is how this one learns after its wait that it has been overtaken.
    const int load = ++loadCount_;
    loading_ = true;
    problem_.reset();
    notify();
    // The controller can be deleted while the read is awaited, so the result waits in locals and
    // self is tested before a member is touched again.
    QPointer<OverviewInsightsController> self(this);
    std::optional<OverviewReport> report;
    std::optional<Words> problem;
    try {
        // The loader is called inside the try as well, so an exception it throws before returning
        // a task ends in the same words as a failed read.
        QCoro::Task<OverviewReport> reading = loader_(branchId_);
        report = co_await std::move(reading);
    } catch (const ProblemFailure& failure) {
        // A 403 gets words of its own, because checking the connection and refreshing would not
        // give the account the access it lacks.
        problem = failure.problem().status() == 403
                      ? Words{"Insights for the whole pharmacy need pharmacy-wide report access.",
                              "تحتاج مؤشرات الصيدلية كلها إلى صلاحية تقارير الصيدلية."}
                      : Words{"The insights could not be read. Check the connection and refresh.",
                              "تعذرت قراءة المؤشرات. تحقق من الاتصال ثم حدّث."};
    } catch (...) {
        problem = Words{"The insights could not be read. Check the connection and refresh.",
                        "تعذرت قراءة المؤشرات. تحقق من الاتصال ثم حدّث."};
    }
    // The test of self must come first, since loadCount_ is a member. If branch B is chosen while
    // read 1 runs, read 2 starts; read 1 then finds loadCount_ at 2 and leaves without clearing
    // loading_, which now belongs to read 2.
    if (!self || load != loadCount_) co_return;
    if (report) report_ = std::move(report);
    // Assigned on success too, when it is empty.
    problem_ = problem;
    loading_ = false;
    notify();
}

void OverviewInsightsController::notify() {
    // Raised before the signal, because the widget compares revisions while handling it and would
    // otherwise skip the drawing.
    ++revision_;
    emit changed();
}

// The branch is stored before load() runs, since load() passes branchId_ to the loader. Nothing
// here touches the controller after the wait, so it may be gone by then.
QCoro::Task<void> OverviewInsightsController::choose(std::optional<std::string> branchId) {
    if (branchId == branchId_) co_return;
    branchId_ = std::move(branchId);
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
}

OverviewInsights::OverviewInsights(OverviewInsightsSetup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)),
      controller_(new OverviewInsightsController(setup_.loader, setup_.branches, setup_.owner, this)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // Connected before the first load, whose starting notification comes before its first wait and
    // would otherwise be missed.
    connect(controller_, &OverviewInsightsController::changed, this, [this] { refresh(); });
    // A new look leaves the revision and the failure as they were, so drawn_ is emptied first;
    // otherwise refresh() would find nothing to do and keep the old language and colours.
    onLookChanged(this, [this] {
        drawn_.reset();
        refresh();
    });
    refresh();
    // QCoro starts a task at once and lets it run on when the returned object is dropped, so the
    // page turns to its loading state within this call.
    controller_->load();
}

void OverviewInsights::refresh() {
    // Without a failure function the failure counts as none. It is part of the comparison because
    // it can change without the controller's revision growing.
    const Drawn wanted{controller_->revision(), setup_.failure ? setup_.failure() : std::nullopt};
    if (drawn_ == wanted) return;
    // Set before body() runs, which reads the failure from drawn_ and relies on it holding a
    // value.
    drawn_ = wanted;
    rebuildPage(layout_, shown_, body());
}

QWidget* OverviewInsights::body() const {
    std::vector<QWidget*> notices;
    if (drawn_->failure) notices.push_back(userFailure(*drawn_->failure, QStringLiteral("auth-error")));
    if (controller_->problem()) notices.push_back(userFailure(ToveraLanguage::tr(*controller_->problem()), QStringLiteral("overview-problem")));
    PageBodySetup page{.title = ToveraLanguage::tr(setup_.title),
                       .subtitle = ToveraLanguage::tr(setup_.subtitle),
                       .titleKey = QStringLiteral("human-overview-title"),
                       .notices = std::move(notices),
                       .kpis = tiles(),
                       .toolbar = actions(),
                       .toolbarFirst = true,
                       .busy = controller_->loading()};
    const OverviewInsights* self = this;
    // The panels are built when the page asks for its content with a size, and so read the report
    // held at that moment.
    page.content = [self](PageContentSize size) -> QWidget* {
        auto* left = new QWidget;
        auto* column = new QVBoxLayout(left);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(self->salesPanel());
        column->addWidget(self->latestPanel());
        column->addStretch(1);
        return panelColumns({{860, left}, {420, self->kindsPanel()}}, size.wide, 0);
    };
    return new PageBody(std::move(page));
}

QWidget* OverviewInsights::actions() const {
    auto* bar = new QWidget;
    auto* line = new WrapLayout(bar, 8);
    // While a read runs, the branch buttons and the refresh button are disabled, so a user cannot
    // start a second read from here.
    const bool idle = !controller_->loading();
    OverviewInsightsController* controller = controller_;
    const auto toggle = [&](bool selected, const QString& key, const QString& label, std::optional<std::string> id) {
        // The click handler copies the controller pointer and the id, because it runs long after
        // this function's locals are gone.
        ToggleButton* button = toggleButton(selected, key, label, [controller, id] { controller->choose(id); });
        button->setEnabled(idle);
        line->addWidget(button);
    };
    if (!setup_.branches.empty()) {
        // Staff get no button for all branches. With an empty branch list no toggles are drawn,
        // not even the owner's.
        if (setup_.owner) {
            toggle(!controller_->branchId(), QStringLiteral("overview-branch-all"),
                   ToveraLanguage::tr(QStringLiteral("All branches"), QStringLiteral("كل الفروع")), std::nullopt);
        }
        for (const OwnerBranch& branch : setup_.branches) {
            toggle(controller_->branchId() == branch.id(), QStringLiteral("overview-branch-") + QString::fromStdString(branch.id()),
                   QString::fromStdString(branch.name()), branch.id());
        }
    }
    auto* refresh = new TvButton(tvButton(TvButtonKind::secondary),
                                 controller_->loading()
                                     ? ToveraLanguage::tr(QStringLiteral("Refreshing…"), QStringLiteral("جارٍ التحديث…"))
                                     : ToveraLanguage::tr(QStringLiteral("Refresh"), QStringLiteral("تحديث")));
    refresh->setObjectName(QStringLiteral("overview-refresh"));
    refresh->setEnabled(idle);
    connect(refresh, &QPushButton::clicked, refresh, [controller] { controller->load(); });
    line->addWidget(refresh);
    return bar;
}

std::vector<QWidget*> OverviewInsights::tiles() const {
    // Before the first report there are no tiles. After a failed refresh the last report's figures
    // stay, beside the failure notice.
    if (!controller_->report()) return {};
    const OverviewReport& report = *controller_->report();
    const auto moneyTile = [](const QString& value, const QString& label, std::optional<TvTone> tone, const QString& key) {
        auto* tile = new KpiTile(value, label, tone);
        tile->setValueKey(key);
        tile->setValueDirection(arabic() ? Qt::RightToLeft : Qt::LeftToRight);
        return tile;
    };
    auto* net = moneyTile(money(report.netSales()),
                          ToveraLanguage::tr(QStringLiteral("Net sales · last 7 days"), QStringLiteral("صافي المبيعات · آخر 7 أيام")),
                          std::nullopt, QStringLiteral("overview-net-sales"));
    auto* paid = new KpiTile(groupDigits(QString::number(report.ordersCount())),
                             ToveraLanguage::tr(QStringLiteral("Paid orders"), QStringLiteral("الطلبات المدفوعة")));
    paid->setValueKey(QStringLiteral("overview-orders"));
    const QString returns = groupDigits(QString::number(report.returnsCount()));
    // The count stands in the label and the money in the value; the warning tone starts at one
    // return.
    auto* returned = moneyTile(money(report.returnsTotal()),
                               ToveraLanguage::tr(returns + QStringLiteral(" customer returns"), returns + QStringLiteral(" مرتجعات العملاء")),
                               report.returnsCount() >= 1 ? std::optional(TvTone::warn) : std::nullopt,
                               QStringLiteral("overview-returns"));
    return {net, paid, returned};
}

QWidget* OverviewInsights::salesPanel() const {
    const std::optional<OverviewReport>& report = controller_->report();
    UserPanelSetup panel{.title = ToveraLanguage::tr(QStringLiteral("Sales by day"), QStringLiteral("المبيعات يوميًا"))};
    if (!report) {
        panel.children.push_back(userMuted(ToveraLanguage::tr(QStringLiteral("Reading sales…"), QStringLiteral("جارٍ قراءة المبيعات…"))));
        return new UserPanel(std::move(panel));
    }
    panel.subtitle = formatBusinessDate(QString::fromStdString(report->fromDate()), arabic()) + QStringLiteral(" – ") +
                     formatBusinessDate(QString::fromStdString(report->toDate()), arabic());
    // The bars are relative to the day with the largest gross, so this needs a pass of its own
    // before a row is built.
    std::int64_t largest = 0;
    for (const OverviewDay& day : report->salesByDay()) largest = std::max(largest, barUnits(day.gross));
    // Walks the report's days from the last to the first.
    for (auto day = report->salesByDay().rbegin(); day != report->salesByDay().rend(); ++day) {
        // Days of 50 and 200 give 500000 / 2000000 = 0.25 and 1.0. When every day counts as zero
        // the share is set to 0, which avoids dividing by zero.
        const double share = largest == 0 ? 0.0 : static_cast<double>(barUnits(day->gross)) / static_cast<double>(largest);
        auto* date = new TextView(formatBusinessDate(QString::fromStdString(day->date), arabic()), {.size = 14});
        // The fixed widths of date and amount make the bars start at the same place in each row.
        date->setFixedWidth(96);
        auto* gross = new TextView(money(day->gross), {.size = 14, .weight = QFont::DemiBold});
        gross->setFixedWidth(120);
        panel.children.push_back(row({{date, 0}, {gross, 0}, {new SalesBar(share), 1}, {userMuted(ordersCount(day->orders)), 0}},
                                     QStringLiteral("overview-day-") + QString::fromStdString(day->date)));
    }
    return new UserPanel(std::move(panel));
}

QWidget* OverviewInsights::kindsPanel() const {
    const std::optional<OverviewReport>& report = controller_->report();
    UserPanelSetup panel{.title = ToveraLanguage::tr(QStringLiteral("Inventory transactions"), QStringLiteral("حركات المخزون")),
                         .subtitle = ToveraLanguage::tr(QStringLiteral("Last 7 days, by kind"), QStringLiteral("آخر 7 أيام، حسب النوع"))};
    if (!report || report->inventory().empty()) {
        panel.children.push_back(userMuted(ToveraLanguage::tr(report ? kNoMovements : kReadingMovements)));
        return new UserPanel(std::move(panel));
    }
    for (const OverviewMovement& kind : report->inventory()) {
        auto* item = new QWidget;
        item->setObjectName(QStringLiteral("overview-kind-") + QString::fromStdString(kind.type));
        auto* column = new QVBoxLayout(item);
        column->setContentsMargins(0, 6, 0, 0);
        column->setSpacing(4);
        auto* name = new TextView(ToveraLanguage::tr(movementName(kind.type)), {.size = 15, .weight = QFont::DemiBold});
        // The inner row gets an empty key, since the object name belongs to the item around it.
        column->addWidget(row({{name, 1}, {userMuted(times(kind.transactions)), 0}}, {}));
        column->addWidget(userMuted(quantity(kind.quantity)));
        column->addWidget(thinDivider(6));
        panel.children.push_back(item);
    }
    return new UserPanel(std::move(panel));
}

QWidget* OverviewInsights::latestPanel() const {
    const std::optional<OverviewReport>& report = controller_->report();
    UserPanelSetup panel{.title = ToveraLanguage::tr(QStringLiteral("Latest inventory transactions"), QStringLiteral("أحدث حركات المخزون"))};
    if (!report || report->recent().empty()) {
        panel.children.push_back(userMuted(ToveraLanguage::tr(report ? kNoMovements : kReadingMovements)));
        return new UserPanel(std::move(panel));
    }
    // Cards keep the order of the report, with the kind, the time and the quantity joined in the
    // line under the title.
    for (const OverviewRecent& movement : report->recent()) {
        const QString detail = ToveraLanguage::tr(movementName(movement.type)) + QStringLiteral(" · ") + occurredAt(movement.at) +
                               QStringLiteral(" · ") + quantity(movement.quantity);
        panel.children.push_back(new ListItemCard(movementTitle(movement), detail));
    }
    return new UserPanel(std::move(panel));
}

}  // namespace tovera
