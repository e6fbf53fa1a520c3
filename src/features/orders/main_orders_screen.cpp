/*
 * Shows a branch's orders as a filtered, searchable list beside the detail of one order, or the
 * call centre in place of both. Filter buttons, typing, row taps, scans that find an order, look
 * changes and the controller's signal all end in render(), which works everything out anew from
 * the controller's view, the filter, the selection and the search text. Notices and the detail are
 * rebuilt only when a string describing their inputs changes, so repeated renders keep their
 * widgets. Interaction warnings are read asynchronously and come in through a further render. The
 * screen class at the end wires the view to its host.
 */
#include "features/orders/main_orders_screen.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

#include "features/call_center/main_call_center_activity_host.h"
#include "features/counter/counter_controller.h"
#include "features/counter/counter_screen.h"
#include "features/counter/interaction_banner.h"
#include "features/counter/main_counter_screen.h"
#include "features/counter/counter_review_panel.h"
#include "features/counter/order_type_fields.h"
#include "features/counter/sale_notice.h"
#include "features/main/main_auth_controller.h"
#include "frames/pharmacy_time.h"
#include "features/printing/receipt_document.h"
#include "features/scanning/camera_scan_button.h"
#include "features/scanning/scanner_listener.h"
#include "main_runtime/counter/counter_view_reader.h"
#include "main_runtime/sales/order_payments.h"
#include "platform/scheduler.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/plain_json.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/wrap_layout.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/controls/wrap_layout.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"

namespace tovera {

namespace {

constexpr int kToolbarRowFrom = 1200;
constexpr int kSideBySideFrom = 960;
// From this width the toolbar is one row: search, the filter buttons wrapping between, New sale.
constexpr int kToolbarInOneRowFrom = 1200;

QString fromStd(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }

bool arabic() { return ToveraLook::instance().arabic(); }

// At the currency's places, as the counter shows it: the stored amounts keep four.
QString money(const QString& currency, const std::optional<std::string>& amount) {
    // A missing or empty amount is shown as zero, so an order without totals still has a value in
    // its cell.
    return displayMoney(currency, roundedMoney(fromStd(amount).isEmpty() ? QStringLiteral("0") : fromStd(amount)), arabic());
}

// Amounts are summed and compared as whole numbers of the smallest unit, which keeps them exact.
// Text that does not parse counts as 0: it adds nothing to a sum, and nonZero() is false for it.
BigInteger unitsOf(const std::string& amount) {
    try {
        return ExactDecimal::parseUnits(amount, Money::kScale, Money::kDigits);
    } catch (const std::exception&) {
        return 0;
    }
}

// Compares the number and not its text, so "0.00" counts as zero just as "0" does.
bool nonZero(const std::optional<std::string>& amount) { return amount && unitsOf(*amount) != 0; }

// A label at the start and a value at the end; the money takes at most 45 % of the row.
QWidget* amountRow(const QString& label, const QString& value, bool strong = false, const QString& key = {}) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(12);
    auto* name = new TextView(label, strong ? TvTextStyle{15, QFont::Bold}
                                            : TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText});
    auto* amount = new TextView(value, TvTextStyle{strong ? 15.0 : 14.0, strong ? QFont::Bold : QFont::Medium});
    // The amount has its own text direction, so its sign, digits and currency do not follow the
    // direction of the label beside it.
    amount->setTextDirection(moneyDirection());
    amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    if (!key.isEmpty()) amount->setObjectName(key);
    line->addWidget(name, 55);
    line->addWidget(amount, 45);
    return row;
}

// The label takes the spare width and the value keeps its own, unlike amountRow(), which shares
// the row 55 to 45. That lets the value be a chip as well as text.
QWidget* labelRow(const QString& label, QWidget* value) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->addWidget(new TextView(label, TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText}), 1);
    line->addWidget(value, 0, Qt::AlignTrailing);
    return row;
}

TextView* valueText(const QString& text, const QString& key = {}) {
    auto* view = new TextView(text, TvTextStyle{14, QFont::Medium});
    if (!key.isEmpty()) view->setObjectName(key);
    return view;
}

StatusChip* chipOf(const ToneWords& words) { return new StatusChip(words.text, words.tone); }

// A missing member and one that is not text, such as a number, both give an empty string, which
// the callers take as nothing to show.
QString textMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

}  // namespace

// The rows are indexes into this view's orders, so the two are replaced together. Sharing the view
// keeps it alive for the table after the controller has moved on to another one.
void ShownOrders::setOrders(std::shared_ptr<const CounterView> view, std::vector<std::size_t> rows) {
    view_ = std::move(view);
    rows_ = std::move(rows);
}

std::vector<TvColumn> ShownOrders::columns() {
    return {{ToveraLanguage::tr(QStringLiteral("Order"), QStringLiteral("الطلب")), 3},
            {ToveraLanguage::tr(QStringLiteral("Customer"), QStringLiteral("العميل")), 3},
            {ToveraLanguage::tr(QStringLiteral("Order type"), QStringLiteral("نوع الطلب")), 2},
            {ToveraLanguage::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")), 2, true},
            {ToveraLanguage::tr(QStringLiteral("State"), QStringLiteral("الحالة")), 2, true}};
}

std::vector<TvRowData> ShownOrders::tableRows(const std::optional<std::string>& selected) const {
    const TvTextStyle plain{.size = 14};
    const TvTextStyle muted{.size = 13, .color = &ToveraColors::mutedText};
    std::vector<TvRowData> rows;
    rows.reserve(rows_.size());
    for (std::size_t at = 0; at < rows_.size(); ++at) {
        const CounterOrder& shown = order(at);
        // An order without a number is named by its title instead. Either is isolated left to
        // right, so it keeps its order in an Arabic row.
        const std::optional<QString> number = orderNumberOf(shown);
        // Shrunk to fit rather than cut: a number cut twice no longer names its order.
        TvRowCell title{.lines = {{.parts = {TvCellPart::fittedOf(ltrIsolate(number ? shortOrderNumber(*number) : orderTitle(shown)),
                                                                   {.size = 14, .weight = QFont::DemiBold})}}},
                        .key = QStringLiteral("orders-number")};
        if (shown.businessDate()) {
            title.lines.push_back({.parts = {TvCellPart::textOf(formatBusinessDate(fromStd(shown.businessDate()), arabic()), muted)}});
        }
        const ToneWords state = orderStateChip(shown.status());
        // The key carries the order id, and the tap handler builds the same text to find the order
        // again. `selected` is tested before the comparison because an order without an id would
        // otherwise equal an empty selection, both being empty optionals.
        rows.push_back({.key = QStringLiteral("orders-row-") + fromStd(shown.orderId()),
                        .cells = {std::move(title),
                                  {.lines = {{.parts = {TvCellPart::textOf(orderCustomerWords(shown), plain, 2)}}}},
                                  {.lines = {{.parts = {TvCellPart::textOf(orderTypeWord(QString::fromStdString(shown.orderType())), plain)}}}},
                                  {.lines = {{.parts = {TvCellPart::fittedOf(money(QString::fromStdString(view_->currency), shown.grandTotal()),
                                                                             {.size = 14, .weight = QFont::DemiBold})}}},
                                   .trailing = true},
                                  {.lines = {{.parts = {TvCellPart::chipOf(state.text, state.tone)}}}, .trailing = true}},
                        .selected = selected && shown.orderId() == selected,
                        .tappable = true});
    }
    return rows;
}

MainOrdersView::MainOrdersView(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), filter_(inputs_.filter) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 17, 0, 24);
    column->setSpacing(16);
    heading_ = new QWidget;
    column->addWidget(heading_);
    layout_ = column;
    // Needs layout_, which is assigned just above, and adds the toolbar at this point of the
    // column, between the title and the notices.
    buildToolbar();
    notices_ = new QVBoxLayout;
    notices_->setSpacing(8);
    column->addLayout(notices_);

    content_ = new QBoxLayout(QBoxLayout::TopToBottom);
    content_->setSpacing(24);
    listPanel_ = new QWidget;
    listPanel_->setObjectName(QStringLiteral("orders-list-panel"));
    auto* list = new QVBoxLayout(listPanel_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    listHeading_ = new TextView(QString(), TvTextStyle{18, QFont::Bold});
    list->addWidget(listHeading_);
    newestFirst_ = noteText(QString());
    list->addWidget(newestFirst_);
    listEmpty_ = new TextView(QString(), TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText});
    list->addWidget(listEmpty_);
    // Rows of one height, two lines: the number cell holds the business date under it. Measuring every
    // row's text would cost each keystroke of the search more than the search itself.
    table_ = new TvRowsTable(ShownOrders::columns(), 64, true);
    table_->setObjectName(QStringLiteral("orders-table"));
    // The tapped key is looked up among the rows last given to the table, not in the controller's
    // present view. A key that no longer matches a row changes nothing.
    connect(table_, &TvRowsTable::rowTapped, this, [this](const QString& key) {
        for (std::size_t at = 0; at < shown_.rows().size(); ++at) {
            if (QStringLiteral("orders-row-") + fromStd(shown_.order(at).orderId()) != key) continue;
            selected_ = shown_.order(at).orderId();
            render();
            return;
        }
    });
    list->addWidget(table_, 1);
    // The table is as tall as its rows: what is left of the card stays below them.
    list->addStretch(1);
    // render() shows and hides the whole card through listPanel_->parentWidget(), and the detail
    // side through detailHolder_->parentWidget(). A further widget put between them would be
    // hidden in place of the card.
    auto* listBox = new ToveraPanel(listPanel_);
    content_->addWidget(listBox, 820);
    auto* detailBox = new QWidget;
    // The detail is never squeezed below what it shows: the page scrolls instead.
    detailBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    detailHolder_ = new QVBoxLayout(detailBox);
    detailHolder_->setContentsMargins(0, 0, 0, 0);
    content_->addWidget(detailBox, 388);
    column->addLayout(content_, 1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("orders-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    // Codes from the listener take the same path as the camera button and Return in the search
    // field: all three go to scanSearch().
    auto* listener = new ScannerListener(
        scroll, [this](const QString& code) { scanSearch(code); }, true);
    busy_ = new BusyBar(listener);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(busy_);
    connect(&inputs_.controller, &CounterController::changed, this, [this] { render(); });
    // Words that are set once are written again by refreshWords(); those that depend on the orders
    // come with render(). Both are needed for a change of language to reach the whole page.
    onLookChanged(this, [this] {
        refreshWords();
        render();
    });
    // Both calls come last because they use what is built above: refreshWords() writes into the
    // search field, the button and the list's labels, and render() needs the busy bar, the table
    // and the detail holder too.
    refreshWords();
    render();
    QPointer<MainOrdersView> self(this);
    // The first read is posted, so it starts after the constructor and not inside it. The page may
    // be gone by then, hence the guarded pointer.
    inputs_.scheduler.post(this, [self] {
        if (self) static_cast<void>(self->inputs_.controller.load());
    });
}

void MainOrdersView::refreshWords() {
    QWidget* heading = pageTitle(ToveraLanguage::tr(QStringLiteral("Orders"), QStringLiteral("الطلبات")),
                                 ToveraLanguage::tr(QStringLiteral("Every order of this branch, including Call Center "
                                                                   "deliveries and terminal sales through Main."),
                                                    QStringLiteral("كل طلبات هذا الفرع، بما فيها توصيلات مركز الاتصال "
                                                                   "ومبيعات المحطات عبر المحطة الرئيسية.")),
                                 QStringLiteral("orders-title"), false, false);
    // replaceWidget() hands back the old layout item, which the caller has to delete; the old
    // title widget is not deleted with it and goes on the next line. heading_ then names the new
    // title, ready for the next change of language.
    delete layout_->replaceWidget(heading_, heading);
    delete heading_;
    heading_ = heading;
    search_->setPlaceholderText(ToveraLanguage::tr(QStringLiteral("Search or scan an order number, customer or medicine"),
                                                   QStringLiteral("ابحث أو امسح رقم الطلب أو العميل أو الدواء")));
    newSale_->setLabel(ToveraLanguage::tr(QStringLiteral("New sale"), QStringLiteral("بيعة جديدة")));
    newestFirst_->setText(ToveraLanguage::tr(QStringLiteral("Newest first"), QStringLiteral("الأحدث أولاً")));
    listEmpty_->setText(ToveraLanguage::tr(QStringLiteral("No orders match."), QStringLiteral("لا توجد طلبات مطابقة.")));
}

void MainOrdersView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// The two width limits work apart. At 1300 px the cards are side by side and the toolbar is one
// row; at 1000 px the cards still are, but the toolbar is stacked; at 900 px both are stacked.
void MainOrdersView::arrange() {
    // Side by side in the proportion 820 to 388 when wide; one above the other, each at its own height, otherwise.
    const bool wide = width() >= kSideBySideFrom;
    // The page's side inset, as every page body keeps its title and cards.
    const int side = pageSide(this);
    layout_->setContentsMargins(side, 17, side, 24);
    content_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    content_->setStretch(0, wide ? 820 : 0);
    content_->setStretch(1, wide ? 388 : 0);
    const bool oneRow = width() >= kToolbarInOneRowFrom;
    // Only crossing the toolbar's limit moves New sale. Without this test each step of a window
    // resize would take the button out and put it back.
    if (toolbarInOneRow_ == oneRow) return;
    toolbarInOneRow_ = oneRow;
    // New sale ends the row, or follows the filter buttons in their group.
    toolbarLine_->removeWidget(newSale_);
    // The button sits in one of the two layouts. Removing it from the other does nothing, so there
    // is no need to know which one holds it.
    filterFlow_->removeWidget(newSale_);
    toolbarLine_->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (oneRow) {
        toolbarLine_->addWidget(newSale_, 0, Qt::AlignTop);
    } else {
        filterFlow_->addWidget(newSale_);
    }
}

// A pending sale action locks the page as a running operation does. New sale and Open in Sale then
// have no action, while searching, filtering and choosing an order still work.
bool MainOrdersView::locked() const { return inputs_.controller.busy() || inputs_.controller.pending().has_value(); }

void MainOrdersView::buildToolbar() {
    toolbar_ = new QWidget;
    toolbar_->setObjectName(QStringLiteral("orders-toolbar"));
    toolbarLine_ = new QBoxLayout(QBoxLayout::TopToBottom, toolbar_);
    toolbarLine_->setContentsMargins(0, 0, 0, 0);
    toolbarLine_->setSpacing(12);
    filters_ = new QWidget;
    filterFlow_ = new WrapLayout(filters_, 12);
    auto* flow = filterFlow_;
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("orders-search"));
    search_->setMinimumWidth(280);
    wordsDirection(search_);
    // Typing renders at each change of the text, and so does setText() in scanSearch(), which is
    // why that method sets the filter and the selection first.
    connect(search_, &QLineEdit::textChanged, this, [this] { render(); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { scanSearch(search_->text()); });
    auto* searchRow = new QWidget;
    auto* searchLine = new QHBoxLayout(searchRow);
    searchLine->setContentsMargins(0, 0, 0, 0);
    searchLine->addWidget(search_, 1);
    camera_ = new CameraScanButton([this](const QString& code) { scanSearch(code); }, std::nullopt);
    camera_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    searchLine->addWidget(camera_);
    toolbarLine_->addWidget(searchRow, 0, Qt::AlignTop);
    toolbarLine_->addWidget(filters_, 1);
    for (const OrdersFilterRow& row : ordersFilters()) {
        const OrdersFilter filter = row.filter;
        const bool callCenter = filter == OrdersFilter::callCenter;
        // The call centre's button carries a key of its own, so the filter row's key goes to a
        // wrapper around it below. Both names can then be found, while the other filters need just
        // the button.
        auto* button = toggleButton(filter_ == filter, callCenter ? QStringLiteral("main-open-call-center") : row.key,
                                    ToveraLanguage::tr(row.label), [this, filter] {
                                        filter_ = filter;
                                        render();
                                    });
        // The buttons stand in the order of ordersFilters(); render() pairs the two lists by
        // index, so a filter without a button here would shift all that follow.
        filterButtons_.push_back(button);
        if (callCenter) {
            auto* wrapper = new QWidget;
            wrapper->setObjectName(row.key);
            auto* inside = new QHBoxLayout(wrapper);
            inside->setContentsMargins(0, 0, 0, 0);
            inside->addWidget(button);
            flow->addWidget(wrapper);
        } else {
            flow->addWidget(button);
        }
    }
    // Its action is set on each render: none while the page is locked.
    newSale_ = new BusyButton(QString(), TvButtonKind::primary);
    newSale_->setButtonKey(QStringLiteral("orders-new-sale"));
    flow->addWidget(newSale_);
    layout_->addWidget(toolbar_);
}

// Gives indexes into the view's orders, in the view's own order. With no view read yet, or under
// the call centre filter, there are none. An order has to pass both the filter and the search.
std::vector<std::size_t> MainOrdersView::shownRows() const {
    std::vector<std::size_t> shown;
    const auto& view = inputs_.controller.view();
    if (!view || filter_ == OrdersFilter::callCenter) return shown;
    // Read once per pass, so all orders are held against the same business date. It may be
    // missing, and is then handed to the filter as none.
    const std::optional<QString> date = inputs_.businessDate();
    const std::optional<std::string> businessDate = date ? std::optional(date->toStdString()) : std::nullopt;
    const QString search = search_->text();
    for (std::size_t at = 0; at < view->orders.size(); ++at) {
        const CounterOrder& order = view->orders[at];
        if (inOrdersFilter(order, filter_, businessDate) && matchesOrderSearch(order, search)) shown.push_back(at);
    }
    return shown;
}

// The chosen order while it is among the shown rows, otherwise the first of them. If order B is
// selected and a search leaves A and C, the detail shows A; selected_ still names B, which comes
// back when the search is cleared. Needs a view that has been read, and the pointer leads into
// that view.
const CounterOrder* MainOrdersView::detailOrder(const std::vector<std::size_t>& shown) const {
    const auto& orders = inputs_.controller.view()->orders;
    for (const std::size_t at : shown) {
        if (selected_ && orders[at].orderId() == selected_) return &orders[at];
    }
    if (shown.empty()) return nullptr;
    return &orders[shown.front()];
}

void MainOrdersView::scanSearch(const QString& typed) {
    const QString code = trimmedText(typed);
    // A scanner may send blank text, and the call centre filter has no list to search, so neither
    // starts a lookup.
    if (code.isEmpty() || filter_ == OrdersFilter::callCenter) return;
    const auto& view = inputs_.controller.view();
    // Looks through all orders of the view and not just the rows shown, so a scan finds an order
    // that the present filter or search hides.
    const std::optional<std::size_t> found = view ? scannedOrder(view->orders, code) : std::nullopt;
    if (!found) {
        showSaleNotice(this,
                       ToveraLanguage::tr(QStringLiteral("No order ") + code + QStringLiteral(" on this Main."),
                                          QStringLiteral("لا يوجد طلب ") + code +
                                              QStringLiteral(" على هذه المحطة الرئيسية.")),
                       QStringLiteral("orders-scan-missing"));
        return;
    }
    const CounterOrder& order = view->orders[*found];
    const std::optional<QString> date = inputs_.businessDate();
    const std::optional<std::string> businessDate = date ? std::optional(date->toStdString()) : std::nullopt;
    // The filter changes only when it would hide the order. Under a filter that already holds it
    // the user stays where they are; otherwise the one for the order's status is taken.
    if (!inOrdersFilter(order, filter_, businessDate)) filter_ = filterForStatus(order.status());
    selected_ = order.orderId();
    // The signal of setText() renders with the filter and selection set above. It is not sent when
    // the field already holds this code, as after Return, so render() is also called directly.
    search_->setText(code);
    render();
}

void MainOrdersView::render() {
    const CounterController& controller = inputs_.controller;
    const bool callCenter = filter_ == OrdersFilter::callCenter;
    // The bar is for work on a view already read; during the first read there is none, and the bar
    // stays idle.
    busy_->setBusy(controller.busy() && controller.view() != nullptr);
    for (std::size_t at = 0; at < filterButtons_.size(); ++at) {
        // Selection and words are set on each render, since a scan can change the filter without a
        // press and the language can change too.
        filterButtons_[at]->setSelected(ordersFilters()[at].filter == filter_);
        filterButtons_[at]->setText(ToveraLanguage::tr(ordersFilters()[at].label));
    }
    search_->setEnabled(!callCenter);
    camera_->setVisible(!callCenter);
    // The sale page opens only once the new draft is there and the controller reports no error.
    // The page may close during the wait, so the pointer is tested again before it is used.
    newSale_->setOnPressed(locked() ? BusyButton::Action{} : BusyButton::Action([self = QPointer<MainOrdersView>(this)]()
                                                                                     -> QCoro::Task<void> {
        if (!self) co_return;
        co_await self->inputs_.controller.newDraft();
        if (self && !self->inputs_.controller.error()) self->inputs_.openSale();
    }));
    renderNotices();

    // The hidden list gives its share of the page to the call centre, which starts under the toolbar.
    layout_->setStretchFactor(content_, callCenter ? 0 : 1);
    if (callCenter) {
        listPanel_->parentWidget()->hide();
        detailHolder_->parentWidget()->hide();
        // The call centre page is made the first time its filter is chosen and then kept. Later
        // switches hide and show it, so it does not start afresh.
        if (!callCenterShown_ && inputs_.callCenter) {
            callCenterShown_ = inputs_.callCenter();
            callCenterShown_->setObjectName(QStringLiteral("orders-call-center"));
            layout_->addWidget(callCenterShown_, 1);
        }
        if (callCenterShown_) callCenterShown_->show();
        // The list and the detail stay as they were while hidden; the render that follows a change
        // of filter brings them up to date before they are seen.
        return;
    }
    if (callCenterShown_) callCenterShown_->hide();
    const bool viewRead = controller.view() != nullptr;
    listPanel_->parentWidget()->setVisible(viewRead);
    detailHolder_->parentWidget()->setVisible(viewRead);
    // Nothing below can work without a view: detailOrder() and the table read its orders directly.
    if (!viewRead) return;
    arrange();
    const std::shared_ptr<const CounterView>& view = controller.view();
    const std::vector<std::size_t> shown = shownRows();
    listHeading_->setText(ToveraLanguage::tr(ordersFilterRow(filter_).label) + QStringLiteral(" · ") +
                          ordersCount(static_cast<std::int64_t>(shown.size())));
    listEmpty_->setVisible(shown.empty());
    table_->setVisible(!shown.empty());
    const CounterOrder* detail = detailOrder(shown);
    // Has to come before tableRows(), which reads the rows and the currency from what is set here.
    shown_.setOrders(view, shown);
    // The headings are given anew on each render, so they follow the language.
    table_->setColumnLabels([] {
        QStringList labels;
        for (const TvColumn& column : ShownOrders::columns()) labels << column.label;
        return labels;
    }());
    // The row marked is the one whose detail is shown, not selected_. When the detail has fallen
    // back to the first order, that row is the one highlighted.
    table_->setRows(shown_.tableRows(detail ? detail->orderId() : std::nullopt));
    // The order is passed as a copy, so the detail does not hold on to a pointer into the view.
    renderDetail(detail ? std::optional<CounterOrder>(*detail) : std::nullopt);
}

void MainOrdersView::renderNotices() {
    const CounterController& controller = inputs_.controller;
    const bool callCenter = filter_ == OrdersFilter::callCenter;
    const bool pending = !callCenter && controller.pending().has_value();
    const bool failed = !callCenter && controller.error() != nullptr;
    // One digit each for pending, failed and Arabic: a pending action without an error gives "100"
    // in English and "101" in Arabic. "000" still builds an empty holder, which is how old notices
    // go away.
    const QString shape = QStringLiteral("%1%2%3").arg(pending).arg(failed).arg(ToveraLook::instance().arabic());
    if (shape == noticesShape_) {
        // With the same notices in place, only the retry button's busy state can differ. Leaving
        // the widgets alone also keeps the alert from being announced on each render.
        if (auto* retry = findChild<BusyButton*>(QStringLiteral("orders-reload-holder"))) retry->setBusy(controller.busy());
        return;
    }
    noticesShape_ = shape;
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QPointer<MainOrdersView> self(this);
    if (pending) {
        // Opening the sale page needs nothing from the controller, so this button works while the
        // rest of the page is locked by the same pending action.
        auto* open = new BusyButton(ToveraLanguage::tr(QStringLiteral("Open Sale"), QStringLiteral("فتح البيع")),
                                    TvButtonKind::secondary, [self]() -> QCoro::Task<void> {
                                        if (self) self->inputs_.openSale();
                                        co_return;
                                    });
        open->setButtonKey(QStringLiteral("orders-pending-sale"));
        auto* notice = new NoticeBanner(
            TvTone::warn,
            ToveraLanguage::tr(QStringLiteral("An earlier sale action is not finished. Recover it on the Sale page first."),
                               QStringLiteral("إجراء بيع سابق لم يكتمل. استعده في صفحة البيع أولاً.")),
            {}, open);
        notice->setObjectName(QStringLiteral("orders-pending"));
        column->addWidget(notice);
    }
    if (failed) {
        auto* retry = new BusyButton(ToveraLanguage::tr(QStringLiteral("Try again"), QStringLiteral("إعادة المحاولة")),
                                     TvButtonKind::secondary, [self]() -> QCoro::Task<void> {
                                         if (!self) co_return;
                                         // Without a view the first read itself failed and is
                                         // started again; with one, the orders on the page stay
                                         // and are refreshed.
                                         if (!self->inputs_.controller.view()) {
                                             co_await self->inputs_.controller.load();
                                         } else {
                                             co_await self->inputs_.controller.refresh();
                                         }
                                     });
        retry->setButtonKey(QStringLiteral("orders-reload"));
        retry->setObjectName(QStringLiteral("orders-reload-holder"));
        // The notice can be built while the controller is already working, so the button takes its
        // state from the start.
        retry->setBusy(controller.busy());
        const QString words = ToveraLanguage::tr(QStringLiteral("Orders could not be read. Try again."),
                                                 QStringLiteral("تعذرت قراءة الطلبات. حاول مرة أخرى."));
        auto* notice = new NoticeBanner(TvTone::error, words, {}, retry);
        notice->setObjectName(QStringLiteral("orders-error"));
        announceAlert(notice, words);
        column->addWidget(notice);
    }
    // The old notices are detached at once, so findChild() can no longer find their retry button,
    // but are deleted later because a press on one of their buttons may be what led here.
    if (noticesShown_ != nullptr) {
        noticesShown_->hide();
        noticesShown_->setParent(nullptr);
        noticesShown_->deleteLater();
    }
    noticesShown_ = holder;
    notices_->addWidget(holder);
}

// Starts a read of the order's interaction warnings unless the same one has already been asked
// for. renderDetail() calls it on each render, so the key is what keeps it from asking over and
// over.
void MainOrdersView::askWarnings(const CounterOrder& order) {
    const auto& view = inputs_.controller.view();
    // The view's address is part of the key, so the question is put again when the controller
    // holds another view, even with the order's version unchanged.
    const QString key = fromStd(order.orderId()) + u'/' + fromStd(order.version()) + u'/' +
                        QString::number(reinterpret_cast<quintptr>(view.get()));
    if (key == warningsKey_) return;
    warningsKey_ = key;
    // Warnings of another order are dropped at once, so they never stand beside this one. For the
    // same order the earlier answer stays until the new one arrives.
    if (warningsOrder_ != order.orderId()) {
        warningsOrder_ = order.orderId();
        warnings_.reset();
    }
    const std::string orderId = order.orderId().value_or("");
    QPointer<MainOrdersView> self(this);
    inputs_.scheduler.post(this, [self, orderId, key] {
        if (!self) return;
        // The values are parameters and not captures. A coroutine copies its parameters into its
        // own frame, while this lambda object is gone as soon as the posted function returns,
        // which can be before the answer comes.
        auto ask = [](QPointer<MainOrdersView> page, std::string id, QString asked) -> QCoro::Task<void> {
            try {
                QCoro::Task<OrderWarnings> reading = page->inputs_.warningsOf(id);
                OrderWarnings answer = co_await std::move(reading);
                // A late answer, for another view or order, is dropped.
                if (!page || asked != page->warningsKey_) co_return;
                page->warnings_ = std::move(answer);
                // The detail's shape records only that there are warnings, not which. A second
                // answer for the same order would look unchanged, so the shape is cleared to force
                // a rebuild.
                page->detailShape_.clear();
                page->render();
            } catch (...) {
                // A failed read is logged and leaves the detail as it stands. The key is kept, so
                // the next question comes with another order, version or view.
                logFailure("main_orders_screen", std::current_exception());
            }
        };
        static_cast<void>(ask(self, orderId, key));
    });
}

void MainOrdersView::renderDetail(const std::optional<CounterOrder>& order) {
    const auto& view = inputs_.controller.view();
    // The order that is open in the counter has its warnings in the view already, so none are
    // asked for; detailPanel() makes the same distinction when it picks what to show.
    if (order && view && view->warningsEnabled && !(view->order && view->order->orderId() == order->orderId())) {
        askWarnings(*order);
    }
    // All that the panel shows or does must be in this string: the order's whole JSON, the view
    // for choices and currency, the arrival of warnings, the lock for its button and the language.
    // An input left out would go stale on screen.
    const QString shape = order ? QString::fromStdString(plainJsonText(order->order())) +
                                      QString::number(reinterpret_cast<quintptr>(view.get())) +
                                      QString::number(warnings_.has_value()) + QString::number(locked()) +
                                      QString::number(ToveraLook::instance().arabic())
                                : QStringLiteral("none") + QString::number(ToveraLook::instance().arabic());
    // An unchanged panel is kept, so renders caused by typing or by the busy state do not disturb
    // text selected in it.
    if (shape == detailShape_) return;
    detailShape_ = shape;
    QWidget* next = nullptr;
    if (!order) {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new PanelHeading(ToveraLanguage::tr(QStringLiteral("Order details"), QStringLiteral("تفاصيل الطلب"))));
        column->addWidget(noteText(ToveraLanguage::tr(QStringLiteral("Choose an order in the list to see its lines."),
                                                      QStringLiteral("اختر طلبًا من القائمة لعرض سطوره."))));
        // A few lines keep to the top of a card as tall as the list beside it.
        column->addStretch(1);
        next = new ToveraPanel(body);
    } else {
        next = detailPanel(*order, *view);
    }
    next->setObjectName(QStringLiteral("orders-detail"));
    // Taken out of view at once but deleted later, since a press on the old panel's own button may
    // have led to this rebuild.
    if (detailShown_ != nullptr) {
        detailShown_->hide();
        detailShown_->setParent(nullptr);
        detailShown_->deleteLater();
    }
    detailShown_ = next;
    detailHolder_->addWidget(next);
}

QWidget* MainOrdersView::detailPanel(const CounterOrder& order, const CounterView& view) {
    const QString currency = QString::fromStdString(view.currency);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The state goes under the number when the card is too narrow for both on one line.
    auto* head = new QWidget;
    auto* headFlow = new WrapLayout(head, 8);
    QLabel* title = selectableValue(orderTitle(order), QStringLiteral("orders-detail-title"), orderNumberOf(order).has_value());
    title->setFont(TvTextStyle{20, QFont::Bold}.font());
    headFlow->addWidget(title);
    auto* status = chipOf(orderDetailChip(order.status()));
    status->setObjectName(QStringLiteral("orders-detail-status"));
    headFlow->addWidget(status);
    column->addWidget(head);
    column->addWidget(labelRow(ToveraLanguage::tr(QStringLiteral("Customer"), QStringLiteral("العميل")),
                               valueText(orderCustomerWords(order))));
    column->addWidget(labelRow(ToveraLanguage::tr(QStringLiteral("Order type"), QStringLiteral("نوع الطلب")),
                               valueText(orderTypeWord(QString::fromStdString(order.orderType())),
                                         QStringLiteral("orders-detail-type"))));
    column->addWidget(labelRow(ToveraLanguage::tr(QStringLiteral("Lines"), QStringLiteral("السطور")),
                               valueText(QString::number(order.lines().size()))));
    column->addWidget(labelRow(ToveraLanguage::tr(QStringLiteral("Sync"), QStringLiteral("المزامنة")),
                               chipOf(orderSyncChip(order.syncState()))));
    column->addWidget(thinDivider(4));

    // The open order uses the view's warnings; any other uses the answer from askWarnings(),
    // provided it is for this order. Until that answer comes there is no banner.
    if (view.warningsEnabled) {
        std::optional<OrderWarnings> shown;
        if (view.order && view.order->orderId() == order.orderId()) {
            shown = OrderWarnings{view.warnings, view.warningsNeedMedicalData};
        } else if (warnings_ && warningsOrder_ == order.orderId()) {
            shown = warnings_;
        }
        if (shown && InteractionBanner::shows(shown->warnings, shown->needMedicalData)) {
            auto* banner = new InteractionBanner(shown->warnings, shown->needMedicalData, true);
            banner->setObjectName(QStringLiteral("interaction-banner-") + fromStd(order.orderId()));
            column->addWidget(banner);
        }
    }

    const bool isArabic = arabic();
    for (const CounterOrderLine& line : order.lines()) {
        QString name = QString::fromStdString(line.shownName(isArabic));
        QString batch;
        // The batch is looked up among the view's choices by stock and packaging unit together,
        // since one stock can be offered in several units. The first match ends the search, even
        // when it has no batch; without a match the line is shown without one.
        for (const CounterChoice& choice : view.choices) {
            if (choice.stockId == line.branchBatchStockId() && choice.unitId == line.packagingUnitId()) {
                if (choice.batch) batch = QString::fromStdString(*choice.batch);
                break;
            }
        }
        if (isArabic && !batch.isEmpty()) batch = ltrIsolate(batch);
        // "3 × Strip Dolinta 400 mg · 3002": the quantity in its unit, as the review reads it.
        QString label = quantityLine(view, line) + u' ' + firstStrongIsolate(name);
        if (!batch.isEmpty()) label += QStringLiteral(" · ") + batch;
        column->addWidget(amountRow(label, money(currency, line.lineTotal())));
    }
    column->addWidget(thinDivider(4));
    column->addWidget(amountRow(ToveraLanguage::tr(QStringLiteral("Net subtotal"), QStringLiteral("الصافي قبل الضريبة")),
                                money(currency, order.subtotal()), false, QStringLiteral("orders-detail-subtotal")));
    // Discount and tax are left out when they are missing or zero.
    if (nonZero(order.discountTotal())) {
        // The discount is stored as a positive amount and shown as a deduction: "12.50" reads as
        // -12.50, between the subtotal and the total.
        column->addWidget(amountRow(ToveraLanguage::tr(QStringLiteral("Discount before tax"), QStringLiteral("الخصم قبل الضريبة")),
                                    money(currency, negatedDecimal(fromStd(order.discountTotal())).toStdString()), false,
                                    QStringLiteral("orders-detail-discount")));
    }
    if (nonZero(order.taxTotal())) {
        column->addWidget(amountRow(ToveraLanguage::tr(QStringLiteral("Tax"), QStringLiteral("الضريبة")),
                                    money(currency, order.taxTotal()), false, QStringLiteral("orders-detail-tax")));
    }
    // Shown whenever the order has a fee, even one of zero, so a free delivery can be told from an
    // order without delivery.
    if (order.deliveryFeePrice()) {
        column->addWidget(amountRow(ToveraLanguage::tr(QStringLiteral("Delivery fee"), QStringLiteral("رسوم التوصيل")),
                                    money(currency, order.deliveryFeePrice())));
    }
    auto* total = new QWidget;
    auto* totalLine = new QHBoxLayout(total);
    totalLine->setContentsMargins(0, 6, 0, 6);
    totalLine->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")),
                                      TvTextStyle{18, QFont::Bold}),
                         1);
    auto* totalValue = new TextView(money(currency, order.grandTotal()), TvTextStyle{22, QFont::Bold});
    totalValue->setObjectName(QStringLiteral("orders-detail-total"));
    totalValue->setTextDirection(moneyDirection());
    totalLine->addWidget(totalValue);
    column->addWidget(total);
    // Null when there is nothing to list, and an order without a receipt then ends at its total.
    if (QWidget* payments = paymentsSection(order, view)) column->addWidget(payments);

    QPointer<MainOrdersView> self(this);
    const std::string orderId = order.orderId().value_or("");
    // Selects the order in the controller first and opens the sale page only when that left no
    // error, so the sale page does not open on another order. While the page is locked the button
    // has no action.
    auto* open = new BusyButton(ToveraLanguage::tr(QStringLiteral("Open in Sale"), QStringLiteral("فتح في البيع")),
                                TvButtonKind::primary,
                                locked() ? BusyButton::Action{} : BusyButton::Action([self, orderId]() -> QCoro::Task<void> {
                                    if (!self) co_return;
                                    QCoro::Task<void> selecting = self->inputs_.controller.selectOrder(orderId);
                                    co_await std::move(selecting);
                                    if (self && !self->inputs_.controller.error()) self->inputs_.openSale();
                                }));
    open->setButtonKey(QStringLiteral("orders-open-in-sale"));
    column->addWidget(open);
    if (order.status() == OrderState::approved || order.status() == OrderState::paymentPending) {
        column->addWidget(noteText(
            ToveraLanguage::tr(QStringLiteral("Approved orders cannot be declined. Payment closes the order; stock is "
                                              "not consumed again."),
                               QStringLiteral("لا يمكن رفض الطلبات المعتمدة. الدفع يغلق الطلب؛ ولا يُستهلك المخزون مرة "
                                              "أخرى.")),
            QStringLiteral("orders-detail-approved-note")));
    }
    return new ToveraPanel(body);
}

// Reads the payments from the order's receipt and lists them, with the insurance shares, the debt
// and the closing time when present. Gives null when the receipt is missing, is not an object or
// yields no payment lines.
QWidget* MainOrdersView::paymentsSection(const CounterOrder& order, const CounterView& view) {
    if (!order.receipt() || !order.receipt()->is_object()) return nullptr;
    const Json& receipt = *order.receipt();
    std::vector<Json> payments;
    std::optional<Json> insurance;
    if (const auto listed = receipt.find("payments"); listed != receipt.end() && listed->is_array()) {
        for (const Json& payment : *listed) {
            // Entries that are not objects are skipped, so one odd item does not hide the
            // remaining payments.
            if (!payment.is_object()) continue;
            payments.push_back(payment);
            const auto details = payment.find("insurance");
            // The first payment with insurance details supplies the insurance block; details on
            // later payments are not shown.
            if (!insurance && details != payment.end() && details->is_object()) insurance = *details;
        }
    }
    const std::string grandTotal = order.grandTotal().value_or("0");
    const std::vector<OrderPaymentLine> lines = orderPaymentLines(payments, grandTotal);
    if (lines.empty()) return nullptr;
    const QString currency = QString::fromStdString(view.currency);
    const bool isArabic = arabic();
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(thinDivider(4));
    column->addWidget(subheading(ToveraLanguage::tr(QStringLiteral("Payments"), QStringLiteral("المدفوعات"))));
    // Summed while the lines are listed: `insured` feeds the two shares in the insurance block,
    // `owed` the row for debt after it.
    BigInteger insured = 0;
    BigInteger owed = 0;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const OrderPaymentLine& line = lines[at];
        QString name;
        // The kind of credit is tested before the name and the method, because these lines also
        // count towards a sum. A line with neither kind shows its own name, or failing that its
        // method's label, with cash for a missing method.
        if (line.creditKind == "ON_ACCOUNT") {
            name = ToveraLanguage::tr(QStringLiteral("On account"), QStringLiteral("على الحساب (آجل)"));
            owed += unitsOf(line.amount);
        } else if (line.creditKind == "INSURANCE") {
            const QString english = fromStd(line.insurerName);
            // An insurer without an Arabic name is shown by its English one; with neither name the
            // line reads just "Insurance" in the language in force.
            const QString arabicName = line.insurerNameAr ? fromStd(line.insurerNameAr) : english;
            name = isArabic ? (arabicName.isEmpty() ? QStringLiteral("التأمين") : arabicName + QStringLiteral(" (تأمين)"))
                            : (english.isEmpty() ? QStringLiteral("Insurance") : english + QStringLiteral(" (insurance)"));
            insured += unitsOf(line.amount);
        } else if (line.name) {
            name = fromStd(line.name);
        } else {
            name = paymentLabel(line.method ? fromStd(line.method) : QStringLiteral("CASH"), isArabic);
        }
        // The keys count from 0 in the order of the lines, so the first payment is
        // "orders-detail-paid-0".
        column->addWidget(amountRow(name, money(currency, line.amount), false,
                                    QStringLiteral("orders-detail-paid-%1").arg(at)));
    }
    if (insurance) {
        column->addWidget(subheading(ToveraLanguage::tr(QStringLiteral("Insurance"), QStringLiteral("التأمين"))));
        const QString company = isArabic && !textMember(*insurance, "company_name_ar").isEmpty()
                                    ? textMember(*insurance, "company_name_ar")
                                    : textMember(*insurance, "company_name");
        column->addWidget(labelRow(ToveraLanguage::tr(QStringLiteral("Company"), QStringLiteral("الشركة")), valueText(company)));
        // Card number, member and approval number are each optional; a blank one has no row at
        // all.
        for (const auto& [member, words] :
             std::vector<std::pair<const char*, Words>>{{"card_number", {QStringLiteral("Card number"), QStringLiteral("رقم الكارت")}},
                                                         {"member_name", {QStringLiteral("Member"), QStringLiteral("العضو")}},
                                                         {"approval_number",
                                                          {QStringLiteral("Approval number"), QStringLiteral("رقم الموافقة")}}}) {
            const QString value = textMember(*insurance, member);
            if (!isBlankText(value)) column->addWidget(labelRow(ToveraLanguage::tr(words), valueText(value)));
        }
        const QString copay = textMember(*insurance, "copay_percent");
        if (!copay.isEmpty()) {
            column->addWidget(labelRow(ToveraLanguage::tr(QStringLiteral("Co-pay"), QStringLiteral("نسبة التحمل")),
                                       valueText(displayDecimal(copay, 0) + u'%')));
        }
        // The client's share is what insurance leaves, however it is paid. With a total of 200
        // paid as 150 insurance, 30 cash and 20 on account, the client pays 50 and the company
        // 150; the 20 appears again below as owed.
        column->addWidget(amountRow(ToveraLanguage::tr(QStringLiteral("The client pays"), QStringLiteral("يدفعه العميل")),
                                    money(currency, moneyText(unitsOf(grandTotal) - insured)), true,
                                    QStringLiteral("orders-detail-client-pays")));
        column->addWidget(amountRow(ToveraLanguage::tr(QStringLiteral("The company pays"), QStringLiteral("تدفعه الشركة")),
                                    money(currency, moneyText(insured)), true, QStringLiteral("orders-detail-company-pays")));
    }
    if (owed > 0) {
        column->addWidget(amountRow(ToveraLanguage::tr(QStringLiteral("Owed on account (آجل)"),
                                                       QStringLiteral("المستحق على الحساب (آجل)")),
                                    money(currency, moneyText(owed)), true, QStringLiteral("orders-detail-owed")));
    }
    const QString closedAt = textMember(receipt, "closed_at");
    if (!closedAt.isEmpty()) {
        try {
            const ProtocolInstant closed = ProtocolInstant::parse(closedAt.toStdString());
            // The day is the order's business date and not the day of the closing instant, so an
            // order of 5 March closed at 00:40 on the next day still reads 5 March. Only the time
            // comes from the closing instant, on the pharmacy's clock.
            const QString day = order.businessDate() ? formatBusinessDate(fromStd(order.businessDate()), isArabic) : QString();
            const QString time = pharmacyTime(pharmacyClockOf(view.pharmacyClock), closed);
            column->addWidget(noteText(ToveraLanguage::tr(QStringLiteral("Paid and closed ") + day + QStringLiteral(" · ") + time,
                                                          QStringLiteral("دُفع وأُغلق ") + day + QStringLiteral(" · ") + time),
                                       QStringLiteral("orders-detail-closed")));
        } catch (const std::exception&) {
            // A closing time that does not parse is left out.
        }
    }
    return section;
}

MainOrdersScreen::MainOrdersScreen(MainAuthController& auth, OrdersFilter filter, std::function<void()> onMainStatus,
                                   std::function<void(const QString&)> navigate, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent) {
    // The host fills the whole screen and calls the function below with the controller that the
    // orders view works on.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MainCounterHost(
        auth, std::move(onMainStatus), CounterViewOrders::every,
        [&auth, filter, navigate, &scheduler](CounterController& controller, MainCounterBackend&,
                                              std::optional<QString>) -> QWidget* {
            // The closures run long after this constructor. They hold `auth` and the controller by
            // reference, so both have to outlive the view, as does the scheduler; `navigate` is
            // copied. The call centre host is made by a function, so it costs nothing until its
            // filter is chosen.
            return new MainOrdersView(MainOrdersView::Inputs{
                .controller = controller,
                .callCenter = [&auth] { return new MainCallCenterActivityHost(auth); },
                .openSale = [navigate] { navigate(QStringLiteral("/main/sale")); },
                .businessDate = [&auth] { return MainCounterHost::businessDate(auth); },
                .warningsOf = [&controller](std::string orderId) { return controller.warningsOf(std::move(orderId)); },
                .filter = filter,
                .scheduler = scheduler,
            });
        }));
}

}  // namespace tovera
