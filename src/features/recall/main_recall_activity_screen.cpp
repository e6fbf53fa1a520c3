/*
 * Draws the recall page anew on each change. render() takes the controller's records, narrows and
 * orders them for the filter, picks one of them, and builds the toolbar, list, detail panel and
 * notices into a body that replaces the old one. What outlives a redraw is filter_, selectedId_
 * and phone_, never a widget. Button and row handlers either change that state and call render(),
 * or start a task on the controller, whose changed signal leads back to render(). Record pointers
 * are borrowed for the length of one render, so handlers that run later hold copied ids.
 */
#include "features/recall/main_recall_activity_screen.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "features/main/main_activity_parts.h"
#include "features/recall/main_recall_activity_controller.h"
#include "protocol/core/text.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_text_style.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// The language is settled here and the result is a plain string, so a widget keeps the text it was
// built with until the next render.
QString say(const Words& words) { return L::tr(words); }

// Loads and actions never fail; their outcome reaches the page through the controller.
void start(QCoro::Task<void> task) { Q_UNUSED(task); }

// Lets callers give both languages as one braced pair. The handler outlives the render that made
// it, so its captures must own what they use.
TvButton* actionButton(TvButtonKind kind, int width, const QString& key, const Words& words, bool enabled,
                       std::function<void()> onPressed) {
    return activityButton(kind, width, key, say(words), enabled, std::move(onPressed));
}

// The chip is returned without a parent; the caller has to place it in a layout or widget that
// takes it over.
StatusChip* chipOf(const RecallChip& chip, const QString& key) {
    auto* shown = new StatusChip(say(chip.words), chip.tone, true);
    shown->setObjectName(key);
    return shown;
}

// The texts of one record before they are laid out. The table row and the phone card are both made
// from these, so the two layouts cannot word the same recall differently.
struct RecallRowParts {
    TvCellPart medicine;
    TvCellPart batch;
    TvCellPart found;
    TvCellPart state;
};

// Takes all wording from the recall words functions, so a new state or outcome is added there and
// needs no change here.
RecallRowParts partsOf(const MainRecallActivityRecord& record, bool arabic) {
    const RecallChip state = recallStateChip(record);
    RecallRowParts parts{
        .medicine = TvCellPart::textOf(recallMedicine(record, arabic), {.size = 15, .weight = QFont::DemiBold}),
        .batch = TvCellPart::textOf(say(recallBatch(record)), {.size = 14}),
        .found = TvCellPart::textOf(say(recallFound(record)), {.size = 14}, 2),
        .state = TvCellPart::chipOf(say(state.words), state.tone)};
    // Only a real batch number is forced left to right. On an Arabic page a number such as "12-AB"
    // could otherwise be shown as "AB-12", while "No batch number" is a sentence and has to follow
    // the page's direction.
    if (record.batch) parts.batch.direction = Qt::LeftToRight;
    return parts;
}

// Both row kinds end in this cell, so the state has the same key and the same trailing place in
// the table and on the card.
TvRowCell stateCell(TvCellPart state) {
    return {.lines = {{.parts = {std::move(state)}, .wrap = true}},
            .key = QStringLiteral("main-recall-state"),
            .trailing = true};
}

// A row of the wide table: the medicine, batch, what Main found and the state, each in its column.
TvRowData tableRowOf(const MainRecallActivityRecord& record, bool selected, bool arabic) {
    RecallRowParts parts = partsOf(record, arabic);
    // The row key is this prefix plus the directive's id. The tap handler in list() cuts the same
    // prefix off to get the id back, so the prefix must stay the same here, in cardRowOf and
    // there.
    return {.key = QStringLiteral("main-recall-row-") + QString::fromStdString(record.id),
            .cells = {{.lines = {{.parts = {parts.medicine}}}, .key = QStringLiteral("main-recall-medicine")},
                      {.lines = {{.parts = {parts.batch}}}, .key = QStringLiteral("main-recall-batch")},
                      {.lines = {{.parts = {parts.found}}}, .key = QStringLiteral("main-recall-found")},
                      stateCell(parts.state)},
            .selected = selected,
            .tappable = true};
}

// A card of a phone-wide list: the medicine over its batch and what Main found, the state at the end.
TvRowData cardRowOf(const MainRecallActivityRecord& record, bool selected, bool arabic) {
    RecallRowParts parts = partsOf(record, arabic);
    // On a card the three texts share one cell, so each part carries the key that its cell carries
    // in the table. Both layouts thus offer the same keys.
    parts.medicine.key = QStringLiteral("main-recall-medicine");
    parts.batch.key = QStringLiteral("main-recall-batch");
    parts.found.key = QStringLiteral("main-recall-found");
    return {.key = QStringLiteral("main-recall-row-") + QString::fromStdString(record.id),
            .cells = {{.lines = {{.parts = {parts.medicine}}, {.parts = {parts.batch}}, {.parts = {parts.found}}}},
                      stateCell(parts.state)},
            .selected = selected,
            .tappable = true};
}

}  // namespace

// The controller is held by reference and must outlive the screen. Nothing is loaded here: the
// page shows the records the controller already holds, and the owner or the Refresh button has to
// start a load.
MainRecallActivityScreen::MainRecallActivityScreen(MainRecallActivityController& controller,
                                                   std::function<void()> onOpenSync, QWidget* parent)
    : QWidget(parent), controller_(controller), onOpenSync_(std::move(onOpenSync)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("main-recall-activity"));
    layout_->setContentsMargins(0, 0, 0, 0);
    // With the screen as the receiver, Qt drops this connection when the screen is destroyed, so a
    // later change cannot reach a dead page.
    connect(&controller_, &MainRecallActivityController::changed, this, &MainRecallActivityScreen::render);
    onLookChanged(this, [this] { render(); });
    // Draws once now instead of waiting for a signal or a resize. body_ is still null at this
    // first call.
    render();
}

// Returns a pointer out of the given list, or null for an empty one. The automatic choice is not
// stored in selectedId_, so until a row is tapped it can move to another record as the records
// change.
const MainRecallActivityRecord* MainRecallActivityScreen::chosen(
    const std::vector<const MainRecallActivityRecord*>& shown) const {
    // A tapped id that the filter hides is passed over but not forgotten. With an applied recall
    // chosen, the Failed filter falls through to its own first row, and going back to All selects
    // the tapped recall again.
    if (selectedId_) {
        for (const MainRecallActivityRecord* record : shown) {
            if (record->id == *selectedId_) return record;
        }
    }
    for (const MainRecallActivityRecord* record : shown) {
        if (recallBucket(*record) == RecallFilter::failed) return record;
    }
    return shown.empty() ? nullptr : shown.front();
}

void MainRecallActivityScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A render rebuilds the whole body, so it runs only when the width crosses the phone limit and
    // not on every step of a drag. render() updates phone_ itself.
    if (phoneLayout(this) != phone_) render();
}

void MainRecallActivityScreen::render() {
    // Must come before list(), which picks its row form and columns by phone_.
    phone_ = phoneLayout(this);
    // The pointers in shown refer to elements of the controller's list, so that list has to stay
    // unchanged until the detail panel is built. Nothing in this method suspends.
    const std::vector<const MainRecallActivityRecord*> shown = recallsShown(controller_.records(), filter_);
    const MainRecallActivityRecord* record = chosen(shown);

    std::vector<QWidget*> notices;
    // One problem code has its own text and every other code is told as a failed read. The notice
    // is added to the page and does not replace the list, so records still held stay visible.
    if (controller_.problem()) {
        const QString text =
            *controller_.problem() == "RECOVERY_OUTCOME_UNKNOWN"
                ? L::tr(QStringLiteral("The recovery outcome is unknown. Recover the saved request before trying a new "
                                       "action."),
                        QStringLiteral("نتيجة الاسترداد غير معروفة. استعد الطلب المحفوظ قبل محاولة إجراء جديد."))
                : L::tr(QStringLiteral("Recall details could not be read. Nothing was changed."),
                        QStringLiteral("تعذرت قراءة تفاصيل السحب. لم يتغير شيء."));
        auto* notice = new NoticeBanner(TvTone::error, text);
        notice->setObjectName(QStringLiteral("main-recall-problem"));
        announceAlert(notice, text);
        notices.push_back(notice);
    }
    auto* listPanel = new ActivityListPanel(L::tr(QStringLiteral("Recalls"), QStringLiteral("أوامر السحب")),
                                            L::tr(QStringLiteral("Newest first"), QStringLiteral("الأحدث أولاً")),
                                            controller_.busy(), list(shown, record), QStringLiteral("main-recall-list"));
    std::vector<QWidget*> rows;
    QString title;
    // chosen() gives null only when no row is shown, so the other branch is drawn for an empty
    // list or a filter without matches.
    if (record != nullptr) {
        title = recallMedicine(*record, L::isArabic());
        rows = detail(*record);
    } else {
        title = L::tr(QStringLiteral("Recall details"), QStringLiteral("تفاصيل السحب"));
        rows.push_back(noteText(L::tr(QStringLiteral("Choose a Recall in the list to see its details."),
                                      QStringLiteral("اختر سحبًا من القائمة لعرض تفاصيله.")),
                                QStringLiteral("main-recall-detail-empty")));
    }
    auto* detailPanel = new ActivityDetailPanel(title, std::move(rows));
    detailPanel->setObjectName(QStringLiteral("main-recall-detail"));
    auto* body = new MainActivityBody(
        L::tr(QStringLiteral("Recall activity and recovery"), QStringLiteral("نشاط السحب والاسترداد")),
        L::tr(QStringLiteral("A Recall quarantines a batch after the next sync. Main applies it once and reports what "
                             "it found."),
              QStringLiteral("السحب يحجر تشغيلة بعد المزامنة التالية. تطبقه المحطة الرئيسية مرة واحدة وتبلغ عما "
                             "وجدته.")),
        toolbar(), listPanel, detailPanel, std::move(notices));
    // Later: the press or tap that asked for this redraw may still be running in the old body.
    rebuildPage(layout_, body_, body);
}

QWidget* MainRecallActivityScreen::toolbar() {
    std::vector<QWidget*> filters;
    for (const RecallFilterChoice& choice : recallFilters()) {
        // The handler copies its choice, since it runs long after this loop has ended. It leaves
        // selectedId_ alone, so changing the filter does not lose the tapped row.
        filters.push_back(toggleButton(
            choice.filter == filter_, choice.key, say(choice.words),
            [this, choice] {
                filter_ = choice.filter;
                render();
            },
            120));
    }
    // Read once per draw: the buttons become usable again through the redraw that follows the
    // controller's next changed signal.
    const bool idle = !controller_.busy();
    // Dropping the task in start() does not cancel the load: a QCoro task starts at once and runs
    // on after its handle is gone.
    QWidget* refresh = actionButton(TvButtonKind::secondary, 120, QStringLiteral("main-recall-refresh"),
                                    {QStringLiteral("Refresh"), QStringLiteral("تحديث")}, idle,
                                    [this] { start(controller_.load()); });
    QWidget* sync = actionButton(TvButtonKind::primary, 240, QStringLiteral("main-recall-sync"),
                                 {QStringLiteral("Open synchronization and recovery"),
                                  QStringLiteral("فتح المزامنة والاسترداد")},
                                 idle, [this] { onOpenSync_(); });
    return activityToolbar({refresh, sync}, std::move(filters));
}

QWidget* MainRecallActivityScreen::list(const std::vector<const MainRecallActivityRecord*>& shown,
                                        const MainRecallActivityRecord* chosen) {
    // The order of these checks matters. While the controller is busy the panel stays blank, so
    // the page does not claim that there is no recall before the read has ended. Only then is an
    // empty Main told apart from a filter that hides every record.
    if (shown.empty()) {
        if (controller_.busy()) return new QWidget;
        if (controller_.records().empty()) {
            return activityEmpty(L::tr(QStringLiteral("No Recall on this Main yet."),
                                       QStringLiteral("لا يوجد سحب على هذه المحطة الرئيسية بعد.")),
                                 QStringLiteral("main-recall-empty"));
        }
        return activityEmpty(L::tr(QStringLiteral("Nothing matches this filter."),
                                   QStringLiteral("لا شيء يطابق هذا الاختيار.")),
                             QStringLiteral("main-recall-no-match"));
    }
    const bool arabic = L::isArabic();
    std::vector<TvRowData> rows;
    rows.reserve(shown.size());
    // Both functions have the same signature, so the layout is chosen once and the loop serves
    // either. The columns built below must match that choice: two cells for a card, four for a
    // table row.
    const auto rowOf = phone_ ? cardRowOf : tableRowOf;
    // Comparing addresses is enough to mark the chosen row, because the chosen record was taken
    // from this same list.
    for (const MainRecallActivityRecord* record : shown) rows.push_back(rowOf(*record, record == chosen, arabic));
    // Four columns cut their cells on a phone: there each recall is a card of two.
    auto* table = phone_ ? new TvRowsTable({{QString(), 3}, {QString(), 2, true}}, 60)
                         : new TvRowsTable({{L::tr(QStringLiteral("Medicine"), QStringLiteral("الدواء")), 280},
                                            {L::tr(QStringLiteral("Batch"), QStringLiteral("التشغيلة")), 160},
                                            {L::tr(QStringLiteral("What Main found"), QStringLiteral("ما وجدته المحطة")), 150},
                                            {L::tr(QStringLiteral("State"), QStringLiteral("الحالة")), 270, true}},
                                           60);
    if (phone_) table->setCards({});
    table->setObjectName(QStringLiteral("main-recall-table"));
    table->setRows(std::move(rows));
    connect(table, &TvRowsTable::rowTapped, this, [this](const QString& key) {
        // Cuts off the 16 characters of the prefix: "main-recall-row-r7" gives "r7". The id is
        // stored instead of a pointer or a position, so the choice still holds after a reload or a
        // new order.
        selectedId_ = key.mid(QStringLiteral("main-recall-row-").size()).toStdString();
        render();
    });
    return table;
}

// Builds the panel from top to bottom. The reason, the earlier tries and the buttons are left out
// when the record has nothing for them, so the number of rows differs between records.
std::vector<QWidget*> MainRecallActivityScreen::detail(const MainRecallActivityRecord& record) {
    std::vector<QWidget*> rows;
    rows.push_back(startAligned(chipOf(recallDetailChip(record), QStringLiteral("main-recall-detail-state"))));

    // The optional flag fixes the reading direction for codes; plain sentences leave it off and
    // follow the page.
    const auto value = [](const QString& text, const char* key, bool leftToRight = false) {
        auto* shown = new TextView(text, TvTextStyle{});
        shown->setObjectName(QString::fromLatin1(key));
        if (leftToRight) shown->setTextDirection(Qt::LeftToRight);
        return shown;
    };
    std::vector<KeyValueRows::Row> values;
    values.push_back({L::tr(QStringLiteral("Batch"), QStringLiteral("التشغيلة")),
                      value(say(recallBatch(record)), "main-recall-detail-batch", record.batch.has_value())});
    // A reason of nothing but white space counts as none, which avoids a label with an empty value
    // beside it.
    if (record.reason && !isBlank(*record.reason)) {
        values.push_back({L::tr(QStringLiteral("Reason"), QStringLiteral("السبب")),
                          value(QString::fromStdString(std::string(trimWhiteSpace(*record.reason))),
                                "main-recall-detail-reason")});
    }
    // This row follows the outcome and the next one the cloud receipt. The two are read
    // independently, so "Stock quarantined" can stand above "Waiting to sync".
    values.push_back({L::tr(QStringLiteral("What Main found"), QStringLiteral("ما وجدته المحطة")),
                      startAligned(chipOf(recallFoundChip(record), QStringLiteral("main-recall-detail-found")))});
    values.push_back({L::tr(QStringLiteral("Sync"), QStringLiteral("المزامنة")),
                      startAligned(chipOf(recallSyncChip(record), QStringLiteral("main-recall-detail-sync")))});
    rows.push_back(spacedBelow(new KeyValueRows(std::move(values), 160, 320), 8));

    if (!record.history.empty()) {
        rows.push_back(spacedBelow(new TextView(L::tr(QStringLiteral("Earlier tries"), QStringLiteral("المحاولات السابقة")),
                                          {.size = 15, .weight = QFont::DemiBold}),
                             12));
        // Tries are keyed by position from zero, and the history is in attempt order, so
        // "main-recall-try-0" is the oldest.
        for (std::size_t at = 0; at < record.history.size(); ++at) {
            rows.push_back(noteText(say(recallHistoryLine(record.history[at])),
                                    QStringLiteral("main-recall-try-") + QString::number(at)));
        }
    }
    const bool failed = record.serverState == "FAILED";
    const bool unconfirmed = recallHasUnconfirmed(record);
    // These are the same two conditions that put a record in the failed bucket, so every record
    // under the Failed filter has at least one button, and both when both hold.
    if (failed || unconfirmed) {
        // Outside these conditions the buttons stay visible but disabled, so the reader still sees
        // that the recall can be acted on.
        const bool enabled = !controller_.busy() && controller_.isCurrent();
        const QString id = QString::fromStdString(record.id);
        std::vector<QWidget*> actions;
        if (failed) {
            // The handler captures its own copy of the id, because the record may be gone after a
            // reload by the time the button is pressed.
            actions.push_back(actionButton(TvButtonKind::primary, 160, QStringLiteral("main-recall-retry-") + id,
                                           {QStringLiteral("Try again"), QStringLiteral("حاول مرة أخرى")}, enabled,
                                           [this, directive = record.id] { start(controller_.retry(directive)); }));
        }
        if (unconfirmed) {
            actions.push_back(actionButton(TvButtonKind::secondary, 240, QStringLiteral("main-recall-recover-") + id,
                                           {QStringLiteral("Recover unfinished tries"),
                                            QStringLiteral("استرجاع المحاولات غير المكتملة")},
                                           enabled, [this, directive = record.id] { start(controller_.recover(directive)); }));
        }
        auto* buttons = new QWidget;
        auto* line = new QVBoxLayout(buttons);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // With an alignment set, a button keeps its own width instead of filling the row, and the
        // leading side turns to the right on a right-to-left page.
        for (QWidget* action : actions) line->addWidget(action, 0, Qt::AlignLeading);
        rows.push_back(spacedBelow(buttons, 16));
        rows.push_back(noteText(L::tr(QStringLiteral("Trying again sends the same Recall again, never a new one."),
                                      QStringLiteral("المحاولة مجددًا ترسل السحب نفسه مرة أخرى، وليس سحبًا جديدًا أبدًا.")),
                                QStringLiteral("main-recall-retry-note")));
    }
    return rows;
}

}  // namespace tovera
