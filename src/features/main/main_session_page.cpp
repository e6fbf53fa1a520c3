/*
 * Shows the state of a signed-in Main and the actions on it, rebuilt whole from the controller's
 * snapshot on each refresh(). The page does not listen to the controller: its owner calls
 * refresh(), and the page itself does so after a look change and at the end of an action. build()
 * hands notices and tiles to a PageBody, which asks for the two panels through a callback. What
 * must outlast a rebuild lives outside the body: the sign-in form, the key of the running action
 * and whether the form was already open.
 */
#include "features/main/main_session_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/main/main_failure_words.h"
#include "features/main/main_page_parts.h"
#include "features/main/main_session_words.h"
#include "features/main/main_sign_in_form.h"
#include "features/main/main_status_words.h"
#include "features/printing/receipt_printer.h"
#include "main_runtime/runtime/main_runtime.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/utc_text.h"
#include "ui/clock_notice.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/page_place.h"
#include "ui/tovera_language.h"
#include "ui/uploads_paused_notice.h"

namespace tovera {
namespace {

constexpr int kWideFrom = 900;
// Compared with the notice's own width, not the window's: at 640 the button sits in the banner, at
// 639 below it.
constexpr int kBannerActionFrom = 640;
constexpr int kFormWidth = 560;

TextView* valueText(const QString& text, const QString& key = {}) {
    auto* value = new TextView(text, TvTextStyle{14, QFont::DemiBold, &ToveraColors::text});
    if (!key.isEmpty()) value->setObjectName(key);
    return value;
}

StatusChip* chip(const TonedWords& words, const QString& key = {}) {
    // Words without a tone of their own are shown as neutral.
    auto* made = new StatusChip(words.text, words.tone.value_or(TvTone::neutral));
    if (!key.isEmpty()) made->setObjectName(key);
    return made;
}

QWidget* box(QBoxLayout::Direction direction, const std::vector<QWidget*>& items, int gap) {
    // The layout belongs to this widget, so each item added becomes its child and is destroyed
    // with it.
    auto* made = new QWidget;
    auto* layout = new QBoxLayout(direction, made);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    for (QWidget* item : items) layout->addWidget(item);
    return made;
}

// The items from the start edge, the rest of the row left empty.
QWidget* wrapRow(const std::vector<QWidget*>& items, int gap) {
    // A single line: items are not moved to a second one when the width runs out. The cast holds
    // because box() gives its widget a QBoxLayout. Whatever a caller adds later comes after the
    // stretch and so sits at the far end of the row.
    QWidget* row = box(QBoxLayout::LeftToRight, items, gap);
    static_cast<QBoxLayout*>(row->layout())->addStretch(1);
    return row;
}

QWidget* column(const std::vector<QWidget*>& items, int gap) { return box(QBoxLayout::TopToBottom, items, gap); }

// One action of the actions panel: its button and the line under it.
QWidget* action(BusyButton* button, const QString& explanation) {
    QWidget* made = column({button, noteText(explanation)}, 6);
    // Gives actions with a short explanation the same least height as those with a longer one, so
    // the list keeps an even step.
    made->setMinimumHeight(96);
    return made;
}

// A button style whose long label wraps onto a second and third line on a narrow page.
TvButtonStyle wrapping(TvButtonKind kind) {
    TvButtonStyle style = tvButton(kind);
    style.maxLines = 3;
    return style;
}

// A press whose outcome the controller keeps: the button only waits for it.
BusyButton::Action run(MainAuthController& controller, std::function<QCoro::Task<void>(MainAuthController&)> step) {
    // The button may be pressed after the controller has gone; the pointer is null then and the
    // action ends without doing anything.
    QPointer<MainAuthController> guarded(&controller);
    return [guarded, step]() -> QCoro::Task<void> {
        if (guarded) co_await step(*guarded);
    };
}

BusyButton::Action fullSync(MainAuthController& controller, FullSyncReason reason) {
    // The wrapper makes the call fit the void step run() takes; a value synchronize() may give is
    // not used. The page learns the result from the controller's state at the next refresh.
    return run(controller, [reason](MainAuthController& c) -> QCoro::Task<void> { co_await c.synchronize(reason); });
}

BusyButton::Action refreshStatus(MainAuthController& controller) {
    return run(controller, [](MainAuthController& c) { return c.refresh(); });
}

// Its failure is left to the row, which keeps the Main's copy and its time.
BusyButton::Action downloadMedical(MainAuthController& controller) {
    return run(controller, [](MainAuthController& c) -> QCoro::Task<void> {
        // Both the call and the wait are inside the try, so a failure of either is logged and the
        // action still ends normally. That lets actionButton() go on to clear the running key and
        // refresh the page.
        try {
            QCoro::Task<void> downloading = c.downloadMedical();
            co_await std::move(downloading);
        } catch (...) {
            logFailure("main_session_page", std::current_exception());
        }
    });
}

// The notice of why selling is blocked: its refresh button at its end from
// 640 px wide, under it when narrower.
class BlockedNotice final : public QWidget {
public:
    // Takes two separate buttons because a widget can have only one parent: one is handed to the
    // banner, the other stands in this layout. Both are kept and only their visibility changes
    // with the width, so a resize needs no rebuild.
    BlockedNotice(const QString& reasons, QWidget* atEnd, QWidget* under) : atEnd_(atEnd), under_(under) {
        auto* banner = new NoticeBanner(
            TvTone::error,
            ToveraLanguage::tr(QStringLiteral("Sales unavailable until branch readiness is verified"),
                               QStringLiteral("البيع غير متاح حتى التحقق من جاهزية الفرع")),
            reasons, atEnd_);
        banner->setObjectName(QStringLiteral("main-blocked-notice"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(banner);
        layout->addWidget(under_);
        // Comes after both buttons have been handed over: making a widget visible while it has no
        // parent would open it as a window of its own. The width is the one from before the page
        // lays the notice out; resizeEvent() repeats the choice with the real one.
        place(width());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place(event->size().width());
    }

private:
    void place(int width) {
        // The two visibilities are opposites of one test, so exactly one button is offered at a
        // time: a width of 700 gives the one in the banner, 500 the one beneath.
        const bool atEnd = width >= kBannerActionFrom;
        atEnd_->setVisible(atEnd);
        under_->setVisible(!atEnd);
    }

    QWidget* atEnd_;
    QWidget* under_;
};

// "main-clock-off" while the clock holds business up: the clock's gap, and that nothing can be recorded until it is right.
NoticeBanner* clockHoldsBusinessNotice(const MainRuntimeSnapshot& snapshot) {
    // clockHoldsBusiness is read without a test here, so callers must have checked that it is set,
    // as notices() does.
    const std::chrono::microseconds gap = clockGapToName(*snapshot.clockHoldsBusiness, &snapshot);
    auto* notice = new NoticeBanner(TvTone::error, ToveraLanguage::tr(clockOffHeadline(gap)),
                                    ToveraLanguage::tr(clockHoldsBusinessWords()));
    notice->setObjectName(QStringLiteral("main-clock-off"));
    return notice;
}

}  // namespace

MainSessionPage::MainSessionPage(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    onLookChanged(this, [this] { refresh(); });
    // Builds the first body at once, so the callbacks in the inputs must be usable before the
    // constructor is entered.
    refresh();
}

void MainSessionPage::refresh() {
    // Taken before the form leaves the page: the field being typed and the control just pressed stay where they are.
    const PagePlace place(body_);
    // The form outlives every rebuild: it keeps what was typed.
    inputs_.form.hide();
    // Taking the form back as a child of the page removes it from the old body. Left there, it
    // would be destroyed with that body, while MainScreen still holds a pointer to it and uses it
    // on its next page.
    inputs_.form.setParent(this);
    // The form opens under the button that asked for it: brought into view when it opens out of sight.
    const bool formOpens = inputs_.formRequested() && !formShown_;
    // Remembers the state for the next refresh, so the scroll below happens only when the form
    // goes from closed to open. On the first refresh after the request the flags are true and
    // false, which gives formOpens; on the next both are true, and the pharmacist's own scrolling
    // is left alone.
    formShown_ = inputs_.formRequested();
    QWidget* built = build();
    replaceHeld(layout_, body_, built);
    place.restore(built);
    if (!formOpens) return;
    // The name is the scrollKey set in build(). The two must stay the same, or the scroll area is
    // not found and the form opens without being brought into view.
    auto* scroll = built->findChild<QScrollArea*>(QStringLiteral("main-not-ready"));
    if (scroll == nullptr) return;
    // Put off until control is back in the event loop, so the new body can be laid out first;
    // positions read now would come from before that. The scroll area is also the timer's context:
    // if it is destroyed before then, the call is dropped.
    QTimer::singleShot(0, scroll, [scroll = QPointer<QScrollArea>(scroll), form = QPointer<QWidget>(&inputs_.form)] {
        // Another refresh may have moved the form to a newer body in the meantime, and a widget
        // that is not inside this scroll area cannot be brought into view by it.
        if (!scroll || !form || !scroll->isAncestorOf(form)) return;
        QWidget* first = form->findChild<QWidget*>(QStringLiteral("main-login-account"));
        // Aims at the account field rather than the whole form, which may be taller than the view.
        // Without that field the form itself is used. The margins are 0 px sideways and 16 px
        // above and below.
        scroll->ensureWidgetVisible(first != nullptr ? first : form.data(), 0, 16);
    });
}

QWidget* MainSessionPage::build() {
    const MainAuthController& controller = inputs_.controller;
    // A pointer into the value the controller holds, or nullptr before there is one. It serves
    // this pass only and must not be kept in a callback; the panels fetch it again when they are
    // made.
    const MainRuntimeSnapshot* snapshot = controller.snapshot() ? &*controller.snapshot() : nullptr;
    const bool released = snapshot && snapshot->released;
    PageBodySetup setup;
    setup.title = released ? ToveraLanguage::tr(QStringLiteral("Main session released"),
                                               QStringLiteral("تم إنهاء جلسة المحطة الرئيسية"))
                          : ToveraLanguage::tr(QStringLiteral("Main synchronization and recovery"),
                                               QStringLiteral("مزامنة المحطة الرئيسية والاسترداد"));
    setup.subtitle = ToveraLanguage::tr(
        QStringLiteral("Selling needs this Main signed in, the business day open and nothing holding the branch. "
                       "Look here when something is blocked."),
        QStringLiteral("يحتاج البيع أن تكون هذه المحطة الرئيسية مسجلة الدخول ويوم العمل مفتوحًا ولا شيء يوقف "
                       "الفرع. راجع هذه الشاشة عندما يتوقف شيء."));
    setup.titleKey = QStringLiteral("main-screen-title");
    setup.scrollKey = QStringLiteral("main-not-ready");
    setup.notices = notices();
    setup.kpis = tiles();
    setup.wideWidth = kWideFrom;
    setup.fillWithNotices = true;
    QPointer<MainSessionPage> self(this);
    // PageBody decides when to call this and with what size, so the panels are made from the state
    // at that moment and not from the locals of build(). It has to return a widget even when the
    // page is gone, hence the empty one.
    setup.content = [self](PageContentSize size) -> QWidget* {
        if (!self) return new QWidget;
        return panelColumns({{760, self->sessionPanel()}, {448, self->actionsPanel()}}, size.wide, size.fillHeight);
    };
    return new PageBody(std::move(setup));
}

// Wraps an action so that it survives rebuilds of the page. The running action is remembered by
// its key and not by its button, because the button that was pressed may be replaced before the
// action ends. Keys therefore have to differ between actions.
BusyButton* MainSessionPage::actionButton(const QString& key, const QString& label, TvButtonKind kind, bool enabled,
                                          BusyButton::Action run) {
    QPointer<MainSessionPage> self(this);
    auto marked = [self, key, run]() -> QCoro::Task<void> {
        // Set before the action starts: its first step may change the controller and rebuild the
        // page at once, and the new button looks here to know whether it is busy.
        if (self) self->running_ = key;
        co_await run();
        // The page may have been destroyed during the wait, so its members are touched only after
        // this test.
        if (!self) co_return;
        // Cleared before the refresh; in the other order the rebuilt button would compare equal to
        // the key again and keep its spinner.
        self->running_.clear();
        self->refresh();
    };
    // A button that is not enabled is still shown, but with an empty action, so a press has
    // nothing to run.
    auto* button = new BusyButton(label, kind, enabled ? BusyButton::Action(marked) : BusyButton::Action{});
    button->setButtonKey(key);
    // The page is rebuilt while an action runs: its new button keeps the spinner.
    button->setBusy(running_ == key);
    return button;
}

// Collects the notices in the order they are pushed: uploads paused, the clock, what blocks
// selling, then the failures of the controller or else the stopped feed. Several can stand
// together, and with nothing to tell the list is empty.
std::vector<QWidget*> MainSessionPage::notices() {
    MainAuthController& controller = inputs_.controller;
    const MainRuntimeSnapshot* snapshot = controller.snapshot() ? &*controller.snapshot() : nullptr;
    std::vector<QWidget*> shown;
    if (controller.uploadsPaused()) shown.push_back(uploadsPausedNotice());
    // At most one clock notice is shown. A clock that holds business up is told first, as its
    // notice also says that nothing can be recorded; the plain one is for a clock that is off
    // without that effect.
    if (snapshot && snapshot->clockHoldsBusiness) {
        shown.push_back(clockHoldsBusinessNotice(*snapshot));
    } else if (snapshot && snapshot->clockOff()) {
        // Relies on clockOff() being true only when serverOffset is set.
        shown.push_back(clockOffNotice(*snapshot->serverOffset));
    }

    MainRuntime* runtime = controller.runtime();
    const std::vector<QString> reasons = salesBlockers();
    if (!reasons.empty()) {
        // Called twice below, for the button in the banner and the one beneath it. Both get the
        // same key, so both show the spinner while the refresh runs and a change of width does not
        // lose it.
        const auto refreshButton = [this, &controller, runtime] {
            return actionButton(QStringLiteral("main-blocked-refresh"),
                                ToveraLanguage::tr(QStringLiteral("Resume / refresh status"),
                                                   QStringLiteral("استئناف / تحديث الحالة")),
                                TvButtonKind::secondary, !controller.busy() && runtime, refreshStatus(controller));
        };
        QStringList joined;
        for (const QString& reason : reasons) joined << reason;
        // Reasons are joined into one line, so two of them read as the first, a middle dot, then
        // the second.
        shown.push_back(new BlockedNotice(joined.join(QStringLiteral(" · ")), refreshButton(), refreshButton()));
    }
    // Fetched into a list first because the test below needs to know whether there were any.
    const std::vector<QWidget*> failures = mainFailureNotices(controller);
    shown.insert(shown.end(), failures.begin(), failures.end());
    // Without a failure of a step of its own, the page still says where the feed stopped.
    if (failures.empty() && snapshot && snapshot->feedRefusal) {
        auto* stopped = new NoticeBanner(TvTone::error, ToveraLanguage::tr(feedRefusalWords(*snapshot->feedRefusal)));
        stopped->setObjectName(QStringLiteral("main-feed-stopped"));
        shown.push_back(stopped);
    }
    return shown;
}

// The one source for what blocks selling: the notice at the top and the red line in the session
// panel both ask here, so they cannot disagree within one state.
std::vector<QString> MainSessionPage::salesBlockers() const {
    const MainAuthController& controller = inputs_.controller;
    const MainRuntimeSnapshot* snapshot = controller.snapshot() ? &*controller.snapshot() : nullptr;
    BlocksSales blocksSales;
    if (MainRuntime* runtime = controller.runtime()) {
        // The runtime decides which required work blocks sales. Without a runtime the function
        // stays empty, and blockedReasons() is given it that way, so it has to be tested there
        // before it is called. The raw pointer is meant for this one call.
        blocksSales = [runtime](const RemoteRequiredWork& work) { return runtime->execution().blocksSales(work); };
    }
    return blockedReasons(snapshot, blocksSales);
}

// Makes four tiles in each state, so the row keeps its shape. A null snapshot is passed on to the
// word functions, which choose what to say for it.
std::vector<QWidget*> MainSessionPage::tiles() {
    const MainAuthController& controller = inputs_.controller;
    const MainRuntimeSnapshot* snapshot = controller.snapshot() ? &*controller.snapshot() : nullptr;
    auto tile = [](const TonedWords& words, const QString& label, const QString& key = {}) {
        auto* made = new KpiTile(words.text, label, words.tone);
        if (!key.isEmpty()) made->setObjectName(key);
        return made;
    };
    std::vector<QWidget*> made{
        tile(sessionTile(snapshot), ToveraLanguage::tr(QStringLiteral("Session"), QStringLiteral("الجلسة"))),
        tile(businessDayTile(snapshot),
             ToveraLanguage::tr(QStringLiteral("Recorded business day"), QStringLiteral("يوم العمل المسجل"))),
        tile(waitingTile(snapshot), ToveraLanguage::tr(QStringLiteral("Waiting to sync"), QStringLiteral("بانتظار المزامنة"))),
    };
    // The last place is shared: while a Full Sync has a stage to name, that stage stands there in
    // the warning tone; otherwise the last routine sync does. The key main-last-sync is thus
    // absent during a Full Sync.
    if (const std::optional<QString> stage = fullSyncStage(snapshot)) {
        made.push_back(tile({*stage, TvTone::warn},
                            ToveraLanguage::tr(QStringLiteral("Full Sync in progress"), QStringLiteral("مزامنة كاملة جارية"))));
    } else {
        made.push_back(tile(lastRoutineSyncTile(snapshot),
                            ToveraLanguage::tr(QStringLiteral("Last routine sync"), QStringLiteral("آخر مزامنة دورية")),
                            QStringLiteral("main-last-sync")));
    }
    return made;
}

// Builds the panel from top to bottom: the rows of state, the unresolved work, then the buttons
// and, when asked for, the sign-in form. It must also work without a snapshot, in which case the
// rows are fewer and not filled with guesses.
QWidget* MainSessionPage::sessionPanel() {
    MainAuthController& controller = inputs_.controller;
    const MainRuntimeSnapshot* snapshot = controller.snapshot() ? &*controller.snapshot() : nullptr;
    const bool released = snapshot && snapshot->released;
    std::vector<QWidget*> children;
    if (snapshot && snapshot->unsupportedRejection) {
        auto* tooOld = new NoticeBanner(
            TvTone::warn,
            ToveraLanguage::tr(QStringLiteral("The server is older than this app. The work is kept on Main and sends "
                                              "by itself once the server is updated; nothing was lost."),
                               QStringLiteral("الخادم أقدم من هذا التطبيق. العمل محفوظ على المحطة الرئيسية ويُرسل "
                                              "تلقائيًا بعد تحديث الخادم؛ لم يُفقد شيء.")));
        tooOld->setObjectName(QStringLiteral("main-server-too-old"));
        children.push_back(tooOld);
    }

    std::vector<KeyValueRows::Row> rows;
    // Without a snapshot this is false, so the row reads as not complete until the state has been
    // read.
    const bool ready = snapshot && snapshot->bootstrapReady;
    rows.push_back({ToveraLanguage::tr(QStringLiteral("Setup on this computer"), QStringLiteral("الإعداد على هذا الجهاز")),
                    chip(ready ? TonedWords{ToveraLanguage::tr(QStringLiteral("Complete"), QStringLiteral("مكتمل")), TvTone::ok}
                               : TonedWords{ToveraLanguage::tr(QStringLiteral("Not complete"), QStringLiteral("غير مكتمل")),
                                            TvTone::warn})});
    rows.push_back({ToveraLanguage::tr(QStringLiteral("Sync"), QStringLiteral("المزامنة")),
                    chip(syncChip(snapshot), QStringLiteral("main-sync-state"))});
    rows.push_back({ToveraLanguage::tr(QStringLiteral("Last sync"), QStringLiteral("آخر مزامنة")),
                    valueText(snapshot && snapshot->lastCleanSync
                                  ? pharmacyTime(*snapshot, *snapshot->lastCleanSync)
                                  : ToveraLanguage::tr(QStringLiteral("Not yet since the app started"),
                                                       QStringLiteral("لم تتم بعد منذ تشغيل التطبيق")))});
    // Taken from the controller and not from the snapshot, so this row is filled in even before
    // there is a snapshot.
    rows.push_back({ToveraLanguage::tr(QStringLiteral("Medical data"), QStringLiteral("البيانات الدوائية")),
                    valueText(medicalDataLine(controller.medicalStatus(), controller.pharmacyClock(),
                                              ToveraLanguage::isArabic()),
                              QStringLiteral("main-medical-data"))});
    // These rows exist only once there is a snapshot. Before that, a row such as "Not opened"
    // would claim something that has not been read.
    if (snapshot) {
        const std::optional<RecordedBusinessDay>& day = snapshot->businessDay;
        rows.push_back({ToveraLanguage::tr(QStringLiteral("Business day"), QStringLiteral("يوم العمل")),
                        day ? valueText(formatBusinessDate(QString::fromStdString(day->control.businessDate()),
                                                           ToveraLanguage::isArabic()) +
                                            ToveraLanguage::tr(QStringLiteral(" · open"), QStringLiteral(" · مفتوح")),
                                        QStringLiteral("main-business-date"))
                            : valueText(ToveraLanguage::tr(QStringLiteral("Not opened"), QStringLiteral("لم يُفتح")))});
        // The opening time needs both an open day and a recorded time; with either missing the row
        // is left out.
        if (day && snapshot->dayOpenedAt) {
            rows.push_back({ToveraLanguage::tr(QStringLiteral("Opened at"), QStringLiteral("وقت الفتح")),
                            valueText(QString::fromStdString(*snapshot->dayOpenedAt), QStringLiteral("main-day-opening"))});
        }
        const std::optional<QString> stage = fullSyncStage(snapshot);
        // The two branches give different widget types, and the conditional needs one common type,
        // so the first is cast to QWidget*.
        rows.push_back({ToveraLanguage::tr(QStringLiteral("Full Sync"), QStringLiteral("المزامنة الكاملة")),
                        stage ? static_cast<QWidget*>(chip({*stage, TvTone::warn}))
                              : valueText(ToveraLanguage::tr(QStringLiteral("Not running"), QStringLiteral("غير جارية")))});
        rows.push_back({ToveraLanguage::tr(QStringLiteral("Count"), QStringLiteral("الجرد")),
                        snapshot->count
                            ? chip({countTypeWords(snapshot->count->type()) + QStringLiteral(" · ") +
                                        countStatusWords(snapshot->count->status()),
                                    TvTone::warn},
                                   QStringLiteral("main-current-count"))
                            : chip({ToveraLanguage::tr(QStringLiteral("None"), QStringLiteral("لا يوجد")), TvTone::neutral})});
        // One chip for each closed gate, in the order closedGates() gives them. An empty list
        // means none is closed and becomes the single chip "Open", so the row is not left blank.
        std::vector<QWidget*> gateChips;
        for (const std::string& gate : closedGates(snapshot)) {
            const auto [words, tone] = gateWords(gate);
            gateChips.push_back(chip({words, tone}));
        }
        if (gateChips.empty()) {
            gateChips.push_back(chip({ToveraLanguage::tr(QStringLiteral("Open"), QStringLiteral("مفتوح")), TvTone::ok}));
        }
        rows.push_back({ToveraLanguage::tr(QStringLiteral("Branch business"), QStringLiteral("أعمال الفرع")),
                        wrapRow(gateChips, 8)});
    }
    children.push_back(new KeyValueRows(std::move(rows), 200, 420));

    children.push_back(thinDivider(16));
    children.push_back(subheading(ToveraLanguage::tr(QStringLiteral("Unresolved work"), QStringLiteral("أعمال غير مكتملة"))));
    // The null test must come first, as requiredWork is read through the pointer.
    if (!snapshot || snapshot->requiredWork.empty()) {
        children.push_back(noteText(ToveraLanguage::tr(
            QStringLiteral("Nothing is waiting. Routine sync uploads each committed order after approval."),
            QStringLiteral("لا شيء بانتظار المعالجة. ترفع المزامنة الدورية كل طلب معتمد بعد اعتماده."))));
    } else {
        for (const RemoteRequiredWork& work : snapshot->requiredWork) {
            auto* line = valueText(workOwnerWords(work.operationType()) + QStringLiteral(" · ") +
                                   workStateWords(work.state()));
            QWidget* row = wrapRow({line}, 8);
            // wrapRow() has already ended the row with a stretch, so this chip lands after it: the
            // work reads from the start edge and its state stands at the far end.
            static_cast<QBoxLayout*>(row->layout())
                ->addWidget(chip({ToveraLanguage::tr(QStringLiteral("Waiting for the next sync"),
                                                     QStringLiteral("بانتظار المزامنة التالية")),
                                  TvTone::warn}));
            children.push_back(row);
        }
    }

    // Said only while it is true: without a status read, or while a reason blocks selling.
    if (!snapshot || !salesBlockers().empty()) {
        // A statement, not a button: nothing here can be pressed to sell.
        auto* saleBlocked = new TextView(ToveraLanguage::tr(QStringLiteral("Sales unavailable until branch readiness is verified"),
                                                            QStringLiteral("البيع غير متاح حتى التحقق من جاهزية الفرع")),
                                         TvTextStyle{.size = 15, .weight = QFont::DemiBold, .color = &ToveraColors::red});
        saleBlocked->setObjectName(QStringLiteral("main-sale-blocked"));
        children.push_back(saleBlocked);
    }

    // Made without an action and not through actionButton(): the press only asks for the form and
    // has nothing to wait for, so no running key is needed. A released session changes the label,
    // not what the press does.
    auto* reauthenticate = new BusyButton(
        released ? ToveraLanguage::tr(QStringLiteral("Start a new Main session"), QStringLiteral("بدء جلسة محطة رئيسية جديدة"))
                 : ToveraLanguage::tr(QStringLiteral("Sign in again on this Main"),
                                      QStringLiteral("تسجيل الدخول مجددًا على هذه المحطة الرئيسية")),
        TvButtonKind::secondary);
    reauthenticate->setButtonKey(QStringLiteral("main-reauthenticate"));
    reauthenticate->setButtonStyle(wrapping(TvButtonKind::secondary));
    // While the controller is busy no press is set, so a new sign-in cannot be asked for in the
    // middle of another step. The rebuild after that step brings the press back.
    if (!controller.busy()) {
        // request() sets the flag in MainScreen and refreshes it, which rebuilds this page with
        // the form open while the press is still being handled. The callback is captured as a copy
        // and not through the page.
        reauthenticate->setOnPressed([request = inputs_.requestForm]() -> QCoro::Task<void> {
            request();
            co_return;
        });
    }
    // Pressable while the controller is busy too: leaving the page does not depend on the step
    // under way.
    auto* back = new BusyButton(ToveraLanguage::tr(QStringLiteral("Back to workspaces"), QStringLiteral("العودة لمساحات العمل")),
                                TvButtonKind::ghost, [leave = inputs_.leave]() -> QCoro::Task<void> {
                                    leave();
                                    co_return;
                                });
    back->setButtonKey(QStringLiteral("main-return-to-entry"));
    TvButtonStyle outlined = wrapping(TvButtonKind::ghost);
    outlined.bordered = true;
    back->setButtonStyle(outlined);
    auto* buttons = new QWidget;
    // Places the two buttons in a layout that can break the line, since their labels are long and
    // the panel may be narrow.
    auto* flow = new WrapLayout(buttons, 12);
    flow->addWidget(reauthenticate);
    flow->addWidget(back);
    children.push_back(buttons);
    // Inside the panel as it is: a card in a card would draw its shadow over the fields.
    if (inputs_.formRequested()) {
        // The notices at the top of this page already tell the controller's failure; the form
        // would say it a second time. signInPage() switches it on again for its own use.
        inputs_.form.setShowsFailure(false);
        // Undoes the hide() with which refresh() begins; without it the form would take its place
        // in the panel but stay unseen.
        inputs_.form.show();
        QWidget* held = column({&inputs_.form}, 0);
        // A cap and not a fixed width: in a 700 px panel the form takes no more than 560 px and
        // stands at the start edge, in a 400 px one it can shrink with the panel.
        held->setMaximumWidth(kFormWidth);
        children.push_back(thinDivider(16));
        children.push_back(wrapRow({held}, 0));
    }

    QWidget* spaced = column(children, 12);
    return mainPanel(ToveraLanguage::tr(QStringLiteral("Sync and day"), QStringLiteral("المزامنة ويوم العمل")), {spaced});
}

BusyButton* MainSessionPage::tillsButton() {
    const MainAuthController& controller = inputs_.controller;
    const bool released = controller.snapshot() && controller.snapshot()->released;
    // navigate may be empty, as MainScreen gives it an empty default. It is tested here because
    // calling an empty std::function throws; the button is then shown without a press.
    const bool allowed = !controller.busy() && controller.runtime() != nullptr && !released && inputs_.navigate;
    BusyButton* button = actionButton(QStringLiteral("main-open-tills"),
                                      ToveraLanguage::tr(QStringLiteral("Secondary and Payment terminals"),
                                                         QStringLiteral("المحطات الثانوية ومحطات الدفع")),
                                      TvButtonKind::secondary, allowed,
                                      [navigate = inputs_.navigate]() -> QCoro::Task<void> {
                                          navigate(QStringLiteral("/main/tills"));
                                          co_return;
                                      });
    // The longest label of the list: one size smaller, so it stays on one line beside the others.
    TvButtonStyle style = tvButton(TvButtonKind::secondary);
    style.fontSize = 14;
    button->setButtonStyle(style);
    return button;
}

// Lists the actions with a line under each. An action that cannot run now is shown without a
// press, so the list does not jump as the state changes; only the held Count check and the printer
// are left out when they do not apply.
QWidget* MainSessionPage::actionsPanel() {
    MainAuthController& controller = inputs_.controller;
    const MainRuntimeSnapshot* snapshot = controller.snapshot() ? &*controller.snapshot() : nullptr;
    const bool released = snapshot && snapshot->released;
    const bool held = controller.runtime() != nullptr;
    const bool idle = !controller.busy();
    // The strict condition, shared by Full Sync, first setup and logout: nothing running, a
    // runtime open, a snapshot with its lastSequence, and a session not released. The status
    // refresh asks only for the first two, so it can still be pressed when the snapshot is missing
    // or incomplete, which is when it is needed.
    const bool actionsAllowed = idle && held && snapshot && snapshot->lastSequence && !released;
    const bool ready = snapshot && snapshot->bootstrapReady;
    // Does not ask whether the controller is busy, so the download can be started beside another
    // step. It is held back by its own run, a released session, a missing runtime or a failure
    // still unanswered.
    const bool medicalDownloadAllowed =
        held && !controller.downloadingMedical() && !released && !controller.failureUnanswered();

    // The order matters beyond looks, because the optional actions below are inserted by position.
    // Full Sync, first setup and logout all call synchronize() and differ only in the reason they
    // pass. First setup also needs bootstrapReady to be false, so it loses its press once the
    // setup is complete.
    std::vector<QWidget*> actions{
        action(actionButton(QStringLiteral("main-full-sync"),
                            ToveraLanguage::tr(QStringLiteral("Full Sync"), QStringLiteral("مزامنة كاملة")),
                            TvButtonKind::primary, actionsAllowed, fullSync(controller, FullSyncReason::user)),
               ToveraLanguage::tr(QStringLiteral("Pauses sales, sends all waiting work, checks everything with the "
                                                 "server, then resumes."),
                                  QStringLiteral("توقف البيع مؤقتًا، ترسل كل الأعمال المنتظرة، تتحقق من كل شيء مع "
                                                 "الخادم، ثم تستأنف."))),
        action(actionButton(QStringLiteral("main-sync-refresh"),
                            ToveraLanguage::tr(QStringLiteral("Resume / refresh status"),
                                               QStringLiteral("استئناف / تحديث الحالة")),
                            TvButtonKind::secondary, idle && held, refreshStatus(controller)),
               ToveraLanguage::tr(QStringLiteral("Checks the session, business day and branch again without "
                                                 "changing anything."),
                                  QStringLiteral("يتحقق من الجلسة ويوم العمل والفرع مجددًا دون تغيير أي شيء."))),
        action(actionButton(QStringLiteral("main-medical-download"),
                            controller.downloadingMedical()
                                ? ToveraLanguage::tr(QStringLiteral("Downloading…"), QStringLiteral("جارٍ التنزيل…"))
                                : ToveraLanguage::tr(QStringLiteral("Download now"), QStringLiteral("تنزيل الآن")),
                            TvButtonKind::secondary, medicalDownloadAllowed, downloadMedical(controller)),
               ToveraLanguage::tr(QStringLiteral("Gets the newest medical data: active ingredients, usage types and "
                                                 "product effects. Main also checks for it by itself every 6 hours."),
                                  QStringLiteral("يجلب أحدث البيانات الدوائية: المواد الفعالة وأنواع الاستخدام "
                                                 "وتأثيرات المنتجات. وتتحقق المحطة الرئيسية منها تلقائيًا كل 6 ساعات."))),
        action(tillsButton(), ToveraLanguage::tr(QStringLiteral("Show a pairing code, or disconnect a terminal of this Main."),
                                                 QStringLiteral("اعرض رمز ربط، أو اقطع اتصال محطة من محطات هذه المحطة الرئيسية."))),
        action(actionButton(QStringLiteral("main-bootstrap"),
                            ToveraLanguage::tr(QStringLiteral("Finish first setup"), QStringLiteral("إكمال الإعداد الأول")),
                            TvButtonKind::secondary, actionsAllowed && !ready,
                            fullSync(controller, FullSyncReason::bootstrap)),
               ToveraLanguage::tr(QStringLiteral("Only when the first install stopped before the catalogue was ready."),
                                  QStringLiteral("فقط عندما يتوقف التثبيت الأول قبل جاهزية الكتالوج."))),
        action(actionButton(QStringLiteral("main-logout"),
                            ToveraLanguage::tr(QStringLiteral("Main logout"), QStringLiteral("الخروج من المحطة الرئيسية")),
                            TvButtonKind::delete_, actionsAllowed, fullSync(controller, FullSyncReason::logout)),
               ToveraLanguage::tr(QStringLiteral("Needs a Full Sync first. Work still waiting to sync stays on this "
                                                 "computer."),
                                  QStringLiteral("يتطلب مزامنة كاملة أولاً. يبقى العمل المنتظر للمزامنة على هذا الجهاز."))),
    };
    if (heldCountProof(snapshot)) {
        // Position 3 is after Full Sync, refresh and the medical download, and before the
        // terminals. Adding or removing one of those first three means changing this number.
        actions.insert(actions.begin() + 3,
                       action(actionButton(QStringLiteral("main-refresh-held-proof"),
                                           ToveraLanguage::tr(QStringLiteral("Check Count and day again"),
                                                              QStringLiteral("تحقق من الجرد واليوم مجددًا")),
                                           TvButtonKind::secondary, idle && held,
                                           run(controller, [](MainAuthController& c) { return c.refreshHeldCountProof(); })),
                              ToveraLanguage::tr(QStringLiteral("Asks the server again whether the Count and the day "
                                                                "opening went through."),
                                                 QStringLiteral("يسأل الخادم مجددًا هل تم الجرد وفتح اليوم."))));
    }
    if (ReceiptPrinter::onThisDevice() && inputs_.openPrinter) {
        QPointer<MainSessionPage> self(this);
        // Counted from the end, so it is right with or without the held Count check: of six
        // actions it goes in at index 4, of seven at index 5, both times just before first setup.
        // The closing note must therefore be added after this, or the printer would slip in
        // between setup and logout.
        actions.insert(actions.end() - 2,
                       action(actionButton(QStringLiteral("main-open-printer"),
                                           ToveraLanguage::tr(QStringLiteral("Printer"), QStringLiteral("الطابعة")),
                                           TvButtonKind::secondary, true,
                                           [self, open = inputs_.openPrinter]() -> QCoro::Task<void> {
                                               // The page itself is passed as the context over
                                               // which the printer panel opens, so nothing is
                                               // opened once the page has gone. The action is
                                               // enabled without conditions: the printer can be set
                                               // up with no runtime open or while a step runs.
                                               if (self) co_await open(self);
                                           }),
                              ToveraLanguage::tr(QStringLiteral("Choose the USB, Bluetooth or network printer for "
                                                                "customer receipts."),
                                                 QStringLiteral("اختر طابعة USB أو البلوتوث أو الشبكة لإيصالات العملاء."))));
    }
    // Not an action but a plain line, and so the last thing added to the list.
    actions.push_back(noteText(ToveraLanguage::tr(
        QStringLiteral("Leaving this screen keeps the Main session and pending work."),
        QStringLiteral("مغادرة هذه الشاشة تحتفظ بجلسة المحطة الرئيسية والأعمال المعلقة."))));
    return mainPanel(ToveraLanguage::tr(QStringLiteral("Actions"), QStringLiteral("الإجراءات")), {column(actions, 8)});
}

}  // namespace tovera
