/*
 * Turns the controller's records into a toolbar, a list panel and a detail panel. Each render
 * filters the records, picks one with chosen() and hands that same pointer to the list for its
 * highlight and to the details for their values, so the two agree. Presses either change the
 * filter or the chosen id and render at once, or start a load, whose changed() signals lead back
 * to render(). The record pointers are good for one render only, because a load replaces the
 * records they point into.
 */
#include "features/waste/main_waste_activity_screen.h"

#include <QVBoxLayout>

#include "features/main/main_activity_parts.h"
#include "features/main/main_failure_words.h"
#include "features/waste/main_waste_activity_controller.h"
#include "protocol/core/text.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_text_style.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

QString say(const Words& words) { return L::tr(words); }

// A load never fails; its outcome reaches the page through the controller.
void start(QCoro::Task<void> load) { Q_UNUSED(load); }

TvButton* actionButton(TvButtonKind kind, int width, const QString& key, const Words& words, bool enabled,
                       std::function<void()> onPressed) {
    return activityButton(kind, width, key, say(words), enabled, std::move(onPressed));
}

// The row's first cell: the title over the summary, each on one line.
QWidget* medicineCell(const MainWasteActivityRecord& record, const std::optional<MainPharmacyClock>& clock, bool arabic) {
    auto* cell = new QWidget;
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* title = new TextView(wasteActivityTitle(record, arabic), {.size = 15, .weight = QFont::DemiBold});
    title->setMaxLines(1);
    layout->addWidget(title);
    const QString summary = wasteActivitySummary(record, clock, arabic);
    // A record without a summary shows its title alone, with no empty second line taking up room.
    if (!summary.isEmpty()) {
        auto* line = new TextView(summary, {.size = 13, .color = &ToveraColors::mutedText});
        line->setMaxLines(1);
        layout->addWidget(line);
    }
    return cell;
}

// The list rows and the detail panel both take their chip from here, so a record shows the same
// state in both places. The attention test in chosen() relies on the same wasteActivityState().
StatusChip* stateChip(const MainWasteActivityRecord& record) {
    const WasteActivityState state = wasteActivityState(record);
    return new StatusChip(say(state.words), state.tone);
}

}  // namespace

MainWasteActivityScreen::MainWasteActivityScreen(MainWasteActivityController& controller,
                                                 PharmacyClockSource pharmacyClock, QWidget* parent)
    : QWidget(parent), controller_(controller), pharmacyClock_(std::move(pharmacyClock)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("main-waste-activity"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&controller_, &MainWasteActivityController::changed, this, &MainWasteActivityScreen::render);
    onLookChanged(this, [this] { render(); });
    // Draws what the controller holds now; without this the page would stay blank until the next
    // changed().
    render();
}

// The chosen id is a wish that may not be met: it stays set when its row is filtered out or gone.
// With rows A, B and C shown, only B needing attention, and D as the chosen id, the result is B;
// when a later filter shows D again, D is selected again. Only an empty list gives null, which the
// callers must handle.
const MainWasteActivityRecord* MainWasteActivityScreen::chosen(
    const std::vector<const MainWasteActivityRecord*>& shown) const {
    if (chosenId_) {
        for (const MainWasteActivityRecord* record : shown) {
            if (record->requestId == *chosenId_) return record;
        }
    }
    for (const MainWasteActivityRecord* record : shown) {
        if (wasteActivityState(*record).filter == WasteFilter::attention) return record;
    }
    return shown.empty() ? nullptr : shown.front();
}

void MainWasteActivityScreen::render() {
    // Pointers into the controller's own vector, in its order. Nothing may keep them past this
    // render; what has to last, such as a tap handler, keeps the request id instead.
    std::vector<const MainWasteActivityRecord*> shown;
    for (const MainWasteActivityRecord& record : controller_.records()) {
        if (wasteActivityShows(record, filter_)) shown.push_back(&record);
    }
    const MainWasteActivityRecord* record = chosen(shown);

    std::vector<QWidget*> notices;
    // A failure adds a notice but does not cut the page short: the toolbar and both panels are
    // still built, so another load can be started from here. The next load clears the error as it
    // starts, which takes the notice away on that redraw.
    if (controller_.error()) {
        QString text = L::tr(QStringLiteral("Waste activity or sync is unavailable right now. Nothing on Main was changed."),
                             QStringLiteral("نشاط الهالك أو المزامنة غير متاح الآن. لم يتغير شيء على المحطة الرئيسية."));
        // What holds the sync up, when the Main has words for it.
        if (const std::optional<Words> cause = namedMainFailureWords(controller_.failure())) {
            text += QStringLiteral("\n") + withoutInternalCodes(L::tr(*cause));
        }
        auto* notice = new NoticeBanner(TvTone::error, text);
        notice->setObjectName(QStringLiteral("main-waste-unavailable"));
        announceAlert(notice, text);
        notices.push_back(notice);
    }
    auto* listPanel = new ActivityListPanel(
        L::tr(QStringLiteral("Waste on this Main"), QStringLiteral("الهالك على هذه المحطة الرئيسية")),
        L::tr(QStringLiteral("Newest first"), QStringLiteral("الأحدث أولاً")), controller_.loading(),
        list(shown, record), QStringLiteral("main-waste-list"));
    // The title needs a record as well, so it falls back to general words when no row is shown,
    // matching the hint detail() gives for null.
    const QString detailTitle =
        record ? wasteActivityTitle(*record, L::isArabic()) : L::tr(QStringLiteral("Waste details"), QStringLiteral("تفاصيل الهالك"));
    auto* detailPanel = new ActivityDetailPanel(detailTitle, detail(record));
    detailPanel->setObjectName(QStringLiteral("main-waste-detail"));
    auto* body = new MainActivityBody(
        L::tr(QStringLiteral("Waste activity and recovery"), QStringLiteral("نشاط الهالك والاسترداد")),
        L::tr(QStringLiteral("Waste decisions arrive from the user account. Main applies them to stock and uploads the "
                             "result. Ordinary Waste does not pause sales."),
              QStringLiteral("تصل قرارات الهالك من حساب المستخدم. تطبقها المحطة الرئيسية على المخزون وترفع النتيجة. "
                             "الهالك العادي لا يوقف البيع.")),
        toolbar(), listPanel, detailPanel, std::move(notices));
    // The whole body is new on each render and nothing is updated in place. State that must
    // outlast a redraw therefore belongs in members such as filter_ and chosenId_, not in the
    // widgets.
    replaceHeld(layout_, body_, body);
}

QWidget* MainWasteActivityScreen::toolbar() {
    std::vector<QWidget*> filters;
    for (const WasteFilterChoice& choice : wasteFilters()) {
        // The choice is captured by value because the press comes long after this loop has ended.
        // Changing the filter leaves chosenId_ alone, so chosen() decides anew which of the rows
        // now shown is selected.
        filters.push_back(toggleButton(choice.filter == filter_, choice.key, say(choice.words), [this, choice] {
            filter_ = choice.filter;
            render();
        }));
    }
    // load() would drop a press made during a running load, so the button is disabled meanwhile.
    // The press itself brings this about: load() emits changed() as it starts, and the redraw
    // finds loading() true.
    QWidget* sync = actionButton(TvButtonKind::primary, 200, QStringLiteral("main-waste-sync"),
                                 {QStringLiteral("Refresh synchronization"), QStringLiteral("تحديث المزامنة")},
                                 !controller_.loading(), [this] { start(controller_.load(true)); });
    return activityToolbar({sync}, std::move(filters));
}

// An empty list has three causes, told apart in order: a load still running, no records at all, or
// records that the filter hides. With 5 records and none matching the filter, the user reads that
// nothing matches, not that the Main has no Waste. `chosen` must come from the same render as
// `shown`, since it is compared by address.
QWidget* MainWasteActivityScreen::list(const std::vector<const MainWasteActivityRecord*>& shown,
                                       const MainWasteActivityRecord* chosen) {
    if (shown.empty()) {
        // Left blank while loading, since it is not yet known whether there is any Waste to show.
        if (controller_.loading()) return new QWidget;
        if (controller_.records().empty()) {
            return activityEmpty(L::tr(QStringLiteral("No Waste on this Main yet."),
                                       QStringLiteral("لا يوجد هالك على هذه المحطة الرئيسية بعد.")),
                                 QStringLiteral("main-waste-empty"));
        }
        return activityEmpty(L::tr(QStringLiteral("Nothing matches this filter."),
                                   QStringLiteral("لا شيء يطابق هذا الاختيار.")),
                             QStringLiteral("main-waste-no-match"));
    }
    const bool arabic = L::isArabic();
    // Asked once for the whole list, so all its rows are worded against the same clock.
    const std::optional<MainPharmacyClock> clock = pharmacyClock_();
    std::vector<TvTableRow> rows;
    for (const MainWasteActivityRecord* record : shown) {
        // A copy for the tap handler: by the time of a tap, a load may have replaced the records,
        // and a captured record pointer would dangle.
        const std::string id = record->requestId;
        rows.push_back(TvTableRow{.key = QStringLiteral("main-waste-row-") + QString::fromStdString(id),
                                  .cells = {medicineCell(*record, clock, arabic), stateChip(*record)},
                                  .selected = record == chosen,
                                  .onTap = [this, id] {
                                      chosenId_ = id;
                                      render();
                                  }});
    }
    return new TvTable({{L::tr(QStringLiteral("Medicine"), QStringLiteral("الدواء")), 3},
                        {L::tr(QStringLiteral("State"), QStringLiteral("الحالة")), 2, true}},
                       std::move(rows), 64);
}

// Builds the detail panel's rows from top to bottom. A null record gives only a hint and the
// refresh button; otherwise come the state chip, the values, a failure notice if there is one, and
// the button. Values the record lacks get no row, while the state on Main and the sync state are
// shown for each record.
std::vector<QWidget*> MainWasteActivityScreen::detail(const MainWasteActivityRecord* record) {
    std::vector<QWidget*> rows;
    // Made before the null check because both paths end with it. It has no parent yet, so a new
    // early return must place it too or it would leak. Unlike the toolbar's button, it reads again
    // without a sync pass.
    QWidget* refresh = actionButton(TvButtonKind::secondary, 120, QStringLiteral("main-waste-read"),
                                    {QStringLiteral("Refresh"), QStringLiteral("تحديث")}, !controller_.loading(),
                                    [this] { start(controller_.load()); });
    if (record == nullptr) {
        rows.push_back(noteText(L::tr(QStringLiteral("Choose a Waste in the list to see its details."),
                                      QStringLiteral("اختر هالكًا من القائمة لعرض تفاصيله.")),
                                QStringLiteral("main-waste-detail-empty")));
        rows.push_back(spacedBelow(startAligned(refresh), 12));
        return rows;
    }
    auto* chip = stateChip(*record);
    chip->setObjectName(QStringLiteral("main-waste-detail-state"));
    rows.push_back(startAligned(chip));

    const auto value = [](const QString& text, const char* key) {
        auto* shown = new TextView(text, TvTextStyle{});
        shown->setObjectName(QString::fromLatin1(key));
        return shown;
    };
    std::vector<KeyValueRows::Row> values;
    // The batch row depends on the name, not on the batch: a record without a name shows no batch
    // row.
    if (record->name) {
        values.push_back({L::tr(QStringLiteral("Batch"), QStringLiteral("التشغيلة")),
                          value(say(wasteActivityBatch(record->batch)), "main-waste-detail-batch")});
    }
    // Tests whether a quantity is present, not its value, so a quantity of 0 would still get its
    // row.
    if (record->quantity) {
        values.push_back({L::tr(QStringLiteral("Quantity"), QStringLiteral("الكمية")),
                          value(say(wasteActivityQuantity(*record->quantity)), "main-waste-detail-quantity")});
    }
    // Blank text counts as absent: a reason code of only spaces gives no row rather than a label
    // with nothing beside it.
    if (record->reasonCode && !isBlank(*record->reasonCode)) {
        values.push_back({L::tr(QStringLiteral("Reason"), QStringLiteral("السبب")),
                          value(say(wasteActivityReason(*record->reasonCode)), "main-waste-detail-reason")});
    }
    // Notes follow the same rule and are trimmed for display, so "  broken seal " appears as
    // "broken seal". The record itself is left as it was.
    if (record->notes && !isBlank(*record->notes)) {
        values.push_back({L::tr(QStringLiteral("Notes"), QStringLiteral("ملاحظات")),
                          value(QString::fromStdString(std::string(trimWhiteSpace(*record->notes))),
                                "main-waste-detail-notes")});
    }
    // The row is left out when the time cannot be put into words with the present clock.
    if (const std::optional<Words> when = wasteActivityWhen(record->at, pharmacyClock_())) {
        values.push_back({L::tr(QStringLiteral("When"), QStringLiteral("الوقت")), value(say(*when), "main-waste-detail-when")});
    }
    values.push_back({L::tr(QStringLiteral("On Main"), QStringLiteral("على المحطة الرئيسية")),
                      value(say(wasteActivityMainWords(record->mainState)), "main-waste-detail-main")});
    const WasteActivitySync sync = wasteActivitySync(*record);
    auto* syncChip = new StatusChip(say(sync.words), sync.tone);
    syncChip->setObjectName(QStringLiteral("main-waste-detail-sync"));
    values.push_back({L::tr(QStringLiteral("Sync"), QStringLiteral("المزامنة")), startAligned(syncChip)});
    // Present only when the record has a void outcome, so other records do not suggest that a void
    // was asked for.
    if (record->voidOutcome) {
        values.push_back({L::tr(QStringLiteral("Void request"), QStringLiteral("طلب الإلغاء")),
                          value(say(wasteActivityVoidWords(*record->voidOutcome)), "main-waste-detail-void")});
    }
    rows.push_back(spacedBelow(new KeyValueRows(std::move(values), 160, 320), 8));

    if (record->failureCode) {
        // The second line says how far the report of the failure has come, not the Waste itself:
        // it changes once failureReported is true, and until then says that Main keeps trying.
        const QString second =
            record->failureReported
                ? L::tr(QStringLiteral("Failure report confirmed by the server."), QStringLiteral("أكد الخادم استلام تقرير الفشل."))
                : L::tr(QStringLiteral("Main is still telling the server about this; it tries again by itself."),
                        QStringLiteral("ما زالت المحطة الرئيسية تبلغ الخادم بذلك؛ وستعيد المحاولة تلقائيًا."));
        auto* notice = new NoticeBanner(TvTone::error,
                                        L::tr(QStringLiteral("Waste was not applied: not enough available stock"),
                                              QStringLiteral("لم يُنفّذ الهالك: المخزون المتاح غير كافٍ")),
                                        second);
        notice->setObjectName(QStringLiteral("main-waste-failure"));
        rows.push_back(spacedBelow(notice, 12));
        // Points to the user account because this page has no action for retrying a Waste; its
        // buttons only filter, sync and read.
        rows.push_back(noteText(L::tr(QStringLiteral("Review the failed attempt on the user account before retrying."),
                                      QStringLiteral("راجع المحاولة الفاشلة من حساب المستخدم قبل إعادة المحاولة.")),
                                QStringLiteral("main-waste-failure-note")));
    }
    rows.push_back(spacedBelow(startAligned(refresh), 12));
    return rows;
}

}  // namespace tovera
