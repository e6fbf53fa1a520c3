#include "features/main/main_count_day_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/main/count_day_parts.h"
#include "features/main/count_editor_panel.h"
#include "features/main/starting_stock_panel.h"
#include "features/main/main_auth_controller.h"
#include "features/main/main_page_parts.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"
#include "ui/uploads_paused_notice.h"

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
    onLookChanged(this, [this] { refresh(); });
    refresh();
}

CountEditorPanel* MainCountDayScreen::editor() {
    const CountDayFacts facts = factsOf(controller_);
    const StockCountReadback* count = facts.count();
    if (!count) {
        if (editor_) editor_->deleteLater();
        editorKey_.clear();
        return nullptr;
    }
    const QString key = QString::fromStdString(count->id() + "/" + count->rowVersion().toWire());
    if (!editor_ || key != editorKey_) {
        if (editor_) editor_->deleteLater();
        editor_ = new CountEditorPanel(controller_);
        editorKey_ = key;
    }
    editor_->setObjectName(QStringLiteral("count-editor-") + key);
    return editor_;
}

StartingStockPanel* MainCountDayScreen::startingStock(bool entering) {
    if (!entering) {
        if (startingStock_) startingStock_->deleteLater();
        startingStock_ = nullptr;
        return nullptr;
    }
    if (!startingStock_) startingStock_ = new StartingStockPanel(controller_, pickCsvFile, links_);
    return startingStock_;
}

void MainCountDayScreen::refresh() {
    // The editor outlives each rebuild: it keeps what was typed for this row version.
    for (QWidget* kept : {static_cast<QWidget*>(editor_.data()), static_cast<QWidget*>(startingStock_.data())}) {
        if (!kept) continue;
        kept->hide();
        kept->setParent(this);
    }
    const CountDayFacts facts = factsOf(controller_);
    editor();
    PageBodySetup setup;
    setup.title = ToveraLanguage::tr(QStringLiteral("Count and day"), QStringLiteral("الجرد ويوم العمل"));
    setup.subtitle = ToveraLanguage::tr(
        QStringLiteral("Start an exclusive Count only when the branch is ready. A Count blocks all other branch "
                       "business until it is applied."),
        QStringLiteral("ابدأ جردًا حصريًا فقط عندما يكون الفرع جاهزًا. الجرد يوقف كل أعمال الفرع الأخرى حتى يُطبق."));
    setup.titleKey = QStringLiteral("count-day-title");
    setup.scrollKey = QStringLiteral("count-day-scroll");
    if (controller_.uploadsPaused()) setup.notices.push_back(uploadsPausedNotice());
    for (QWidget* notice : mainFailureNotices(controller_)) setup.notices.push_back(notice);
    setup.kpis = countDayTiles(facts);
    setup.wideWidth = kWideFrom;
    setup.fillWithNotices = true;
    QPointer<MainCountDayScreen> self(this);
    setup.content = [self](PageContentSize size) -> QWidget* {
        if (!self) return new QWidget;
        return self->content(size);
    };
    replaceHeld(layout_, body_, new PageBody(std::move(setup)));
}

QWidget* MainCountDayScreen::content(PageContentSize size) {
    const bool wide = size.wide;
    const int fillHeight = size.fillHeight;
    const CountDayFacts facts = factsOf(controller_);
    MainAuthController& controller = controller_;
    const auto begin = [&controller](std::string type) {
        return run(controller, [type](MainAuthController& c) { return c.beginCount(type); });
    };
    QWidget* start = countStartPanel(facts, begin);
    QWidget* day = businessDayPanel(
        facts,
        run(controller, [](MainAuthController& c) -> QCoro::Task<void> { co_await c.synchronize(FullSyncReason::newDay); }),
        run(controller, [](MainAuthController& c) { return c.refreshHeldCountProof(); }));
    const StockCountReadback* count = facts.count();
    // Without a count the two panels fill a wide page; with one they keep their
    // own height so that the editor below stays in reach.
    QWidget* columns = panelColumns({{760, start}, {448, day}}, wide, wide && !count ? fillHeight : 0);

    auto* made = new QWidget;
    auto* layout = new QVBoxLayout(made);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kPanelGap);
    const bool enteringStartingStock = count && count->type() == "INITIAL" && count->status() == "DRAFT";
    if (StartingStockPanel* panel = startingStock(enteringStartingStock)) {
        panel->setPlace(controller_.runtime() != nullptr, size.width);
        layout->addWidget(panel);
        panel->show();
    }
    if (enteringStartingStock && editor_) {
        layout->addWidget(editor_);
        layout->addWidget(columns);
    } else {
        layout->addWidget(columns);
        if (editor_) layout->addWidget(editor_);
    }
    if (editor_) editor_->show();
    layout->addStretch(1);
    return made;
}

}  // namespace tovera
