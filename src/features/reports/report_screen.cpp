/*
 * Lets the user pick a report kind and filters, loads the report through the controller and shows
 * the view for it. Choices change members and call render(); apply() turns them into filters and
 * gives the controller a loader, and the controller's changed signal leads back through render()
 * to renderReport(). The toolbar, notices and content are made once and moved from page to page by
 * build(), while a report view is made anew for a newly loaded report. The coroutines can outlive
 * the screen, so code that touches it after a wait first checks that it still exists.
 */
#include "features/reports/report_screen.h"

#include <QBoxLayout>
#include <QDate>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <any>

#include "features/counter/counter_choice_dialog.h"
#include "features/lot_discounts/discounted_lots_view.h"
#include "features/lot_discounts/lot_discount_dialog.h"
#include "features/reports/branch_picker.h"
#include "features/reports/filter_button.h"
#include "features/reports/report_controller.h"
#include "features/reports/spread_layout.h"
#include "features/reports/views/expiration_report_view.h"
#include "features/reports/views/loyalty_report_view.h"
#include "features/reports/views/profitability_report_view.h"
#include "features/reports/views/receiving_report_view.h"
#include "features/reports/views/sales_report_view.h"
#include "features/reports/views/transfers_report_view.h"
#include "protocol/core/business_days.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_spinner.h"
#include "ui/controls/wrap_layout.h"
#include "ui/counted_words.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/kept_page_content.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;
namespace chrono = std::chrono;

constexpr const char* kTag = "report_screen";
constexpr int kRowToolbarFrom = 1180;

// Also the order of the kind buttons; unless a report is fixed, the first kind that passes the
// constructor's tests is the one opened.
constexpr UserReport kAllReports[] = {UserReport::sales,       UserReport::profitability, UserReport::transfers,
                                      UserReport::receiving,   UserReport::expiration,    UserReport::lotDiscounts,
                                      UserReport::loyalty};

QString q(const std::string& text) { return QString::fromStdString(text); }

// Cuts the year at position 0, the month at 5 and the day at 8, so calendarDate() has to give
// YYYY-MM-DD. std::stoi throws on text that is not a number; apply() calls this inside its try
// block for that reason.
chrono::local_days dayFrom(const std::string& text) {
    const std::string day = calendarDate(text);
    return chrono::local_days{chrono::year{std::stoi(day.substr(0, 4))} /
                              chrono::month{static_cast<unsigned>(std::stoi(day.substr(5, 2)))} /
                              chrono::day{static_cast<unsigned>(std::stoi(day.substr(8, 2)))}};
}

// Flooring to whole days drops the time, so 00:01 and 23:59 give the same day.
chrono::local_days deviceToday() { return chrono::floor<chrono::days>(systemLocalClock().now()); }

// A code without a message of its own gets the general one at the end, so a new code still shows
// something.
QString failureText(const std::string& code) {
    if (code == "ACCESS_DENIED") {
        return L::tr(QStringLiteral("You can't open reports for this branch."),
                     QStringLiteral("لا يمكنك فتح تقارير هذا الفرع."));
    }
    if (code == "AUTHENTICATION_REQUIRED") {
        return L::tr(QStringLiteral("Sign in again to read reports."),
                     QStringLiteral("سجّل الدخول مجددًا لقراءة التقارير."));
    }
    if (code == "TRANSPORT_UNAVAILABLE") {
        return L::tr(QStringLiteral("No internet. Reports need the internet on the user account."),
                     QStringLiteral("لا يوجد اتصال بالإنترنت. تحتاج التقارير إلى الإنترنت في حساب المستخدم."));
    }
    return L::tr(QStringLiteral("The report could not be loaded."), QStringLiteral("تعذر تحميل التقرير."));
}

// Packs a typed report into std::any so that one loader type serves all kinds; reportView() gets
// the type back through reportAs().
template <typename Report>
QCoro::Task<std::any> readReport(QCoro::Task<Report> reading) {
    Report report = co_await std::move(reading);
    co_return std::any(std::move(report));
}

// One kind's read, its values held by the coroutine itself.
QCoro::Task<std::any> fetchReport(CloudReportSource source, UserReport kind, ReportFilters filters) {
    // The lambda is no coroutine itself: it picks a read and returns its task. The references it
    // captures point into the frame of fetchReport(), which lives until the task has been awaited
    // below.
    QCoro::Task<std::any> reading = [&]() -> QCoro::Task<std::any> {
        switch (kind) {
            case UserReport::sales: return readReport(source.sales(filters));
            case UserReport::profitability: return readReport(source.profitability(filters));
            case UserReport::transfers: return readReport(source.transfers(filters));
            case UserReport::receiving: return readReport(source.receiving(filters));
            case UserReport::expiration: return readReport(source.expiration(filters));
            case UserReport::loyalty: return readReport(source.loyalty(filters));
            case UserReport::lotDiscounts: break;
        }
        // Only lotDiscounts comes here, and apply() sends that kind to fetchLots() instead. The
        // throw happens inside the coroutine, so it reaches whoever awaits the task.
        throw StateError("Lot discounts are read by the lot-discount reader");
    }();
    co_return co_await std::move(reading);
}

// The discounted lots of one branch; rows are made into lots only while the
// screen is still there, since their words follow its language.
QCoro::Task<std::any> fetchLots(CloudLotDiscounts reader, std::string branchId, QPointer<QWidget> screen) {
    LotDiscountSearch search;
    search.discounted = true;
    QCoro::Task<std::vector<Json>> searching = reader.search(std::move(branchId), std::move(search));
    const std::vector<Json> rows = co_await std::move(searching);
    DiscountedLots lots;
    // The QPointer turns null if the screen is destroyed during the search; the task then still
    // finishes, with an empty list.
    if (screen) {
        for (const Json& row : rows) lots.lots.push_back(DiscountedLot::fromServer(row));
    }
    co_return std::any(std::move(lots));
}

QWidget* keyed(QWidget* widget, const QString& key) {
    widget->setObjectName(key);
    return widget;
}

}  // namespace

// The kind buttons and the filters: one top-aligned row from 1180 px, the
// kinds taking the free width; the kinds above the filters below that.
class ReportScreen::Toolbar : public QWidget {
public:
    Toolbar(QWidget* kinds, QWidget* filters) : layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->addWidget(kinds, 0, Qt::AlignTop);
        layout_->addWidget(filters, 0, Qt::AlignTop);
        // Starts stacked; the first resize brings the real width.
        arrange(0);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange(event->size().width());
    }

private:
    void arrange(int width) {
        const bool row = width >= kRowToolbarFrom;
        // Qt mirrors LeftToRight in a right-to-left layout, so the kinds come first in either
        // language.
        layout_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        layout_->setSpacing(row ? 16 : 12);
        // Stretch works along the layout's direction. Left at 1 when stacked, it would give the
        // kinds the free height instead of the free width.
        layout_->setStretch(0, row ? 1 : 0);
    }

    QBoxLayout* layout_;
};

// These keys become part of object names, such as report-kind-sales, so they are not translated.
QString ReportScreen::kindKey(UserReport kind) {
    switch (kind) {
        case UserReport::sales: return QStringLiteral("sales");
        case UserReport::profitability: return QStringLiteral("profitability");
        case UserReport::transfers: return QStringLiteral("transfers");
        case UserReport::receiving: return QStringLiteral("receiving");
        case UserReport::expiration: return QStringLiteral("expiration");
        case UserReport::lotDiscounts: return QStringLiteral("lotDiscounts");
        case UserReport::loyalty: return QStringLiteral("loyalty");
    }
    return {};
}

Words ReportScreen::kindName(UserReport kind) {
    switch (kind) {
        case UserReport::sales: return {QStringLiteral("Sales"), QStringLiteral("المبيعات")};
        case UserReport::profitability: return {QStringLiteral("Profitability"), QStringLiteral("الربحية")};
        case UserReport::transfers: return {QStringLiteral("Stock transfers"), QStringLiteral("تحويلات المخزون")};
        case UserReport::receiving: return {QStringLiteral("Receiving"), QStringLiteral("الاستلام")};
        case UserReport::expiration: return {QStringLiteral("Expiration"), QStringLiteral("الصلاحية")};
        case UserReport::lotDiscounts: return {QStringLiteral("Lot discounts"), QStringLiteral("خصومات التشغيلات")};
        case UserReport::loyalty: return {QStringLiteral("Loyalty points"), QStringLiteral("نقاط الولاء")};
    }
    return {};
}

ReportScreen::ReportScreen(ReportScreenInputs inputs, QWidget* parent)
    : QWidget(parent), allowed_(std::move(inputs.allowed)), reader_(std::move(inputs.lotDiscountReader)),
      editor_(std::move(inputs.lotDiscountEditor)), fixed_(inputs.fixedReport), controller_(inputs.controller),
      source_(std::move(inputs.source)), branches_(std::move(inputs.branches)), pickDates_(std::move(inputs.pickDates)),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("report-screen"));
    layout_->setContentsMargins(0, 0, 0, 0);
    // A kind gets a button only if it passes three tests: it is the fixed one when one is fixed,
    // it is in the allowed set when a set is given, and lot discounts also need a reader.
    for (const UserReport kind : kAllReports) {
        if (fixed_ && kind != *fixed_) continue;
        if (allowed_ && !allowed_->contains(kind)) continue;
        if (kind == UserReport::lotDiscounts && !reader_) continue;
        shown_.push_back(kind);
    }
    // A fixed report stays the current kind even if the tests above dropped it; shown_ is then
    // empty and start() loads nothing. With nothing fixed and nothing shown, sales only gives
    // kind_ a value.
    kind_ = fixed_ ? *fixed_ : !shown_.empty() ? shown_.front() : UserReport::sales;
    // Two selections are kept side by side: many_ starts with all branches and one_ with the
    // first. selection() chooses between them by kind, so switching kinds loses neither.
    for (const OwnerBranch& branch : branches_) many_.push_back(branch.id());
    if (!branches_.empty()) one_ = branches_.front().id();

    auto* kinds = new QWidget;
    kinds->setObjectName(QStringLiteral("report-kind"));
    auto* kindWrap = new WrapLayout(kinds, 8);
    for (const UserReport kind : shown_) {
        // The cast drops the returned task. The coroutine is already running by then and goes on
        // without an owner, which is also how the other buttons start theirs.
        ToggleButton* button = toggleButton(kind == kind_, QStringLiteral("report-kind-") + kindKey(kind),
                                            L::tr(kindName(kind)), [this, kind] { static_cast<void>(selectKind(kind)); },
                                            120);
        kindWrap->addWidget(button);
        kindButtons_.emplace_back(kind, button);
    }
    auto* filters = new QWidget;
    auto* filterWrap = new WrapLayout(filters, 12);
    // Made without a press handler; render() sets one when there are branches to choose from.
    branchesButton_ = new FilterButton(QString(), {}, 200);
    branchesButton_->setObjectName(QStringLiteral("report-branches"));
    periodButton_ = new FilterButton(QString(), [this] { static_cast<void>(choosePeriod()); }, 180);
    periodButton_->setObjectName(QStringLiteral("report-period"));
    supplierButton_ = new FilterButton(QString(), [this] { static_cast<void>(chooseSupplier()); }, 180);
    supplierButton_->setObjectName(QStringLiteral("report-supplier"));
    // With false the choice waits for Apply, unlike the category button inside the receiving view.
    categoryButton_ = categoryButton(false);
    applyButton_ = new TvButton(actionStyle(TvButtonKind::primary, 46), QString());
    applyButton_->setObjectName(QStringLiteral("report-apply"));
    connect(applyButton_, &QPushButton::clicked, this, [this] { static_cast<void>(apply()); });
    for (QWidget* filter : std::initializer_list<QWidget*>{branchesButton_, periodButton_, supplierButton_,
                                                           categoryButton_, applyButton_}) {
        filterWrap->addWidget(filter);
    }
    toolbar_ = new Toolbar(kinds, filters);

    notices_ = new QWidget;
    auto* noticeColumn = new QVBoxLayout(notices_);
    noticeColumn->setContentsMargins(0, 0, 0, 0);
    noticeColumn->setSpacing(12);
    noBranches_ = new NoticeBanner(TvTone::info, QString());
    noBranches_->setObjectName(QStringLiteral("report-no-branches"));
    failure_ = new NoticeBanner(TvTone::error, QString());
    failure_->setObjectName(QStringLiteral("report-failure"));
    noticeColumn->addWidget(noBranches_);
    noticeColumn->addWidget(failure_);

    // Holds the spinner and the loaded report in one widget, so both move together when the page
    // is rebuilt; renderReport() shows one of them at a time.
    content_ = new QWidget;
    auto* contentColumn = new QVBoxLayout(content_);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    busy_ = new QWidget;
    auto* busyColumn = new QVBoxLayout(busy_);
    busyColumn->setContentsMargins(48, 48, 48, 48);
    busyColumn->addWidget(keyed(new TvSpinner(), QStringLiteral("report-busy")), 0, Qt::AlignCenter);
    loaded_ = keyed(new QWidget, QStringLiteral("report-loaded"));
    loadedLayout_ = new QVBoxLayout(loaded_);
    loadedLayout_->setContentsMargins(0, 0, 0, 0);
    contentColumn->addWidget(busy_);
    contentColumn->addWidget(loaded_);

    // Comes after all the widgets are made, since build() and the render() it calls use the
    // buttons and banners without testing for null.
    build();
    connect(&controller_, &ReportController::changed, this, [this] { render(); });
    // A change of look has to set the texts again and so takes the whole of build(), where a
    // change in the controller needs render() alone.
    onLookChanged(this, [this] { build(); });
}

// Content that no page holds has no parent to delete it, so it is deleted here. With a parent it
// goes when that parent does, and if that has already happened the QPointer is null.
ReportScreen::~ReportScreen() {
    if (content_ && content_->parent() == nullptr) delete content_.data();
}

// started_ lets only the first show start a load; hiding and showing the screen again reads
// nothing. The zero timer runs start() after the show event is done, and it does not fire if the
// screen is destroyed first.
void ReportScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    QTimer::singleShot(0, this, [this] { static_cast<void>(start()); });
}

QCoro::Task<void> ReportScreen::start() {
    // Not awaited, so a slow or failing read of the suppliers does not hold up the report.
    static_cast<void>(readSuppliers());
    if (branches_.empty() || shown_.empty()) co_return;
    QCoro::Task<void> applying = apply();
    co_await std::move(applying);
}

QCoro::Task<void> ReportScreen::readSuppliers() {
    // Taken before the wait: afterwards the members are reached through `self` only, and the
    // source is a copy in the coroutine's own frame.
    QPointer<ReportScreen> self(this);
    const CloudReportSource source = source_;
    try {
        QCoro::Task<std::vector<SupplierChoice>> reading = source.suppliers();
        std::vector<SupplierChoice> suppliers = co_await std::move(reading);
        if (!self) co_return;
        self->suppliers_ = std::move(suppliers);
        self->render();
    } catch (...) {
        // The list stays as it was. If it was never read, the supplier choice offers "All
        // suppliers" alone.
        logFailure(kTag, std::current_exception());
    }
}

// These kinds are read for one branch at a time, so the branch choice sets one_ for them and many_
// for the others.
bool ReportScreen::singleBranch() const {
    return kind_ == UserReport::transfers || kind_ == UserReport::receiving || kind_ == UserReport::lotDiscounts;
}

std::vector<std::string> ReportScreen::selection() const {
    if (!singleBranch()) return many_;
    return one_ ? std::vector<std::string>{*one_} : std::vector<std::string>{};
}

// The business date that apply() read last, or the device's date before the first one arrives. The
// two may differ, for example around midnight, and the business date wins.
chrono::local_days ReportScreen::today() const { return businessDay_.value_or(deviceToday()); }

QString ReportScreen::periodLabel() const {
    const PeriodDays days = periodDates(period_, today(), range_);
    return periodName(period_, days.from, days.to);
}

QCoro::Task<void> ReportScreen::selectKind(UserReport kind) {
    kind_ = kind;
    // Sales and transfers show no category button, so a category kept from another kind would
    // narrow them unseen. Profitability, expiration and receiving do show one, and a switch
    // between those keeps the choice.
    if (kind == UserReport::sales || kind == UserReport::transfers) category_.reset();
    // Done before render(), so the old kind's report is not drawn under the newly selected button
    // while apply() still waits for the business date.
    controller_.clear();
    render();
    QCoro::Task<void> applying = apply();
    co_await std::move(applying);
}

// Loads the report for the current choices in three steps: the business date, because the periods
// are counted from it, then the filters, then the controller's load. It stops at once when there
// is no branch to report on.
QCoro::Task<void> ReportScreen::apply() {
    if (branches_.empty() || selection().empty()) co_return;
    QPointer<ReportScreen> self(this);
    const CloudReportSource source = source_;
    try {
        QCoro::Task<std::string> reading = source.businessDate();
        const std::string day = co_await std::move(reading);
        if (!self) co_return;
        self->businessDay_ = dayFrom(day);
    } catch (...) {
        // The report is loaded even without a new business date; today() then gives the one read
        // earlier or the device's.
        logFailure(kTag, std::current_exception());
        if (!self) co_return;
    }
    const PeriodDays days = periodDates(period_, today(), range_);
    std::optional<ReportFilters> filters;
    try {
        // If building the filters throws, apply() ends here and applied_ and the opened product
        // stay as they were.
        filters.emplace(selection(), days.from, days.to, category_, supplierId_, receivingSource_);
    } catch (...) {
        logFailure(kTag, std::current_exception());
        co_return;
    }
    // The kind, the branches and the other filters are all read after the wait for the date and
    // with no wait between them, so they match each other even if the user changed something
    // meanwhile.
    const UserReport kind = kind_;
    // Remembers what the report was asked with. Later choices change the members but not this
    // copy, so openProduct() and the discount actions still refer to the report on screen.
    applied_ = filters;
    // The opened product and its entries belong to the report that is about to be replaced.
    openedProduct_.reset();
    entries_.reset();
    render();
    ReportController::Loader fetch;
    if (kind == UserReport::lotDiscounts) {
        if (!reader_) co_return;
        // Captures copies and a QPointer instead of `this`: the controller comes from outside the
        // screen and may still run the loader when the screen is gone.
        fetch = [reader = *reader_, branch = filters->branchIds().front(), screen = QPointer<QWidget>(this)] {
            return fetchLots(reader, branch, screen);
        };
    } else {
        fetch = [source, kind, applied = *filters] { return fetchReport(source, kind, applied); };
    }
    QCoro::Task<void> loading = controller_.load(std::move(fetch));
    co_await std::move(loading);
}

// Opens one product of the receiving report and reads its entries. The product is set and rendered
// before the read, so the view can show it as loading; during the wait the user may go back, open
// another product or leave.
QCoro::Task<void> ReportScreen::openProduct(ReceivedProduct product) {
    if (!applied_) co_return;
    QPointer<ReportScreen> self(this);
    // Copied before `product` is moved away below, as the checks after the wait compare with it.
    const std::string productId = product.productId();
    const auto stillOpen = [&self, &productId] {
        return self && self->openedProduct_ && self->openedProduct_->productId() == productId;
    };
    openedProduct_ = std::move(product);
    entriesLoading_ = true;
    render();
    const CloudReportSource source = source_;
    // A copy, since apply() may replace applied_ while the entries are being read.
    const ReportFilters filters = *applied_;
    try {
        QCoro::Task<ReceivingEntries> reading = source.receivingEntries(filters, productId);
        ReceivingEntries entries = co_await std::move(reading);
        if (stillOpen()) self->entries_ = std::move(entries);
    } catch (...) {
        logFailure(kTag, std::current_exception());
        // A failure of a product no longer open leaves the open one alone.
        if (stillOpen()) self->openedProduct_.reset();
    }
    // Suppose A is opened, and then B while A is still being read. A's answer finds B open, stores
    // nothing and leaves entriesLoading_ set; B's own answer clears it. After back() no product is
    // open, and a late answer just clears the flag.
    if (!self) co_return;
    // A product opened since then is still being read.
    if (!self->openedProduct_ || stillOpen()) self->entriesLoading_ = false;
    self->render();
}

// A read still under way finds no open product when it ends and drops its entries.
void ReportScreen::back() {
    openedProduct_.reset();
    entries_.reset();
    render();
}

// Changes the choice and its label only; nothing is loaded until Apply is pressed.
QCoro::Task<void> ReportScreen::choosePeriod() {
    QPointer<ReportScreen> self(this);
    constexpr ReportPeriod periods[] = {ReportPeriod::today, ReportPeriod::thisWeek, ReportPeriod::thisMonth,
                                        ReportPeriod::thisYear, ReportPeriod::dates};
    std::vector<CounterOption> options;
    for (const ReportPeriod period : periods) {
        options.push_back({periodName(period), QStringLiteral("report-period-") + periodKeyName(period)});
    }
    QCoro::Task<std::optional<int>> choosing =
        showCounterChoice(this, L::tr(QStringLiteral("Period"), QStringLiteral("الفترة")), QString(),
                          std::move(options), QStringLiteral("report-period-dialog"));
    const std::optional<int> chosen = co_await std::move(choosing);
    if (!self || !chosen) co_return;
    // The options were added in the order of `periods`, so the chosen index fits the array
    // directly.
    const ReportPeriod period = periods[*chosen];
    if (period != ReportPeriod::dates) {
        self->period_ = period;
        self->render();
        co_return;
    }
    // The picker is given the last range. If it returns none, both the period and the range stay
    // as they were, because they are set only after the answer.
    QCoro::Task<std::optional<DayRange>> picking = self->pickDates_(self, self->range_);
    const std::optional<DayRange> range = co_await std::move(picking);
    if (!self || !range) co_return;
    self->range_ = range;
    self->period_ = ReportPeriod::dates;
    self->render();
}

QCoro::Task<void> ReportScreen::chooseBranches() {
    QPointer<ReportScreen> self(this);
    // Asked once before the dialog opens, since kind_ may be another by the time it closes.
    const bool single = singleBranch();
    QCoro::Task<std::optional<std::vector<std::string>>> picking = pickBranches(this, branches_, selection(), single);
    const std::optional<std::vector<std::string>> picked = co_await std::move(picking);
    // An empty answer is treated like none, so this dialog cannot leave a report without a branch.
    if (!self || !picked || picked->empty()) co_return;
    // The answer goes to the selection it was asked for, even if the kind changed meanwhile.
    if (single) {
        self->one_ = picked->front();
    } else {
        self->many_ = *picked;
    }
    self->render();
}

QCoro::Task<void> ReportScreen::chooseSupplier() {
    QPointer<ReportScreen> self(this);
    std::vector<CounterOption> options = {
        {L::tr(QStringLiteral("All suppliers"), QStringLiteral("كل الموردين")), QStringLiteral("report-supplier-all")}};
    // readSuppliers() may replace suppliers_ while the dialog is open. The answer is an index, so
    // it has to be looked up in the same list that the options were made from.
    const std::vector<SupplierChoice> suppliers = suppliers_;
    for (const SupplierChoice& supplier : suppliers) options.push_back({q(supplier.name), QString()});
    QCoro::Task<std::optional<int>> choosing =
        showCounterChoice(this, L::tr(QStringLiteral("Supplier"), QStringLiteral("المورد")), QString(),
                          std::move(options), QStringLiteral("report-supplier-dialog"));
    const std::optional<int> chosen = co_await std::move(choosing);
    if (!self || !chosen) co_return;
    if (*chosen == 0) {
        self->supplierId_.reset();
    } else {
        // Option 0 is "All suppliers", which moves the rest up by one: option 3 is suppliers[2].
        self->supplierId_ = suppliers[static_cast<std::size_t>(*chosen - 1)].id;
    }
    self->render();
}

QCoro::Task<void> ReportScreen::chooseCategory(bool applyAfter) {
    QPointer<ReportScreen> self(this);
    std::vector<CounterOption> options = {
        {L::tr(QStringLiteral("All categories"), QStringLiteral("كل الفئات")), QStringLiteral("report-category-all")}};
    for (const std::string_view code : kReportCategories) {
        options.push_back({categoryName(code), QStringLiteral("report-category-") + QLatin1String(code)});
    }
    QCoro::Task<std::optional<int>> choosing =
        showCounterChoice(this, L::tr(QStringLiteral("Category"), QStringLiteral("الفئة")), QString(),
                          std::move(options), QStringLiteral("report-category-dialog"));
    const std::optional<int> chosen = co_await std::move(choosing);
    if (!self || !chosen) co_return;
    if (*chosen == 0) {
        self->category_.reset();
    } else {
        // Shifted by one for "All categories": option 1 is kReportCategories[0], MEDICINE. The
        // code is stored and not the name, so the choice outlasts a change of language.
        self->category_ = std::string(kReportCategories[static_cast<std::size_t>(*chosen - 1)]);
    }
    self->render();
    if (!applyAfter) co_return;
    QCoro::Task<void> applying = self->apply();
    co_await std::move(applying);
}

QCoro::Task<void> ReportScreen::setReceivingSource(ReceivingSource source) {
    receivingSource_ = source;
    // Marks the chosen tab at once; apply() renders only after its wait for the business date.
    render();
    QCoro::Task<void> applying = apply();
    co_await std::move(applying);
}

// Opens the discount dialog and, if it reports a change, loads the report again with the choices
// in force. Without an editor it does nothing.
QCoro::Task<void> ReportScreen::changeDiscount(std::string branchId, std::string stockId,
                                               std::optional<QString> branchName) {
    if (!editor_) co_return;
    QPointer<ReportScreen> self(this);
    bool changed = false;
    try {
        QCoro::Task<bool> showing =
            showLotDiscountDialog(this, *editor_, std::move(branchId), std::move(stockId), std::move(branchName));
        changed = co_await std::move(showing);
    } catch (...) {
        // `changed` is still false here, so a dialog that fails loads nothing.
        logFailure(kTag, std::current_exception());
    }
    if (!self || !changed) co_return;
    QCoro::Task<void> applying = self->apply();
    co_await std::move(applying);
}

FilterButton* ReportScreen::categoryButton(bool applyAfter) {
    auto* button = new FilterButton(QString(), [this, applyAfter] { static_cast<void>(chooseCategory(applyAfter)); }, 170);
    button->setObjectName(QStringLiteral("report-category"));
    return button;
}

// Puts the kept widgets into a new page and sets their texts in the language in force. The
// selections and a loaded report live outside the page and carry over.
void ReportScreen::build() {
    // A QWidget deletes its children with it, so these three are taken out before the old page is
    // replaced.
    toolbar_->setParent(nullptr);
    notices_->setParent(nullptr);
    if (content_) content_->setParent(nullptr);
    const bool expiryOnly = fixed_ == UserReport::expiration;
    const QString first = !branches_.empty() ? q(branches_.front().name())
                                             : L::tr(QStringLiteral("this warehouse"), QStringLiteral("هذا المخزن"));
    PageBodySetup setup{
        .title = expiryOnly ? L::tr(QStringLiteral("Expiration report"), QStringLiteral("تقرير الصلاحية"))
                            : L::tr(QStringLiteral("Reports"), QStringLiteral("التقارير")),
        .subtitle = expiryOnly
                        ? L::tr(QStringLiteral("Lots of ") + first + QStringLiteral(" by how soon they expire."),
                                QStringLiteral("تشغيلات ") + first + QStringLiteral(" حسب قرب انتهاء صلاحيتها."))
                        : L::tr(QStringLiteral("Sales, profit, transfers, receiving, expiry, lot discounts and loyalty "
                                               "points for your branches."),
                                QStringLiteral("المبيعات والربح والتحويلات والاستلام والصلاحية وخصومات التشغيلات "
                                               "ونقاط الولاء لفروعك.")),
        .notices = {notices_},
        .toolbar = toolbar_,
        .toolbarFirst = true,
        .topPadding = 17,
        .toolbarGap = 24,
        .content = keptPageContent([self = QPointer<ReportScreen>(this), build = ++builds_]() -> QWidget* {
            // Only the newest page gets the content. After a second build() builds_ is 2, and the
            // function of the first page, which holds 1, returns null rather than taking content_
            // away from the second.
            return self && self->builds_ == build ? self->content_.data() : nullptr;
        }),
    };
    rebuildPage(layout_, body_, new PageBody(std::move(setup)));
    // Changing a widget's parent hides it, so the toolbar is shown again here; notices_ gets its
    // visibility from render().
    toolbar_->show();
    for (const auto& [kind, button] : kindButtons_) button->setText(L::tr(kindName(kind)));
    applyButton_->setText(L::tr(QStringLiteral("Apply"), QStringLiteral("تطبيق")));
    noBranches_->setDetail(L::tr(QStringLiteral("This user account has no branches to report on."),
                                 QStringLiteral("لا توجد فروع لهذا الحساب.")));
    render();
}

// Copies the choices and the controller's state into the widgets. It can be called after any
// change: with no new report, the view on screen is kept.
void ReportScreen::render() {
    const bool loading = controller_.loading();
    for (const auto& [kind, button] : kindButtons_) {
        button->setSelected(kind == kind_);
        // While the controller loads, neither a kind button nor Apply can start another load.
        button->setEnabled(!loading);
    }
    branchesButton_->setLabel(branchesLabel(branches_, selection()));
    if (branches_.empty()) {
        branchesButton_->setOnPressed({});
    } else {
        branchesButton_->setOnPressed([this] { static_cast<void>(chooseBranches()); });
    }
    periodButton_->setVisible(kind_ != UserReport::expiration && kind_ != UserReport::lotDiscounts);
    periodButton_->setLabel(periodLabel());
    supplierButton_->setVisible(kind_ == UserReport::receiving && receivingSource_ == ReceivingSource::supplier);
    // An unset supplierId_ equals no supplier's id, so the label falls back to "All suppliers".
    const auto supplier = std::find_if(suppliers_.begin(), suppliers_.end(),
                                       [this](const SupplierChoice& s) { return s.id == supplierId_; });
    supplierButton_->setLabel(supplier != suppliers_.end() ? q(supplier->name)
                                                           : L::tr(QStringLiteral("All suppliers"), QStringLiteral("كل الموردين")));
    const QString categoryText =
        category_ ? categoryName(*category_) : L::tr(QStringLiteral("Category"), QStringLiteral("الفئة"));
    categoryButton_->setVisible(kind_ == UserReport::profitability || kind_ == UserReport::expiration);
    categoryButton_->setLabel(categoryText);
    applyButton_->setEnabled(!loading && !branches_.empty());

    noBranches_->setVisible(branches_.empty());
    const std::optional<std::string>& failure = controller_.failure();
    failure_->setVisible(failure.has_value());
    if (failure) failure_->setDetail(failureText(*failure));
    // The holder is hidden along with its banners when there is neither a failure nor a lack of
    // branches to tell.
    notices_->setVisible(branches_.empty() || failure.has_value());

    // These four pointers are null unless a receiving view is shown. That view is updated in
    // place, so opening a product or its entries arriving does not build it again.
    if (receivingView_) receivingView_->setEntries(entries_, entriesLoading_);
    if (supplierTab_) supplierTab_->setSelected(receivingSource_ == ReceivingSource::supplier);
    if (transferTab_) transferTab_->setSelected(receivingSource_ == ReceivingSource::transfer);
    if (receivingCategory_) receivingCategory_->setLabel(categoryText);
    renderReport();
}

// Builds a view once for each loaded report. The view fits the report while viewStamp_ equals
// reportStamp_, and keeping it between renders preserves whatever state it has, such as a scroll
// position.
void ReportScreen::renderReport() {
    const bool loading = controller_.loading();
    if (loading || !controller_.hasReport()) {
        // Raised once per load, however often render() runs meanwhile. From 4 and 4, loading makes
        // reportStamp_ 5 and further renders leave it there; the loaded report then gets a new
        // view and viewStamp_ becomes 5.
        if (viewStamp_ == reportStamp_) ++reportStamp_;
        dropView();
    } else if (viewStamp_ != reportStamp_) {
        dropView();
        if (QWidget* view = reportView()) {
            view_ = view;
            loadedLayout_->addWidget(view);
        }
        // Set even when reportView() returned null, so a report without a view is not tried again
        // at each render.
        viewStamp_ = reportStamp_;
    }
    busy_->setVisible(loading);
    loaded_->setVisible(!loading);
}

void ReportScreen::dropView() {
    // render() tests these before it uses them. They are cleared together with the view they were
    // made for, so nothing is set on widgets about to be deleted.
    receivingView_ = nullptr;
    supplierTab_ = nullptr;
    transferTab_ = nullptr;
    receivingCategory_ = nullptr;
    if (!view_) return;
    // After this event: the press that led here may come from inside the view.
    view_->hide();
    // The old view exists until control is back in the event loop, which is why it is hidden
    // first: the next one may be added to the layout before that.
    view_->deleteLater();
    view_ = nullptr;
}

// The type of the loaded report picks the view, not kind_, which may already name another kind. A
// type that matches none of these gives null.
QWidget* ReportScreen::reportView() {
    if (const SalesReport* sales = controller_.reportAs<SalesReport>()) {
        const PeriodDays days = periodDates(period_, today(), range_);
        return new SalesReportView(*sales, periodWords(period_, days.from, days.to));
    }
    if (const ProfitabilityReport* profitability = controller_.reportAs<ProfitabilityReport>()) {
        return new ProfitabilityReportView(*profitability);
    }
    if (const TransfersReport* transfers = controller_.reportAs<TransfersReport>()) {
        return new TransfersReportView(*transfers);
    }
    if (const ReceivingReport* receiving = controller_.reportAs<ReceivingReport>()) {
        auto* view = new ReceivingReportView(
            *receiving, receivingControls(), entries_, entriesLoading_,
            [this](const ReceivedProduct& product) { static_cast<void>(openProduct(product)); }, [this] { back(); });
        receivingView_ = view;
        return view;
    }
    if (const ExpirationReport* expiration = controller_.reportAs<ExpirationReport>()) {
        ExpiryDiscountAction discount;
        // The action stays empty when the screen is not editable; the view is built the same way.
        if (editable()) {
            discount = [this](const ExpiryLot& lot) {
                static_cast<void>(changeDiscount(lot.branchId().value_or(std::string()),
                                                 lot.branchBatchStockId().value_or(std::string()), q(lot.branchName())));
            };
        }
        // Counts the branches the report was read for, as the current selection may have changed
        // since then.
        const bool showBranch = applied_ && applied_->branchIds().size() > 1;
        return new ExpirationReportView(*expiration, std::move(discount), showBranch);
    }
    if (const LoyaltyReport* loyalty = controller_.reportAs<LoyaltyReport>()) return new LoyaltyReportView(*loyalty);
    if (const DiscountedLots* lots = controller_.reportAs<DiscountedLots>()) return lotDiscountPanel(*lots);
    return nullptr;
}

// Makes the source tabs and the category button that go into the receiving view. They are new with
// each view, and the members point to the latest ones so that render() can update them.
QWidget* ReportScreen::receivingControls() {
    // Inset like the view's breadcrumb below it, in a panel that is not.
    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("receiving-controls"));
    auto* inset = new QVBoxLayout(controls);
    inset->setContentsMargins(24, 20, 24, 0);
    auto* row = new QWidget;
    inset->addWidget(row);
    auto* spread = new SpreadLayout(row, 8, 8);
    auto* tabs = new QWidget(row);
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(8);
    const auto tab = [this](ReceivingSource source, const Words& label) {
        auto* button = new ToggleButton(
            receivingSource_ == source, QStringLiteral("receiving-tab-") + q(std::string(wireText(source))),
            L::tr(label), [this, source] { static_cast<void>(setReceivingSource(source)); },
            ToggleButton::Size{.height = 36, .width = 170});
        // build() sets the toolbar's texts again but keeps the report view, so each tab holds its
        // label in both languages and follows a change of look by itself.
        onLookChanged(button, [button, label] { button->setText(L::tr(label)); });
        return button;
    };
    supplierTab_ = tab(ReceivingSource::supplier, {QStringLiteral("Supplier receipts"), QStringLiteral("إيصالات الموردين")});
    transferTab_ = tab(ReceivingSource::transfer, {QStringLiteral("Transfers received"), QStringLiteral("التحويلات المستلمة")});
    tabRow->addWidget(supplierTab_);
    tabRow->addWidget(transferTab_);
    spread->addWidget(tabs);
    // With true a chosen category loads the report at once.
    receivingCategory_ = categoryButton(true);
    receivingCategory_->setLabel(category_ ? categoryName(*category_)
                                           : L::tr(QStringLiteral("Category"), QStringLiteral("الفئة")));
    spread->addWidget(receivingCategory_);
    return controls;
}

QWidget* ReportScreen::lotDiscountPanel(const DiscountedLots& lots) {
    const int n = static_cast<int>(lots.lots.size());
    // Captures the count and not `lots`, because the text is made again on a later change of look,
    // when that report may have been replaced.
    const auto subtitle = [n] {
        return counted(n, {QStringLiteral("1 lot · what sells now"), QStringLiteral("%1 lots · what sells now")},
                       {QStringLiteral("تشغيلة واحدة · ما يُباع الآن"), QStringLiteral("تشغيلتان · ما يُباع الآن"),
                        QStringLiteral("%1 تشغيلات · ما يُباع الآن"), QStringLiteral("%1 تشغيلة · ما يُباع الآن"),
                        QStringLiteral("%1 تشغيلة · ما يُباع الآن")});
    };
    const Words title{QStringLiteral("Lots with a discount"), QStringLiteral("التشغيلات المخصومة")};
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* heading = new PanelHeading(L::tr(title), subtitle());
    auto* headingHolder = new QWidget;
    auto* headingMargins = new QVBoxLayout(headingHolder);
    headingMargins->setContentsMargins(24, 24, 24, 12);
    headingMargins->addWidget(heading);
    layout->addWidget(headingHolder);
    // The panel also outlives a change of look, so its heading is given both texts again.
    onLookChanged(heading, [heading, title, subtitle] {
        heading->setTitle(L::tr(title));
        heading->setSubtitle(subtitle());
    });
    DiscountedLotsView::OnEdit edit;
    if (editable()) {
        edit = [this](const DiscountedLot& lot) {
            // Takes the branch the list was read for, even if another has been selected since. Lot
            // discounts are read for a single branch, so the first id is that one.
            const std::string branch = applied_ ? applied_->branchIds().front() : std::string();
            static_cast<void>(changeDiscount(branch, lot.stockId, std::nullopt));
        };
    }
    layout->addWidget(new DiscountedLotsView(lots.lots, std::move(edit),
                                             {QStringLiteral("No lot at this branch has a discount now."),
                                              QStringLiteral("لا توجد تشغيلة مخصومة في هذا الفرع الآن.")}));
    // The panel adds no inset of its own: the heading's holder has its margins, and the layout
    // lets the list run edge to edge.
    auto* panel = new ToveraPanel(column, EdgeInsets{}, 12);
    panel->setObjectName(QStringLiteral("report-lot-discounts"));
    return panel;
}

}  // namespace tovera
