/*
 * Builds the sale screen and redraws it when the controller, the screen state or the look changes.
 * The constructor makes each panel once, takes the main page or a till page according to the
 * config, and wraps it in a busy bar, an update hold and a scanner listener. render() shows either
 * the loading page or the sale page, and renderPage() hands the current view to the panels. On the
 * main page arrange() moves the same panels between two columns and one stack. Heights are
 * measured from the scroll area, so arrangement, margins and visibility are set before the order
 * panel is drawn.
 */
#include "features/counter/counter_screen.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "features/counter/counter_catalogue_cells.h"
#include "features/counter/counter_catalogue_panel.h"
#include "features/counter/counter_controller.h"
#include "features/counter/counter_customer.h"
#include "features/counter/counter_insurance_panel.h"
#include "features/counter/counter_notices.h"
#include "features/counter/counter_order_panel.h"
#include "features/counter/counter_paid_panel.h"
#include "features/counter/counter_payment_actions.h"
#include "features/counter/counter_review_panel.h"
#include "features/counter/till_counter_pages.h"
#include "features/counter/counter_scan.h"
#include "features/counter/counter_toggles.h"
#include "features/counter/sale_notice.h"
#include "features/scanning/scanner_listener.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/window_rules.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"
#include "updates/update_hold.h"

namespace tovera {
namespace {

// Moves a kept part into `layout`, out of whatever held it before.
void place(QBoxLayout* layout, QWidget* part, int stretch = 0) {
    // Taking the part out of its old parent keeps it alive when arrange() later deletes the
    // container it stood in.
    part->setParent(nullptr);
    layout->addWidget(part, stretch);
}

}  // namespace

CounterScreen::CounterScreen(CounterScreenConfig config, Scheduler& scheduler, QWidget* parent) : QWidget(parent) {
    // The state is the screen's child, and the start, scan, cells and payments made next end up as
    // children of the state. Each one takes the earlier ones by reference, which fixes the order.
    state_ = new CounterScreenState(std::move(config), scheduler, this);
    state_->screen = this;
    start_ = new CounterOrderStart(*state_, state_);
    scan_ = new CounterScan(*state_, *start_, state_);
    cells_ = new CounterCatalogue(*state_, *scan_, state_);
    payments_ = new CounterPaymentActions(*state_, this, [state = QPointer<CounterScreenState>(state_)]() -> QCoro::Task<ReceiptPrinter*> {
        // The printer may be asked for by a step that outlasts the state, so the pointer is tested
        // first; no printer in the config gives null as well.
        if (!state || !state->config().receiptPrinter) co_return nullptr;
        // Awaited into a name: GCC 12 mishandles `co_return co_await` beside another `co_return`.
        QCoro::Task<ReceiptPrinter*> finding = state->config().receiptPrinter();
        ReceiptPrinter* printer = co_await std::move(finding);
        co_return printer;
    });
    payments_->setParent(state_);

    auto* body = new QWidget;
    pages_ = new QStackedLayout(body);

    loading_ = new QWidget;
    auto* centre = new QVBoxLayout(loading_);
    centre->addStretch(1);
    spinner_ = new TvSpinner;
    centre->addWidget(spinner_, 0, Qt::AlignCenter);
    load_ = new TvButton(tvButton(TvButtonKind::primary));
    load_->setObjectName(QStringLiteral("counter-load"));
    connect(load_, &QPushButton::clicked, this, [this] { runCounterStep(state_->controller().load()); });
    centre->addWidget(load_, 0, Qt::AlignCenter);
    centre->addStretch(1);
    pages_->addWidget(loading_);

    // The parts are made without a parent, and before the page, because mainPage() and tillPage()
    // decide where each one goes.
    notices_ = new CounterNotices(*state_);
    toggles_ = new CounterToggles(*state_);
    search_ = new CounterSearchField(*state_, *scan_);
    catalogue_ = new CounterCataloguePanel(*state_, *scan_, *cells_);
    catalogue_->insurancePrices = counterInsurancePricesPanel;
    CounterOrderActions::Start starting{
        [this](const CounterView& view) { return scan_->customerFor(&view); },
        [this] { runCounterStep(start_->startOrder()); }};
    orderPanel_ = new CounterOrderPanel(*state_, *start_, *payments_, starting);
    // eventFilter() needs the panel's Move events to keep its height in step with its place.
    orderPanel_->installEventFilter(this);
    review_ = new CounterReviewPanel;
    paid_ = new CounterPaidPanel(*state_, *payments_);
    QWidget* page = state_->config().onTill ? tillPage() : mainPage();
    busy_ = new BusyBar(page);
    busy_->setBarKey(QStringLiteral("counter-busy"));
    hold_ = new UpdateHold(busy_);
    pages_->addWidget(hold_);

    listener_ = new ScannerListener(body, [this](const QString& code) { runCounterStep(scan_->scan(code)); }, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(listener_);

    scan_->scrollSearchToTop = [this] {
        QScrollArea* scroll = nullptr;
        // The search field stands in different containers from page to page, so the nearest scroll
        // area is looked up on each call; with none around it, nothing moves.
        for (QWidget* up = search_->parentWidget(); up != nullptr && scroll == nullptr; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea*>(up);
        if (scroll != nullptr && scroll->widget() != nullptr)
            scroll->verticalScrollBar()->setValue(search_->mapTo(scroll->widget(), QPoint()).y());
    };
    // Connected last, since render() reaches into the parts made above.
    connect(&state_->controller(), &CounterController::changed, this, &CounterScreen::render);
    connect(state_, &CounterScreenState::changed, this, &CounterScreen::render);
    onLookChanged(this, [this] { render(); });
    render();
}

QWidget* CounterScreen::mainPage() {
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("counter-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("counter-page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The heading, and the arrangement below, start as empty widgets that hold a place in the
    // column: renderHeading() and arrange() each swap theirs for a filled one.
    heading_ = new QWidget;
    column->addWidget(heading_);
    column->addSpacing(12);
    column->addWidget(notices_);
    arrangement_ = new QWidget;
    column->addWidget(arrangement_, 1);
    scroll_->setWidget(page);
    // The parts belong to the page from the start, shown or not.
    arrange(false);
    return scroll_;
}

QWidget* CounterScreen::tillPage() {
    if (state_->config().paymentTerminal) {
        // A Payment terminal shows none of the selling parts; they stay with the screen, hidden.
        for (QWidget* unused : std::initializer_list<QWidget*>{toggles_, search_, catalogue_, orderPanel_, review_, paid_}) {
            unused->setParent(this);
            unused->hide();
        }
        paymentPage_ = new CounterPaymentPage(*state_, *payments_, notices_);
        return paymentPage_;
    }
    // This page has no place for the review panel, so it stays a hidden child of the screen.
    review_->setParent(this);
    review_->hide();
    CounterSecondaryPage::Parts parts{
        notices_,
        [this] { return notices_->any(); },
        search_,
        catalogue_,
        [this](int minHeight, bool narrow) {
            // The view is read when the page asks for the catalogue, not when this function is
            // made, so a newer view is used and a missing one draws nothing.
            if (const CounterView* view = state_->view())
                catalogue_->render(*view, CataloguePanelInput{state_->editable(), narrow, minHeight, toggles_});
        },
        orderPanel_,
        paid_};
    secondaryPage_ = new CounterSecondaryPage(*state_, parts);
    return secondaryPage_;
}

CounterScreen::~CounterScreen() {
    // A till page places its parts once a view is read: parts never placed belong to no widget and go here.
    for (QWidget* part : std::initializer_list<QWidget*>{toggles_, search_, catalogue_, orderPanel_, review_, paid_}) {
        if (part != nullptr && part->parent() == nullptr) delete part;
    }
    // Steps still waiting see the screen gone and stop; the timers end with the state.
    state_->screen = nullptr;
    state_->searchTimer.reset();
    state_->searchToTopTimer.reset();
}

void CounterScreen::setConfig(CounterScreenConfig config) {
    // The kind of page was settled in the constructor: a config with another onTill redraws the
    // existing page and does not build the other one.
    state_->setConfig(std::move(config));
    render();
}

int CounterScreen::fillHeight(bool wide, bool notices, std::optional<int> available) {
    // 0 means that the page does not fill the window. A wide page without notices and with 900
    // available gives 800; with 80 available the result is held at 0 rather than -20.
    if (!wide || notices || !available) return 0;
    return std::max(0, *available - 100);
}

// The window decides, not the room the frame leaves: inside a sidebar the page would stack at every desk size.
bool CounterScreen::wide() const { return window()->width() >= kWidePage; }

// Measured on the screen itself, unlike wide(), so a sidebar that takes room counts here.
bool CounterScreen::narrow() const { return width() < kNarrowPage; }

void CounterScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The notices belong to the window and are looked for among its direct children, so showing
    // the screen again does not add a second set.
    if (window()->findChild<SaleNotices*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
        new SaleNotices(window(), state_->scheduler());
    // A screen can be shown many times; the flag keeps the automatic load to the first.
    if (state_->config().loadOnStart && !loadStarted_) {
        loadStarted_ = true;
        runCounterStep(state_->controller().load());
    }
    render();
}

void CounterScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    render();
}

bool CounterScreen::eventFilter(QObject* watched, QEvent* event) {
    // The panel is held to the room under its place: each time the page's layout places it anew, it is held again
    // at once, so no turn of the event loop shows the footer's buttons at a height measured from another place.
    // What it shows follows its new width on the next turn.
    if (event->type() == QEvent::Move && (watched == orderPanel_ || watched == arrangement_)) {
        if (arrangedWide_.value_or(false)) orderPanel_->hold(roomUnderOrderPanel());
        // Queued because a Move can come from inside render(), where a direct call would be
        // ignored by the rendering_ guard.
        QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void CounterScreen::render() {
    // Drawing can itself resize, move or notify and so call back into render(). Such nested calls
    // are dropped.
    if (rendering_) return;
    rendering_ = true;
    const CounterController& counter = state_->controller();
    const std::shared_ptr<const CounterView>& view = counter.view();
    if (!view) {
        pages_->setCurrentWidget(loading_);
        // Before the first view the page shows either the spinner or the load button, so a load
        // under way cannot be started again from the button.
        spinner_->setVisible(counter.busy());
        load_->setVisible(!counter.busy());
        load_->setText(ToveraLanguage::tr("Load Main counter", "تحميل نقطة البيع"));
    } else {
        pages_->setCurrentWidget(hold_);
        hold_->setHolding(state_->orderOpen());
        busy_->setBusy(counter.busy());
        renderPage(*view);
    }
    rendering_ = false;
}

void CounterScreen::arrange(bool wide) {
    // Called on each draw, but the layout is rebuilt only when the width class changes.
    if (arrangedWide_ == wide) return;
    arrangedWide_ = wide;
    auto* next = new QWidget;
    auto* side = new QVBoxLayout(next);
    side->setContentsMargins(0, 0, 0, 0);
    if (wide) {
        auto* row = new QHBoxLayout;
        row->setSpacing(24);
        auto* start = new QVBoxLayout;
        start->setSpacing(0);
        place(start, toggles_);
        start->addSpacing(12);
        place(start, search_);
        start->addSpacing(16);
        // Catalogue, review and paid panel share this place with equal stretch; renderPage()
        // decides which is visible, and that one takes the height.
        place(start, catalogue_, 1);
        place(start, review_, 1);
        place(start, paid_, 1);
        auto* end = new QVBoxLayout;
        end->addSpacing(4);
        place(end, orderPanel_);
        end->addStretch(1);
        // The two columns share the width as 800 to 408, so about two thirds go to the left-hand
        // factor.
        row->addLayout(start, 800);
        row->addLayout(end, 408);
        side->addLayout(row);
        // Kept so that renderPage() can change the row's stretch. The stacked branch sets it to
        // null, as the old row goes away with its container.
        wideRow_ = row;
    } else {
        wideRow_ = nullptr;
        side->setSpacing(0);
        place(side, toggles_);
        side->addSpacing(12);
        place(side, orderPanel_);
        side->addSpacing(20);
        place(side, search_);
        side->addSpacing(16);
        place(side, catalogue_);
        place(side, review_);
        place(side, paid_);
    }
    side->addStretch(1);
    side_ = side;
    auto* column = qobject_cast<QVBoxLayout*>(scroll_->widget()->layout());
    // replaceWidget() hands back the old layout item, which the caller has to delete; the widget
    // itself is not deleted by that.
    delete column->replaceWidget(arrangement_, next);
    // The parts have already moved to the new container, so the old one goes without them.
    arrangement_->deleteLater();
    arrangement_ = next;
    // Each arrangement is a new widget, so the filter has to be installed anew.
    arrangement_->installEventFilter(this);
}

void CounterScreen::renderHeading() {
    // tr() returns "en" or "ar" by the current language, which serves as the key: the title is
    // rebuilt only after a switch.
    const QString language = ToveraLanguage::tr("en", "ar");
    if (language == headingLanguage_) return;
    headingLanguage_ = language;
    QWidget* next = pageTitle(ToveraLanguage::tr("Sale", "البيع"),
                              ToveraLanguage::tr("Scan or search, build the order, approve once, then take payment.",
                                                 "امسح أو ابحث، أنشئ الطلب، اعتمد مرة واحدة، ثم حصّل الدفع."),
                              QStringLiteral("counter-title"));
    delete scroll_->widget()->layout()->replaceWidget(heading_, next);
    delete heading_;
    heading_ = next;
}

void CounterScreen::renderPage(const CounterView& view) {
    notices_->render(view);
    toggles_->render(view);
    if (paymentPage_ != nullptr) {
        // The payment page draws itself from the state, so the view is not passed on.
        paymentPage_->render();
        // Hidden here, its actions still follow the order, so none of them can act.
        orderPanel_->render(0);
        return;
    }
    if (secondaryPage_ != nullptr) {
        search_->render();
        secondaryPage_->render();
        return;
    }
    renderHeading();
    const int sideMargin = pageSide(this);
    notices_->setContentsMargins(sideMargin, 0, sideMargin, 16);
    const bool isWide = wide();
    const bool isNarrow = narrow();
    // Must come before wideRow_ and side_ are used below, as it may replace both.
    arrange(isWide);
    arrangement_->setContentsMargins(sideMargin, 0, sideMargin, 0);
    // any() is asked after the notices were drawn for this view, since a notice above the panels
    // turns filling off.
    const int fill = fillHeight(isWide, notices_->any(), scroll_->viewport()->height());
    // Filling the window, the row of panels takes the page's height down to its end.
    if (wideRow_ != nullptr) side_->setStretchFactor(wideRow_, fill > 0 ? 1 : 0);
    // Takes each panel's own allowance off the fill height: a fill of 800 gives the catalogue 668
    // and the review 740. Without filling it stays 0, which sets no minimum.
    const auto minimum = [fill](int less) { return fill == 0 ? 0 : std::max(0, fill - less); };
    const bool receipted = state_->receipted();
    const bool inReview = state_->inReview();
    const bool cataloguing = !receipted && !inReview;
    search_->setVisible(cataloguing);
    catalogue_->setVisible(cataloguing);
    review_->setVisible(inReview);
    paid_->setVisible(receipted);
    if (cataloguing) {
        search_->render();
        // Filling the window, the catalogue takes the room under its top: its rows scroll inside it, not the page.
        catalogue_->render(view, CataloguePanelInput{state_->editable(), isNarrow, minimum(132), nullptr, fill > 0});
    } else if (inReview) {
        // This panel and the paid one need view.order, so inReview() and receipted() may hold only
        // when the view has an order.
        review_->render(view, *view.order, state_->today(view), isNarrow, minimum(60));
    } else {
        paid_->render(view, *view.order, minimum(60));
    }
    // Drawn last, once the visibility of the other parts is settled, because its room depends on
    // where the layout puts it. Stacked, it gets 0 and is not held to the window.
    orderPanel_->render(minimum(4), isWide ? orderPanelRoom() : 0);
}

int CounterScreen::orderPanelRoom() const {
    // Where the page's layout puts the panel now, not where the last layout left it.
    scroll_->widget()->layout()->activate();
    // The layout is activated here and not in the shared function, which eventFilter() also calls
    // while the layout is placing the panel.
    return roomUnderOrderPanel();
}

int CounterScreen::roomUnderOrderPanel() const {
    // With a viewport 900 high and the panel starting 140 down the page, 760 are left. The place
    // is taken within the page, so scrolling does not change the result, and a panel below the
    // viewport gives 0.
    return std::max(0, scroll_->viewport()->height() - orderPanel_->mapTo(scroll_->widget(), QPoint()).y());
}

}  // namespace tovera
