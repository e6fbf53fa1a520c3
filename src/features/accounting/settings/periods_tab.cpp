/*
 * Builds the fiscal periods page: a list of months that can be locked, and a panel for closing the
 * year. One coroutine collects all that the page shows into a single PeriodsData, each request
 * waiting for the one before. PeriodsBody turns that into a table or phone cards and gives the
 * rows their actions. Locking a month and closing the year happen in their own dialogs, which
 * receive the reload that starts a new reading. The closures keep a copy of the reading they were
 * made for.
 */
#include "features/accounting/settings/periods_tab.h"

#include <QBoxLayout>
#include <QPointer>

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/home/home_api.h"
#include "features/accounting/settings/close_year_dialog.h"
#include "features/accounting/settings/fiscal_months.h"
#include "features/accounting/settings/lock_month_dialog.h"
#include "features/accounting/settings/period_lines.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_loaded.h"
#include "features/accounting/settings/settings_page.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/home.h"
#include "protocol/accounting/ledger.h"
#include "protocol/accounting/settings.h"
#include "protocol/core/business_days.h"
#include "ui/counted_words.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {
namespace {

QString say(const QString& english, const QString& arabic) { return ToveraLanguage::tr(english, arabic); }
QString text(const std::string& value) { return QString::fromStdString(value); }
QString monthsWords() { return say(QStringLiteral("Months"), QStringLiteral("الشهور")); }

// One reading of the page. Without a year there is no profit and profitTo is empty, and the year
// panel is left out; a year can also come without a profit.
struct PeriodsData {
    std::vector<PeriodRow> periods;
    AccountingHome home;
    std::optional<FiscalYear> year;
    std::optional<std::string> profit;
    // The earlier of the year's last day and today.
    std::string profitTo;
    // The bank statements being matched, read only while the home counts some.
    std::vector<std::string> statementsBeingMatched;
};

// Takes the scope by value so that the coroutine has its own copy across the waits. The order
// matters: the home tells whether to ask for statements, and the periods and settings are needed
// to find the year.
QCoro::Task<PeriodsData> readPeriods(AccountingScope scope) {
    const CloudSettingsApi api = settingsApiOf(scope);
    PeriodsData data;
    QCoro::Task<std::vector<PeriodRow>> periods = api.periods();
    data.periods = co_await std::move(periods);
    const CloudHomeApi homeApi = homeApiOf(scope);
    QCoro::Task<AccountingHome> home = homeApi.home(std::nullopt, std::nullopt);
    data.home = co_await std::move(home);
    // With none in progress the request is saved and the list stays empty.
    if (data.home.attention.statementsInProgress > 0) {
        QCoro::Task<std::vector<std::string>> matching = homeApi.statementsBeingMatched();
        data.statementsBeingMatched = co_await std::move(matching);
    }
    QCoro::Task<std::optional<AccountingSettings>> settings = api.settings();
    const std::optional<AccountingSettings> read = co_await std::move(settings);
    // Without settings the year is taken to start in January, month 1.
    data.year = FiscalYear::of(data.periods, read ? static_cast<int>(read->fiscalYearStartMonth) : 1);
    if (data.year) {
        // Dates written year-month-day sort as text, so the smaller string is the earlier day. For
        // a year ending 2025-12-31 read on 2025-05-10 this gives 2025-05-10; read in 2026 it gives
        // 2025-12-31.
        data.profitTo = std::min(data.year->lastDay(), todayIso());
        QCoro::Task<std::optional<std::string>> profit = api.profit(data.year->from(), data.profitTo);
        data.profit = co_await std::move(profit);
    }
    co_return data;
}

// The month has to be one of data.periods, and the reference is good only as long as data is.
const PeriodRow& rowOf(const PeriodsData& data, const std::string& month) {
    return *std::ranges::find(data.periods, month, &PeriodRow::month);
}

StatusChip* statusChip(bool locked) {
    return locked ? new StatusChip(say(QStringLiteral("Locked"), QStringLiteral("مقفل")), TvTone::ok)
                  : new StatusChip(say(QStringLiteral("Open"), QStringLiteral("مفتوح")), TvTone::neutral);
}

// A muted line set to the trailing edge, under the last column. An empty key leaves it without an
// object name.
TextView* endLine(const QString& shown, const QString& key, qreal size) {
    auto* line = new TextView(shown, {.size = size, .color = &ToveraColors::mutedText});
    line->setAlignment(Qt::AlignTrailing);
    if (!key.isEmpty()) line->setObjectName(key);
    return line;
}

// A name or a date keeps its own direction beside Arabic words.
QString apart(const QString& shown) { return ToveraLanguage::isArabic() ? firstStrongIsolate(shown) : shown; }
// Used where a name stands inside a sentence, so that a Latin name does not change the order of
// the Arabic words around it.
QString nameOf(const std::string& name) { return apart(text(name)); }

// Who locked the month and when, and the year's close when it has one.
QWidget* lockedAction(const PeriodRow& row) {
    QString locked;
    // Name and time are each optional. Both give "name · date", a time alone gives "Locked on"
    // with the date, and without a time the line is just "Locked", even if a name is there.
    if (row.lockedByName && row.lockedAt) {
        locked = nameOf(*row.lockedByName) + QStringLiteral(" · ") + apart(showDate(text(*row.lockedAt)));
    } else if (!row.lockedAt) {
        locked = say(QStringLiteral("Locked"), QStringLiteral("مقفل"));
    } else {
        locked = say(QStringLiteral("Locked on %1"), QStringLiteral("أُقفل في %1")).arg(showDate(text(*row.lockedAt)));
    }
    std::vector<QWidget*> lines{endLine(locked, QStringLiteral("period-locked-") + text(row.month), 14)};
    // A second, smaller line for a month that belongs to a closed year. It needs the closing time;
    // the name is added only when known.
    if (row.closedAt) {
        const QString day = showDate(text(*row.closedAt));
        lines.push_back(endLine(row.closedByName ? say(QStringLiteral("Year closed by %1 on %2"),
                                                       QStringLiteral("أغلق %1 السنة في %2"))
                                                       .arg(nameOf(*row.closedByName), day)
                                                 : say(QStringLiteral("Year closed on %1"), QStringLiteral("أُغلقت السنة في %1"))
                                                       .arg(day),
                                {}, 12));
    }
    return column(lines, 2);
}

// What a row can start, handed down from the body so that the table and the cards share the same
// behaviour.
struct RowActions {
    std::function<void(const std::string& month)> lock;
    // To the attention list, and to the statements being matched.
    std::function<void()> fix;
    std::function<void()> finish;
};

// The button is also the context of the connection, so the handler goes away together with it.
TvButton* blockerButton(const QString& label, const QString& key, const std::function<void()>& go) {
    auto* button = new TvButton(actionStyle(TvButtonKind::ghost, 36, 13), label);
    button->setObjectName(key);
    QObject::connect(button, &QPushButton::clicked, button, go);
    return button;
}

// The end of a row for an open month: buttons for what blocks it, then Lock, and the reason under
// them when it cannot be locked yet. A month can show both blocker buttons at once.
QWidget* openAction(const MonthLine& line, const RowActions& actions) {
    const QString month = text(line.month);
    auto* lock = new TvButton(actionStyle(TvButtonKind::primary, 36, 13),
                              say(QStringLiteral("Lock %1"), QStringLiteral("قفل %1")).arg(monthName(line.month)));
    lock->setObjectName(QStringLiteral("period-lock-") + month);
    // The reason decides alone: if there is one, the button is off and the text appears below. The
    // counts of items and statements only add buttons.
    lock->setEnabled(!line.reason);
    // Copies the month and the handler, since the line and the actions are references that may be
    // gone by the time of the click.
    QObject::connect(lock, &QPushButton::clicked, lock, [lock = actions.lock, month = line.month] { lock(month); });
    std::vector<QWidget*> buttons;
    // The sentence changes with the count, in two English and five Arabic forms; three items read
    // "Fix the 3 items first".
    if (line.itemsToFix > 0) {
        buttons.push_back(blockerButton(
            counted(line.itemsToFix, {QStringLiteral("Fix the item first"), QStringLiteral("Fix the %1 items first")},
                    {QStringLiteral("سوِّ العنصر أولًا"), QStringLiteral("سوِّ العنصرين أولًا"),
                     QStringLiteral("سوِّ العناصر الـ%1 أولًا"), QStringLiteral("سوِّ العناصر الـ%1 أولًا"),
                     QStringLiteral("سوِّ العناصر الـ%1 أولًا")}),
            QStringLiteral("period-fix-") + month, actions.fix));
    }
    if (line.statementsToFinish > 0) {
        buttons.push_back(blockerButton(
            counted(line.statementsToFinish,
                    {QStringLiteral("Finish matching the statement"), QStringLiteral("Finish matching the %1 statements")},
                    {QStringLiteral("أكمل مطابقة الكشف"), QStringLiteral("أكمل مطابقة الكشفين"),
                     QStringLiteral("أكمل مطابقة الكشوف الـ%1"), QStringLiteral("أكمل مطابقة الكشوف الـ%1"),
                     QStringLiteral("أكمل مطابقة الكشوف الـ%1")}),
            QStringLiteral("period-finish-") + month, actions.finish));
    }
    // Added last so that Lock stays at the end of the row whether or not blockers stand before it.
    buttons.push_back(lock);
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(row(buttons, 8, Qt::AlignVCenter), 0, Qt::AlignTrailing);
    if (line.reason) layout->addWidget(endLine(*line.reason, QStringLiteral("period-reason-") + month, 12));
    return holder;
}

// Shared by the table and the cards. A locked month needs its full row for the names and times,
// while an open one needs only its line.
QWidget* actionOf(const PeriodsData& data, const MonthLine& line, const RowActions& actions) {
    return line.locked ? lockedAction(rowOf(data, line.month)) : openAction(line, actions);
}

// One row per line, in the order given. The last column has no heading because it holds the
// actions.
QWidget* monthsTable(const PeriodsData& data, const std::vector<MonthLine>& lines, const RowActions& actions) {
    std::vector<TvTableRow> rows;
    for (const MonthLine& line : lines) {
        rows.push_back({QStringLiteral("period-") + text(line.month),
                        {new TextView(monthTitle(line.month), {.size = 14, .weight = QFont::DemiBold}),
                         new TextView(line.attention, {.size = 14}), statusChip(line.locked),
                         actionOf(data, line, actions)}});
    }
    auto* table = new TvTable({{say(QStringLiteral("Month"), QStringLiteral("الشهر")), 3},
                               {say(QStringLiteral("Needs attention"), QStringLiteral("يحتاج انتباهك")), 4},
                               {say(QStringLiteral("Status"), QStringLiteral("الحالة")), 2},
                               {QString(), 5, true}},
                              std::move(rows), 72);
    // An empty basis is passed as no subtitle at all, not as an empty one.
    const QString basis = readableDates(text(data.home.attention.basis));
    return tablePanel(monthsWords(), basis.isEmpty() ? std::nullopt : std::optional<QString>(basis), nullptr, table);
}

// The phone form of the table: the same title, chip, attention text and action for each month,
// under the same "period-" names.
QWidget* monthCards(const PeriodsData& data, const std::vector<MonthLine>& lines, const RowActions& actions) {
    std::vector<QWidget*> parts{subheading(monthsWords())};
    for (const MonthLine& line : lines) {
        auto* title = new TextView(monthTitle(line.month), {.size = 15, .weight = QFont::DemiBold});
        auto* head = new QWidget;
        auto* headLayout = new QHBoxLayout(head);
        headLayout->setContentsMargins(0, 0, 0, 0);
        // The title takes the free width, which pushes the chip to the far end.
        headLayout->addWidget(title, 1);
        headLayout->addWidget(statusChip(line.locked));
        auto* panel = new ToveraPanel(column({head, noteText(line.attention), actionOf(data, line, actions)}, 8), EdgeInsets::all(16));
        panel->setObjectName(QStringLiteral("period-") + text(line.month));
        parts.push_back(panel);
    }
    return column(parts, 10);
}

// Needs data.year to be set; the caller tests it. `over` is the widget the close dialog opens
// over.
QWidget* yearPanel(const AccountingScope& scope, const PeriodsData& data, bool phone, std::function<void()> reload,
                   QWidget* over) {
    const FiscalYear& year = *data.year;
    // Ends at profitTo and not at the year's last day, so the dates shown match the days the
    // profit was read for.
    const QString period = showDate(text(year.from())) + QStringLiteral(" – ") + showDate(text(data.profitTo));
    const int labelWidth = phone ? 150 : 320;
    // The right to close is part of the reason, so a user without it sees the button off with the
    // text below it.
    const YearReason reason = yearReason(year, scope.workspace().can("close"));
    auto* close = new TvButton(actionStyle(TvButtonKind::primary, 52), say(QStringLiteral("Close the year"), QStringLiteral("إغلاق السنة")));
    close->setObjectName(QStringLiteral("year-close"));
    close->setEnabled(reason.closable);
    QPointer<QWidget> opener(over);
    // The dialog gets the profit and the period of this reading, the same figures the panel shows.
    // The guard skips it if the body has gone.
    QObject::connect(close, &QPushButton::clicked, close, [opener, scope, reload, data, period] {
        if (opener) showCloseYear(opener, scope, reload, data.profit, period, *data.year);
    });
    auto* why = new TextView(reason.text, {.size = 12, .color = &ToveraColors::mutedText});
    why->setObjectName(QStringLiteral("year-reason"));
    return settingsPanel(
        say(QStringLiteral("Close the year %1"), QStringLiteral("إغلاق سنة %1")).arg(year.year),
        say(QStringLiteral("Moves the year's profit to retained earnings and locks the year for good"),
            QStringLiteral("ينقل ربح السنة إلى الأرباح المحتجزة ويقفل السنة نهائيًا")),
        {labelledValue(say(QStringLiteral("Profit so far · %1"), QStringLiteral("الربح حتى الآن · %1")).arg(period),
                       strongValue(moneyOrNotShown(scope, data.profit), QStringLiteral("year-profit")), labelWidth),
         labelledValue(say(QStringLiteral("Months locked"), QStringLiteral("الشهور المقفلة")),
                       strongValue(lockedSummary(year), QStringLiteral("year-locked")), labelWidth),
         column({close, why}, 6)});
}

// The months and the year's panel of one reading; a new reading shows anew.
class PeriodsBody : public QWidget {
public:
    PeriodsBody(const AccountingScope& scope, const AccountingLinks& links, std::function<void()> reload)
        : scope_(scope), links_(links), reload_(std::move(reload)), layout_(new QVBoxLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
    }

    // Puts a new reading in place of the one shown, and has to be called once after the
    // constructor. All the closures made here share this reading.
    void show(const PeriodsData& data) {
        QPointer<PeriodsBody> self(this);
        const AccountingScope scope = scope_;
        const std::function<void()> reload = reload_;
        // The links are copied into the two navigation actions, so these do not need the body.
        // Locking does need it, as the place its dialog opens over, and does nothing without it.
        const RowActions actions{
            .lock =
                [self, scope, data, reload](const std::string& month) {
                    if (self) showLockMonth(self, scope, self->links_, data.home, month, reload);
                },
            .fix = [navigate = links_.navigate] { navigate(QStringLiteral("/accounting/attention")); },
            .finish = [navigate = links_.navigate, route = statementsToFinishRoute(data.statementsBeingMatched)] {
                navigate(route);
            }};
        replaceHeld(layout_, held_, new PhoneSwitch([self, scope, data, actions, reload](bool phone) -> QWidget* {
                        // Worked out each time the builder runs, so today's date and the right to
                        // close are those of that moment, while the months and counts stay those
                        // of the reading.
                        const std::vector<MonthLine> lines =
                            monthLines(data.periods, data.home.attention.blockingItems,
                                       data.home.attention.statementsInProgress, todayIso(), scope.workspace().can("close"));
                        std::vector<QWidget*> parts{phone ? monthCards(data, lines, actions) : monthsTable(data, lines, actions)};
                        // The months are shown even when no fiscal year was found; only the panel
                        // under them is left out.
                        if (data.year) parts.push_back(yearPanel(scope, data, phone, reload, self));
                        return column(parts, 24);
                    }));
    }

private:
    AccountingScope scope_;
    AccountingLinks links_;
    std::function<void()> reload_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
};

}  // namespace

// Joins the reading to the page: the first result builds a PeriodsBody, and later ones go to
// show() of that same body.
QWidget* periodsTab(const AccountingScope& scope, const AccountingLinks& links) {
    QWidget* body = loaded<PeriodsData>(
        [scope] { return readPeriods(scope); },
        [scope, links](const PeriodsData& data, Loaded::Reload reload) -> QWidget* {
            // What reload returns is dropped, since the body and its dialogs only need to start a
            // reading and do not wait for it.
            auto* periods = new PeriodsBody(scope, links, [reload] { static_cast<void>(reload()); });
            periods->show(data);
            return periods;
        },
        [](QWidget* content, const PeriodsData& data) { static_cast<PeriodsBody*>(content)->show(data); });
    return settingsPage(scope, links, SettingsTab::periods, body);
}

}  // namespace tovera::settings
