/*
 * Turns an asset's depreciation schedule into lines and shows them as cards on a phone or as a
 * table elsewhere. chargeItems collects posted charges, folded runs of them, reversed, due and
 * coming ones and the reversal itself, then sorts them; scheduleSection only lays the result out.
 * What is open or folded is not kept here: it comes in with the ScheduleView, and taps go out
 * through two callbacks that the caller answers by changing that view. Amounts and accumulated
 * figures come with the asset, so leaving a line out does not alter the figures of the others.
 */
#include "features/accounting/assets/asset_schedule.h"

#include <QVBoxLayout>

#include <algorithm>

#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "protocol/accounting/fixed_assets.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::assets {
namespace {

using expenses::qtext;
using expenses::say;

// A line with its sort key. The date is compared as text, which follows the calendar only for a
// fixed-width form with the year first, such as 2025-03-31; it can differ from the date the item
// shows.
struct Sorted {
    std::string date;
    // The order within one day: 0 posted or a run, 1 reversed, 2 the reversal, 3 due, 4 worked
    // out.
    int tie = 0;
    ChargeItem item;
};

QString chargeMoney(const AccountingScope& scope, const std::string& amount) { return accounting::money(scope, qtext(amount)); }

QString posted() { return say(u"Posted", u"مسجل"); }

// The chip of a schedule row by its state and the asset's status.
std::pair<QString, TvTone> rowChip(const FixedAsset& asset, const ScheduleRow& row) {
    // What already happened to the row comes first, so a posted charge stays "Posted" even on a
    // paused asset. The asset's status is asked only for rows that have not been posted.
    if (row.state == "POSTED") return {posted(), TvTone::ok};
    if (row.state == "REVERSED") return {say(u"Reversed", u"معكوس"), TvTone::warn};
    // While paused, one date is the next to post: the reversed charge's, or with no reversal the
    // first due row's. With due rows on 2025-03-31 and 2025-04-30 and no reversal, the first reads
    // "Comes due on Resume" and the second "After Resume". If no date is found, the empty optional
    // equals no row's date and every open row reads "After Resume".
    if (asset.status == "PAUSED") {
        std::optional<std::string> comesDue;
        if (asset.reversal) {
            comesDue = asset.reversal->date;
        } else {
            const auto firstDue = std::find_if(asset.schedule.begin(), asset.schedule.end(), [](const ScheduleRow& each) { return each.state == "DUE"; });
            if (firstDue != asset.schedule.end()) comesDue = firstDue->date;
        }
        if (row.state == "DUE" && comesDue == row.date) return {say(u"Comes due on Resume", u"يستحق عند الاستئناف"), TvTone::neutral};
        return {say(u"After Resume", u"بعد الاستئناف"), TvTone::neutral};
    }
    // These two tests must stay before the one for "DUE": otherwise a due row of an asset that
    // waits for approval or was declined would promise a posting day.
    if (asset.status == "WAITING_APPROVAL") return {say(u"After approval", u"بعد الموافقة"), TvTone::neutral};
    if (asset.status == "DECLINED") return {say(u"Not posted · declined", u"لم يُسجل · مرفوض"), TvTone::neutral};
    if (row.state == "DUE") {
        return {say(u"Comes due %1", u"يستحق %1").arg(accounting::shortDay(qtext(row.date))), TvTone::neutral};
    }
    if (row.state == "WORKED_OUT") return {say(u"Worked out", u"محسوب"), TvTone::neutral};
    // A state not handled above is shown as it was sent, rather than hidden.
    return {qtext(row.state), TvTone::neutral};
}

// A figure given in "after" wins over the row's own; chargeItems uses this to show a run's
// accumulated amount on its single row. With neither, the value stays empty: the table shows a
// blank cell and the card leaves the phrase out.
ChargeItem rowItem(const AccountingScope& scope, const FixedAsset& asset, const ScheduleRow& row,
                   const std::optional<std::string>& after = std::nullopt) {
    const auto [chip, tone] = rowChip(asset, row);
    std::optional<QString> accumulated;
    if (after) {
        accumulated = chargeMoney(scope, *after);
    } else if (row.accumulatedAfter) {
        accumulated = chargeMoney(scope, *row.accumulatedAfter);
    }
    // The key holds the state as well as the index, so a reversed row and a due row with the same
    // index still get different keys.
    return {.key = QStringLiteral("asset-charge-%1-%2").arg(row.index).arg(qtext(row.state)),
            .date = accounting::day(qtext(row.date)),
            .dateLine = row.period.empty() ? std::nullopt : std::optional(qtext(row.period)),
            .entry = qtext(row.entryNumber.value_or("")),
            .how = serverText(qtext(row.basis)),
            .charge = chargeMoney(scope, row.amount),
            .accumulatedAfter = accumulated,
            .chip = chip,
            .tone = tone};
}

}  // namespace

// Posted charges come from the runs when the asset has them, else from the schedule rows one by
// one; the other states always come from the rows. The collected pointers refer into
// asset.schedule, so they are good only while the asset is unchanged.
std::vector<ChargeItem> chargeItems(const AccountingScope& scope, const FixedAsset& asset, const ScheduleView& view) {
    std::vector<const ScheduleRow*> postedRows;
    for (const ScheduleRow& row : asset.schedule) {
        if (row.state == "POSTED") postedRows.push_back(&row);
    }
    std::vector<Sorted> lines;
    if (!asset.scheduleRuns.empty()) {
        // For a paused asset, runs that end before the last run of several charges are left out.
        // With runs for 2023 and 2024 of 12 charges each and a single one on 2025-01-31, the loop
        // ends with the start of 2024, so 2023 is dropped and the other two stay. With no run
        // above one charge nothing is dropped.
        std::optional<std::string> cutOff;
        if (asset.status == "PAUSED") {
            for (const ScheduleRun& run : asset.scheduleRuns) {
                if (run.count > 1) cutOff = run.from;
            }
        }
        for (const ScheduleRun& run : asset.scheduleRuns) {
            if (cutOff && run.to < *cutOff) continue;
            std::vector<const ScheduleRow*> inRun;
            for (const ScheduleRow* row : postedRows) {
                // Both ends count, so a run of one charge, whose two dates are the same, still
                // finds its row.
                if (row->date >= run.from && row->date <= run.to) inRun.push_back(row);
            }
            const ChargeItem runLine{.key = QStringLiteral("asset-run-") + qtext(run.from),
                                     .how = serverText(qtext(run.yearText)),
                                     .charge = chargeMoney(scope, run.amount),
                                     .accumulatedAfter = chargeMoney(scope, run.accumulatedAfter),
                                     .chip = posted(),
                                     .tone = TvTone::ok};
            // A single charge is never folded. It is shown from its schedule row when there is
            // one, and otherwise from the run's own figures just below.
            if (run.count == 1 && !inRun.empty()) {
                lines.push_back({run.from, 0, rowItem(scope, asset, *inRun.front(), run.accumulatedAfter)});
            } else if (run.count == 1) {
                ChargeItem line = runLine;
                line.date = formatBusinessDate(qtext(run.from), ToveraLanguage::isArabic());
                line.entry = qtext(run.firstEntryNumber.value_or(""));
                lines.push_back({run.from, 0, line});
            } else if (view.openedRuns.contains(run.from) && !inRun.empty()) {
                for (const ScheduleRow* row : inRun) lines.push_back({row->date, 0, rowItem(scope, asset, *row)});
            } else {
                ChargeItem line = runLine;
                line.date = accounting::shortDay(qtext(run.from)) + QStringLiteral(" – ") + accounting::shortDay(qtext(run.to));
                line.dateLine = say(u"%1 charges", u"%1 أقساط").arg(run.count);
                line.entry = qtext(run.firstEntryNumber.value_or("")) + QStringLiteral(" …");
                line.entryLine = say(u"folded · open to see each", u"مطوية · افتحها لرؤية كل قسط");
                // The start date is the run's identity: it goes to openRun on a tap and is looked
                // up in openedRuns on the next build, so both must use the same text.
                line.opens = run.from;
                lines.push_back({run.from, 0, line});
            }
        }
    } else {
        for (const ScheduleRow* row : postedRows) lines.push_back({row->date, 0, rowItem(scope, asset, *row)});
    }
    int workedOut = 0;
    for (const ScheduleRow& row : asset.schedule) {
        if (row.state == "REVERSED") lines.push_back({row.date, 1, rowItem(scope, asset, row)});
        if (row.state == "DUE") lines.push_back({row.date, 3, rowItem(scope, asset, row)});
        // Shows the first three worked-out rows unless all were asked for. The counter is read
        // before it goes up: rows one to three see 0, 1 and 2, the fourth sees 3 and is skipped.
        // The same limit of 3 decides about the button in scheduleSection, so the two must change
        // together.
        if (row.state == "WORKED_OUT" && (view.allComing || workedOut++ < 3)) lines.push_back({row.date, 4, rowItem(scope, asset, row)});
    }
    if (const std::optional<AssetReversal>& reversal = asset.reversal) {
        // Sorted by the reversal's date but showing the day it was made, so it can stand among
        // older lines with a later date on it. The amount carries a minus, and without a reversal
        // day the date is blank.
        lines.push_back({reversal->date, 2,
                         {.key = QStringLiteral("asset-reversal"),
                          .date = reversal->reversedOn ? accounting::day(qtext(*reversal->reversedOn)) : QString(),
                          .entry = qtext(reversal->entryNumber.value_or("")),
                          .how = serverText(qtext(reversal->basis)),
                          .charge = accounting::minusMoney(scope, qtext(reversal->amount)),
                          .accumulatedAfter = chargeMoney(scope, reversal->accumulatedAfter),
                          .chip = say(u"Reversal", u"عكس"),
                          .tone = TvTone::neutral}});
    }
    // A day with a reversed charge reads in the order it happened: the charge, its reversal, then
    // the due row that replaces it. The stable sort leaves lines with equal date and tie in the
    // order they were added.
    std::stable_sort(lines.begin(), lines.end(), [](const Sorted& a, const Sorted& b) {
        return a.date != b.date ? a.date < b.date : a.tie < b.tie;
    });
    std::vector<ChargeItem> items;
    for (Sorted& line : lines) items.push_back(std::move(line.item));
    return items;
}

// Both callbacks must be set, as they are called without a test and an empty std::function throws.
// They are copied into the widgets' handlers, which run long after this function has returned.
QWidget* scheduleSection(const AccountingScope& scope, const FixedAsset& asset, const ScheduleView& view, bool phone,
                         std::function<void(const std::string& from)> openRun, std::function<void()> showAll) {
    const QString title = say(u"Charges", u"الأقساط");
    const QString sentence = say(u"Each charge is dated the last day of the period it covers and posts its own entry. Coming charges are worked out from today's fields, never stored ahead.",
                                 u"كل قسط مؤرخ بآخر يوم في الفترة التي يغطيها ويُسجل قيده الخاص. الأقساط القادمة تُحسب من بيانات اليوم ولا تُخزن مسبقاً.");
    const std::vector<ChargeItem> items = chargeItems(scope, asset, view);
    // Notes and the button are made before the layout is chosen and have no parent yet, so both
    // the phone path and the table path have to add them.
    std::vector<QWidget*> after;
    if (asset.schedule.empty()) {
        after.push_back(noteText(say(u"No charge: this asset does not depreciate.", u"لا أقساط: هذا الأصل لا يُهلك."),
                                 QStringLiteral("asset-schedule-empty")));
    }
    const auto comingCount = std::count_if(asset.schedule.begin(), asset.schedule.end(), [](const ScheduleRow& row) { return row.state == "WORKED_OUT"; });
    QWidget* all = nullptr;
    // With 10 coming charges three are listed and the button offers all 10; with three or fewer
    // there is nothing left to show and no button.
    if (comingCount > 3 && !view.allComing) {
        auto* button = new TvButton(tvButton(TvButtonKind::ghost), say(u"Show all %1 coming charges", u"عرض كل الأقساط القادمة (%1)").arg(comingCount));
        button->setObjectName(QStringLiteral("asset-schedule-all"));
        QObject::connect(button, &QPushButton::clicked, button, [showAll] { showAll(); });
        all = button;
    }
    // Only a folded run gets a tap handler; other lines get an empty function. The run's start is
    // copied because the items are local and gone by the time of the tap.
    const auto tapOf = [openRun](const ChargeItem& item) -> std::function<void()> {
        if (!item.opens) return {};
        return [openRun, from = *item.opens] { openRun(from); };
    };
    if (phone) {
        std::vector<QWidget*> parts{new PanelHeading(title, sentence)};
        for (QWidget* note : after) parts.push_back(note);
        for (const ChargeItem& item : items) {
            // A card has one title, so a folded run is named by its dates and number of charges,
            // and another line by its date and entry. Without an entry number the date stands
            // alone, with no loose separator.
            const QString cardTitle = item.opens ? item.date + QStringLiteral(" · ") + item.dateLine.value_or(QString())
                                                 : (item.entry.isEmpty() ? item.date : item.date + QStringLiteral(" · ") + item.entry);
            QString detail = item.how;
            if (item.accumulatedAfter) detail += say(u" · accumulated after %1", u" · المجمع بعده %1").arg(*item.accumulatedAfter);
            auto* amount = new TextView(item.charge, {15, QFont::Bold, &ToveraColors::text});
            amount->setTextDirection(moneyDirection());
            auto* chip = new StatusChip(item.chip, item.tone);
            auto* card = new ListItemCard(cardTitle, detail, column({amount, chip}, 4));
            card->setObjectName(item.key);
            card->setOnTap(tapOf(item));
            parts.push_back(card);
        }
        if (all) parts.push_back(all);
        return column(parts, 8);
    }
    std::vector<TvTableRow> rows;
    const auto plain = [](const QString& text) { return new TextView(text, {14, QFont::Normal, &ToveraColors::text}); };
    for (const ChargeItem& item : items) {
        auto* how = plain(item.how);
        how->setMaxLines(2);
        auto* chip = new StatusChip(item.chip, item.tone, true);
        // The cells follow the order of the six columns below; the last one, the chip, belongs to
        // the column without a heading. A column added or moved there needs the same change here.
        rows.push_back({.key = item.key,
                        .cells = {new TwoLine(item.date, item.dateLine.value_or(QString())),
                                  new TwoLine(item.entry, item.entryLine.value_or(QString())), how, plain(item.charge),
                                  plain(item.accumulatedAfter.value_or(QString())), chip},
                        .onTap = tapOf(item)});
    }
    auto* table = new TvTable({{say(u"Date", u"التاريخ"), 150},
                               {say(u"Entry", u"القيد"), 170},
                               {say(u"How it is worked out", u"طريقة الحساب"), 420},
                               {say(u"Charge", u"القسط"), 140, true},
                               {say(u"Accumulated after", u"المجمع بعده"), 160, true},
                               {QString(), 200, true}},
                              std::move(rows), 60);
    std::vector<QWidget*> parts{table,
                                noteText(say(u"Accumulated after = the opening amount + every charge up to and with that one (a reversed charge adds nothing). Tap a folded row to see each charge.",
                                             u"المجمع بعده = المبلغ الافتتاحي + كل قسط حتى هذا القسط ومعه (القسط المعكوس لا يضيف شيئًا). اضغط صفًا مطويًا لرؤية كل قسط."))};
    for (QWidget* note : after) parts.push_back(note);
    if (all) parts.push_back(all);
    // The panel with its heading and object name is made for the table only; the phone path
    // returned a plain column above.
    auto* panel = new TitledPanel({.title = title, .subtitle = sentence, .child = column(parts, 12), .flush = true});
    panel->setObjectName(QStringLiteral("asset-schedule"));
    return panel;
}

}  // namespace tovera::assets
