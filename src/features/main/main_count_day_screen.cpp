/*
 * Shows the Count and business day page and redraws it whenever the controller reports a change.
 * Presses go through actions that note where their notices belong and then run a controller step;
 * the change that follows leads to refresh, which settles the notice place, renews the editor and
 * fills the notices, tiles and content. Facts are read from the controller afresh each time. The
 * editor and starting stock panels are moved between frames instead of being rebuilt, so they must
 * be taken out before a frame is replaced.
 */
#include "features/main/main_count_day_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/main/count_day_parts.h"
#include "features/main/count_editor_panel.h"
#include "features/main/starting_stock_panel.h"
#include "features/main/main_auth_controller.h"
#include "features/main/main_page_parts.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/tovera_look.h"
#include "ui/held_slot.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"
#include "ui/uploads_paused_notice.h"
#include "ui/kept_place.h"

namespace tovera {
namespace {

constexpr int kWideFrom = 900;
constexpr int kPanelGap = 24;

// A press whose outcome the controller keeps: the button only waits for it.
BusyButton::Action run(MainAuthController& controller, std::function<QCoro::Task<void>(MainAuthController&)> step) {
    QPointer<MainAuthController> guarded(&controller);
    return [guarded, step]() -> QCoro::Task<void> {
        if (guarded) co_await step(*guarded);
    };
}

// Deleted after the current event: a press inside may still be running.
void dropLater(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->deleteLater();
}

// The snapshot is pointed to, not copied, so the facts are for use within the current call and are
// not kept until a later change of the controller.
CountDayFacts factsOf(const MainAuthController& controller) {
    return {.snapshot = controller.snapshot() ? &*controller.snapshot() : nullptr,
            .busy = controller.busy(),
            .runtimeHeld = controller.runtime() != nullptr};
}

}  // namespace

MainCountDayScreen::MainCountDayScreen(MainAuthController& controller, ProductLinkMaker links, QWidget* parent)
    : QWidget(parent), controller_(controller), links_(std::move(links)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&controller_, &MainAuthController::changed, this, [this] { refresh(); });
    onLookChanged(this, [this] {
        buildFrame();
        refresh();
    });
    refresh();
}

CountEditorPanel* MainCountDayScreen::editor() {
    const CountDayFacts facts = factsOf(controller_);
    const StockCountReadback* count = facts.count();
    if (!count) {
        dropLater(editor_);
        editorKey_.clear();
        return nullptr;
    }
    // Id and row version joined by a slash. A recorded line may move "c1/3" to "c1/4", which asks
    // for a new editor.
    const QString key = QString::fromStdString(count->id() + "/" + count->rowVersion().toWire());
    if (!editor_ || key != editorKey_) {
        // A line recorded moves the row version: the new editor stays on the line the pharmacist was at.
        const bool sameCount = editor_ && editorKey_.startsWith(QString::fromStdString(count->id()) + u'/');
        const std::string line = sameCount ? editor_->chosenLine() : std::string();
        // Its list stays scrolled where it was, and the button just pressed in it stays under the pointer.
        const int scrolled = sameCount ? editor_->linesScrolled() : 0;
        QWidget* pressed = KeptPlace::lastPressed();
        const KeptPlace kept(sameCount && editor_->isAncestorOf(pressed) ? pressed : nullptr, this);
        // Like the line and the scroll position, read from the old editor before editor_ points to
        // the new one.
        const CountEditorPanel::StepRow row = sameCount ? editor_->stepRow() : CountEditorPanel::StepRow::line;
        dropLater(editor_);
        editor_ = new CountEditorPanel(controller_, line, row);
        // Steps started inside the editor do not pass through at(), so the signal marks their
        // place.
        connect(editor_, &CountEditorPanel::stepStarted, this, [this] { asked_ = NoticePlace::editor; });
        editorKey_ = key;
        if (sameCount) editor_->scrollLinesTo(scrolled);
        kept.restoreLaidOut(this);
    }
    editor_->setObjectName(QStringLiteral("count-editor-") + key);
    return editor_;
}

StartingStockPanel* MainCountDayScreen::startingStock(bool entering) {
    if (!entering) {
        dropLater(startingStock_);
        // Cleared at once, because deletion comes later and the pointer would stay set until then,
        // putting a panel about to go back into the layout.
        startingStock_ = nullptr;
        return nullptr;
    }
    if (!startingStock_) startingStock_ = new StartingStockPanel(controller_, pickCsvFile, links_);
    return startingStock_;
}

// Makes the screen itself their parent. Otherwise they would be deleted with the old frame, as
// children of its content.
void MainCountDayScreen::keepPanels() {
    // The editor and the starting stock outlive each frame: they keep what was typed for this row version.
    for (QWidget* kept : {static_cast<QWidget*>(editor_.data()), static_cast<QWidget*>(startingStock_.data())}) {
        if (!kept) continue;
        kept->hide();
        kept->setParent(this);
    }
}

BusyButton::Action MainCountDayScreen::at(NoticePlace place, BusyButton::Action step) {
    // An empty action stays empty instead of becoming a callable that would invoke nothing.
    if (!step) return {};
    QPointer<MainCountDayScreen> self(this);
    return [self, place, step]() -> QCoro::Task<void> {
        // Set before the step runs, since refresh reads it as soon as the controller turns busy.
        // The captures are all read before the wait, as the start and day panels holding these
        // buttons are rebuilt by each refresh.
        if (self) self->asked_ = place;
        QCoro::Task<void> running = step();
        co_await std::move(running);
    };
}

QWidget* MainCountDayScreen::failureNoticesAt(NoticePlace place) const {
    // Notices meant for the editor fall back to the page's top when there is no editor to hold
    // them. As only one place matches, the notices are built once for each refresh.
    const NoticePlace shownAt = noticePlace_ == NoticePlace::editor && !editor_ ? NoticePlace::page : noticePlace_;
    if (place != shownAt) return nullptr;
    const std::vector<QWidget*> notices = mainFailureNotices(controller_);
    if (notices.empty()) return nullptr;
    auto* shown = new QWidget;
    auto* column = new QVBoxLayout(shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (QWidget* notice : notices) column->addWidget(notice);
    return shown;
}

void MainCountDayScreen::refresh() {
    // A step starting takes the place its press asked for; one started elsewhere has its notices at the top.
    if (controller_.busy() && !busy_) {
        noticePlace_ = asked_.value_or(NoticePlace::page);
        asked_.reset();
    }
    busy_ = controller_.busy();
    const CountDayFacts facts = factsOf(controller_);
    // Comes before the notices and content, because both depend on whether an editor exists.
    editor();
    if (!body_) buildFrame();
    // Notices fill and empty their kept place: the page, and where it is scrolled to, stay.
    auto* shown = new QWidget;
    auto* column = new QVBoxLayout(shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (controller_.uploadsPaused()) column->addWidget(uploadsPausedNotice());
    if (QWidget* failures = failureNoticesAt(NoticePlace::page)) column->addWidget(failures);
    notices_->hold(shown);
    notices_->setVisible(column->count() > 0);
    fillCountDayTiles(tiles_, facts);
    fillContent();
}

void MainCountDayScreen::buildFrame() {
    keepPanels();
    PageBodySetup setup;
    setup.title = ToveraLanguage::tr(QStringLiteral("Count and day"), QStringLiteral("الجرد ويوم العمل"));
    setup.subtitle = ToveraLanguage::tr(
        QStringLiteral("Start an exclusive Count only when the branch is ready. A Count blocks all other branch "
                       "business until it is applied."),
        QStringLiteral("ابدأ جردًا حصريًا فقط عندما يكون الفرع جاهزًا. الجرد يوقف كل أعمال الفرع الأخرى حتى يُطبق."));
    setup.titleKey = QStringLiteral("count-day-title");
    setup.scrollKey = QStringLiteral("count-day-scroll");
    notices_ = new HeldSlot;
    // Hidden until the first notices are known, so a new frame shows no empty gap.
    notices_->hide();
    setup.notices.push_back(notices_);
    tiles_ = countDayTiles(factsOf(controller_));
    setup.kpis.assign(tiles_.begin(), tiles_.end());
    setup.wideWidth = kWideFrom;
    setup.fillWithNotices = true;
    // Until the new body asks for its content, fillContent returns early instead of filling the
    // frame being replaced.
    content_ = nullptr;
    // The body keeps this callback and may ask for content again for another size, so it does not
    // rely on the screen still being there.
    QPointer<MainCountDayScreen> self(this);
    setup.content = [self](PageContentSize size) -> QWidget* {
        if (!self) return new QWidget;
        return self->content(size);
    };
    replaceHeld(layout_, body_, new PageBody(std::move(setup)));
}

// Builds the content for one size. The slot and layout are new, and filling them moves the kept
// panels over from the previous content, since adding a widget to a layout gives it that layout's
// parent.
QWidget* MainCountDayScreen::content(PageContentSize size) {
    size_ = size;
    columns_ = new HeldSlot;
    auto* made = new QWidget;
    contentLayout_ = new QVBoxLayout(made);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(kPanelGap);
    content_ = made;
    fillContent();
    return made;
}

void MainCountDayScreen::fillContent() {
    if (!content_) return;
    const CountDayFacts facts = factsOf(controller_);
    MainAuthController& controller = controller_;
    const auto begin = [this, &controller](std::string type) {
        return at(NoticePlace::start, run(controller, [type](MainAuthController& c) { return c.beginCount(type); }));
    };
    QWidget* start = countStartPanel(facts, begin, failureNoticesAt(NoticePlace::start));
    QWidget* day = businessDayPanel(
        facts,
        at(NoticePlace::day, run(controller, [](MainAuthController& c) -> QCoro::Task<void> {
               co_await c.synchronize(FullSyncReason::newDay);
           })),
        at(NoticePlace::day, run(controller, [](MainAuthController& c) { return c.refreshHeldCountProof(); })),
        failureNoticesAt(NoticePlace::day));
    // Without a count the two panels fill a wide page; with one they keep their
    // own height so that the editor below stays in reach.
    const bool fills = size_.wide && !facts.count();
    columns_->hold(panelColumns({{760, start}, {448, day}}, size_.wide, fills ? size_.fillHeight : 0));

    const StockCountReadback* count = facts.count();
    // Starting stock is entered only while the first Count is a draft; any other type or status
    // removes its panel. During that entry the starting stock and the editor stand above the start
    // and day panels, otherwise those come first.
    const bool enteringStartingStock = count && count->type() == "INITIAL" && count->status() == "DRAFT";
    std::vector<QWidget*> order;
    if (StartingStockPanel* panel = startingStock(enteringStartingStock)) {
        panel->setPlace(controller_.runtime() != nullptr, size_.width);
        order.push_back(panel);
    }
    if (enteringStartingStock && editor_) {
        order.push_back(editor_);
        order.push_back(columns_);
    } else {
        order.push_back(columns_);
        if (editor_) order.push_back(editor_);
    }
    // Laid out again only when the panels or their order moved.
    std::vector<QWidget*> placed;
    for (int n = 0; n < contentLayout_->count(); ++n) {
        // The stretch at the end has no widget and is skipped; counted, it would make the two
        // lists differ every time and force a new layout.
        if (QWidget* widget = contentLayout_->itemAt(n)->widget()) placed.push_back(widget);
    }
    if (placed != order) {
        while (QLayoutItem* item = contentLayout_->takeAt(0)) delete item;
        // Emptying the layout deleted only its items, not the widgets, so the same panels can be
        // added again in the new order.
        for (QWidget* widget : order) contentLayout_->addWidget(widget);
        contentLayout_->addStretch(1);
    }
    // keepPanels hides the kept panels when a frame is rebuilt, so they are shown again even if
    // their order did not change.
    for (QWidget* widget : order) widget->show();
    // Called on each fill, with null when the notices stand elsewhere.
    if (editor_) editor_->holdNotices(failureNoticesAt(NoticePlace::editor));
}

}  // namespace tovera
