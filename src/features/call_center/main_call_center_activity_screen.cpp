/*
 * Draws the controller's state as a heading with two buttons, a stack of notices and a one-column
 * table of orders. The widgets are built once, and render() refills them after each change of the
 * controller or the look, so the screen keeps no copy of the data. A change that arrives during a
 * load leaves the table's rows as they are. Button presses go to the controller as loads, and
 * their outcome comes back through its changed signal. The controller is held by reference and
 * must stay alive while the screen is in use.
 */
#include "features/call_center/main_call_center_activity_screen.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include "features/call_center/main_call_center_activity_controller.h"
#include "features/call_center/main_call_center_activity_words.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr int kWideHeading = 760;

const Words kTitle{QStringLiteral("Call Center orders"), QStringLiteral("طلبات مركز الاتصال")};
const Words kSubtitle{
    QStringLiteral("Delivery and pick-up orders the Call Center placed for this branch. Main accepts each one by itself "
                   "when the stock is there; the payment is collected on Main."),
    QStringLiteral("طلبات توصيل واستلام أرسلها مركز الاتصال لهذا الفرع. تقبل المحطة الرئيسية كل طلب تلقائيًا عند توفر "
                   "المخزون؛ وتُحصّل الدفعة على المحطة الرئيسية.")};
const Words kProblem{
    QStringLiteral("The orders could not be read or synced right now. Nothing is lost; try again."),
    QStringLiteral("تعذرت قراءة الطلبات أو مزامنتها الآن. لم يُفقد شيء؛ حاول مجددًا.")};
const Words kWaiting{
    QStringLiteral("A Call Center order is waiting for Main to accept it. Count, the new day and Main logout wait for it."),
    QStringLiteral("طلب من مركز الاتصال بانتظار قبول المحطة الرئيسية. ينتظره الجرد واليوم الجديد وتسجيل خروج المحطة "
                   "الرئيسية.")};
const Words kEmpty{QStringLiteral("No Call Center orders for this branch yet."),
                   QStringLiteral("لا توجد طلبات من مركز الاتصال لهذا الفرع بعد.")};

TextView* mutedNote(const QString& key) {
    auto* note = new TextView(QString(), {.size = 14, .color = &ToveraColors::mutedText});
    note->setObjectName(key);
    return note;
}

// The banner starts without words; render() sets them in the current language and decides whether
// it shows.
NoticeBanner* notice(TvTone tone, const QString& key) {
    auto* banner = new NoticeBanner(tone, QString());
    banner->setObjectName(key);
    return banner;
}

// The currency is the order's, for the totals of its items too. Item lines pass no key, so their
// part stays without one.
TvCellPart moneyPart(const CallCenterOrderRecord& record, const std::string& amount, const TvTextStyle& style,
                     bool arabic, const QString& key = {}) {
    TvCellPart part = TvCellPart::fittedOf(
        shownMoney(QString::fromStdString(record.currencyCode), QString::fromStdString(amount), arabic), style,
        moneyDirection());
    part.key = key;
    return part;
}

// Puts a whole order into one cell, line by line: number and total, the customer if known, the
// decision with the sync chip, then one line per item. An order with a customer and two items
// gives five lines.
TvRowData rowOf(const CallCenterOrderRecord& record, std::size_t position, bool arabic) {
    // Keys follow the position in the list, not the order: the first row is
    // main-call-center-request-0 and its total main-call-center-request-0-total. When a newer
    // order arrives on top, the same key names another order.
    const QString key = QStringLiteral("main-call-center-request-") + QString::number(position);
    const TvTextStyle plain{.size = 14};
    TvCellPart number = TvCellPart::textOf(ltrIsolate(QString::fromStdString(record.orderNumber)),
                                           {.size = 15, .weight = QFont::DemiBold});
    number.stretch = true;
    TvRowCell cell{.lines = {{.parts = {number, moneyPart(record, record.grandTotal,
                                                          {.size = 15, .weight = QFont::DemiBold}, arabic,
                                                          key + QStringLiteral("-total"))}}},
                   .spacing = 4,
                   .key = key};
    // With neither a name nor a phone the text is empty, and the line is left out instead of
    // standing blank.
    if (const QString customer = callCenterCustomerLine(record); !customer.isEmpty()) {
        TvCellPart line = TvCellPart::textOf(customer, {.size = 13, .color = &ToveraColors::mutedText}, 2);
        line.key = key + QStringLiteral("-customer");
        cell.lines.push_back({.parts = {line}});
    }
    const CallCenterDecisionWords decision = callCenterDecision(record);
    TvCellPart state = TvCellPart::textOf(
        L::tr(decision.words),
        {.size = 14, .weight = QFont::DemiBold,
         .color = decision.accepted ? &ToveraColors::mutedText : &ToveraColors::brand},
        2);
    state.key = key + QStringLiteral("-state");
    const CallCenterSyncChip sync = callCenterSyncChip(record);
    TvCellPart chip = TvCellPart::chipOf(L::tr(sync.words), sync.tone);
    chip.key = key + QStringLiteral("-sync");
    // The two are judged apart: an accepted order can still read "Waiting to sync" beside its
    // decision.
    cell.lines.push_back({.parts = {state, chip}, .wrap = true});
    for (const CallCenterOrderItem& item : record.items) {
        TvCellPart line = TvCellPart::textOf(callCenterItemLine(item, arabic), plain, 2);
        line.stretch = true;
        cell.lines.push_back({.parts = {line, moneyPart(record, item.total, plain, arabic)}});
    }
    return {.key = key, .cells = {std::move(cell)}};
}

}  // namespace

// Creates the widgets without words, lays them out, connects the signals and renders last, because
// render() already uses the panel and the table.
MainCallCenterActivityScreen::MainCallCenterActivityScreen(MainCallCenterActivityController& controller,
                                                           QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      headingRow_(new QBoxLayout(QBoxLayout::TopToBottom)),
      heading_(new PanelHeading(QString())),
      buttons_(new QWidget),
      refresh_(new BusyButton(QString(), TvButtonKind::secondary)),
      sync_(new BusyButton(QString(), TvButtonKind::primary)),
      problem_(notice(TvTone::error, QStringLiteral("main-call-center-problem"))),
      waiting_(notice(TvTone::warn, QStringLiteral("main-call-center-waiting"))),
      waitingNote_(mutedNote(QStringLiteral("main-call-center-sync-note"))),
      failedNote_(mutedNote(QStringLiteral("main-call-center-failure-note"))),
      empty_(mutedNote(QStringLiteral("main-call-center-empty"))),
      table_(new TvRowsTable({{QString(), 1}}, 56)) {
    setObjectName(QStringLiteral("main-call-center-activity"));
    refresh_->setButtonKey(QStringLiteral("main-call-center-read"));
    sync_->setButtonKey(QStringLiteral("main-call-center-sync"));
    auto* buttonRow = new QHBoxLayout(buttons_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    buttonRow->addWidget(refresh_);
    buttonRow->addWidget(sync_);
    headingRow_->setSpacing(12);
    headingRow_->addWidget(heading_, 1);
    headingRow_->addWidget(buttons_, 0, Qt::AlignTop);
    table_->setObjectName(QStringLiteral("main-call-center-table"));
    // The one column has an empty title, so its header would be a blank bar.
    table_->header()->hide();

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(headingRow_);
    // A box layout gives hidden widgets no room, so the notices that do not apply leave no gaps.
    for (QWidget* each : std::initializer_list<QWidget*>{problem_, waiting_, waitingNote_, failedNote_, empty_, table_}) {
        column->addWidget(each);
    }
    // The rows stay at the top of a panel given more height than they need.
    column->addStretch(1);
    panel_ = new ToveraPanel(inner);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);
    connect(&controller_, &MainCallCenterActivityController::changed, this, &MainCallCenterActivityScreen::render);
    onLookChanged(this, [this] {
        render();
        // render() skips the rows during a load, so after a switch of language they would keep the
        // old words until the load ends. Without a load they have just been redrawn.
        if (controller_.loading()) renderRows();
    });
    render();
}

// The heading is rearranged only here; until the first resize it keeps the stacked direction set
// in the constructor.
void MainCallCenterActivityScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeHeading(event->size().width());
}

// At 1000 wide the buttons stand beside the heading and may take 500; at 759 they go below it.
void MainCallCenterActivityScreen::arrangeHeading(int width) {
    const bool wide = width >= kWideHeading;
    headingRow_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // When stacked, the leading edge is the left one, or the right one in a right-to-left layout.
    headingRow_->setAlignment(buttons_, wide ? Qt::AlignTop : Qt::AlignLeading);
    // QWIDGETSIZE_MAX is Qt's value for no limit; it lifts the cap that an earlier, wider size
    // left behind.
    buttons_->setMaximumWidth(wide ? width / 2 : QWIDGETSIZE_MAX);
}

// Sets each text and visibility anew instead of only what changed, so one method serves the first
// drawing, the controller's signal and a look change.
void MainCallCenterActivityScreen::render() {
    const MainCallCenterActivityController& controller = controller_;
    const bool loading = controller.loading();
    heading_->setTitle(L::tr(kTitle));
    heading_->setSubtitle(L::tr(kSubtitle));
    refresh_->setLabel(L::tr(QStringLiteral("Refresh"), QStringLiteral("تحديث")));
    sync_->setLabel(L::tr(QStringLiteral("Sync now"), QStringLiteral("زامن الآن")));
    MainCallCenterActivityController* shown = &controller_;
    // During a load both buttons get an empty action, so a press cannot queue another load behind
    // it; the next render without a load gives the actions back.
    refresh_->setOnPressed(loading ? BusyButton::Action{} : BusyButton::Action([shown] { return shown->load(); }));
    sync_->setOnPressed(loading ? BusyButton::Action{} : BusyButton::Action([shown] { return shown->load(true); }));

    problem_->setVisible(controller.problem().has_value());
    if (controller.problem()) {
        problem_->setDetail(L::tr(kProblem));
        announceAlert(problem_, L::tr(kProblem));
    }
    waiting_->setVisible(controller.unresolved());
    waiting_->setDetail(L::tr(kWaiting));
    const std::size_t waitingCount = controller.waitingForSync().size();
    waitingNote_->setVisible(waitingCount > 0);
    if (waitingCount > 0) waitingNote_->setText(L::tr(callCenterWaitingNote(waitingCount)));
    const std::size_t failedCount = controller.failedLastTry().size();
    failedNote_->setVisible(failedCount > 0);
    if (failedCount > 0) failedNote_->setText(L::tr(callCenterFailedNote(failedCount)));
    const bool none = controller.records().empty();
    // A failed read can also leave the list empty, so "no orders yet" is said only without a
    // problem and outside a load.
    empty_->setVisible(!loading && !controller.problem() && none);
    empty_->setText(L::tr(kEmpty));
    // The panel carries this name only while there are orders, so finding it by name also tells
    // that the list is not empty.
    panel_->setObjectName(none ? QString() : QStringLiteral("main-call-center-requests"));
    if (!loading) renderRows();
}

// Replaces the whole list instead of patching single rows, which keeps the keys in step with the
// positions. An empty list hides the table.
void MainCallCenterActivityScreen::renderRows() {
    const bool arabic = L::isArabic();
    const std::vector<CallCenterOrderRecord>& records = controller_.records();
    std::vector<TvRowData> rows;
    rows.reserve(records.size());
    for (std::size_t at = 0; at < records.size(); ++at) rows.push_back(rowOf(records[at], at, arabic));
    table_->setVisible(!rows.empty());
    table_->setRows(std::move(rows));
}

}  // namespace tovera
