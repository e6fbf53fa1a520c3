/*
 * Shows a month of expenses with key figures, monthly drafts to confirm and filters by month,
 * branch and category. ExpensesScreen holds the chosen filters; its loader passes them to
 * readList, and the result goes to expensesListBody, which builds a fresh ListBody. A filter
 * change stores the new value in the screen and then raises its reload key, so the data is read
 * again and the body rebuilt instead of being updated in place. The free functions at the top do
 * the month arithmetic and the sums that the body relies on.
 */
#include "features/accounting/expenses/expenses_screen.h"

#include <QDate>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/branch_choices.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expenses_api.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/home/home_api.h"
#include "features/accounting/settings/settings_words.h"
#include "protocol/accounting/attention.h"
#include "protocol/accounting/expenses.h"
#include "protocol/accounting/settings_choices.h"
#include "protocol/core/business_days.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"
#include "ui/counted_words.h"

namespace tovera {

namespace expenses {

// Lists months newest first, from current back to the month of startDate, 24 at most. With current
// "2024-02" and a start of "2023-12-15" it gives "2024-02", "2024-01", "2023-12". A start date
// shorter than seven characters counts as the current month, which leaves that one month. current
// must begin with "YYYY-MM", because std::stoi throws on text without digits.
std::vector<std::string> expenseMonths(const std::string& current, const std::string& startDate) {
    const std::string start = startDate.size() >= 7 ? startDate.substr(0, 7) : current;
    std::vector<std::string> months;
    int year = std::stoi(current.substr(0, 4));
    int month = std::stoi(current.substr(5, 2));
    while (months.size() < 24) {
        // Seven characters and the terminator: exactly what a four-digit year needs.
        char text[8];
        std::snprintf(text, sizeof text, "%04d-%02d", year, month);
        months.emplace_back(text);
        // Zero-padded "YYYY-MM" texts sort in calendar order, so comparing them as strings is
        // enough. The test comes after the append, so the start month itself is listed, and a
        // start later than current still yields the current month.
        if (months.back() <= start) break;
        // Stepping back from January: month 1 becomes 0, which turns into 12 of the year before.
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    return months;
}

// The day count comes from QDate, so leap years are covered: "2024-02" gives "2024-02-29" and
// "2023-02" gives "2023-02-28".
std::string lastDayOf(const std::string& month) {
    const QDate first(std::stoi(month.substr(0, 4)), std::stoi(month.substr(5, 2)), 1);
    return month + "-" + QString::number(first.daysInMonth()).rightJustified(2, QLatin1Char('0')).toStdString();
}

// Adds in whole units with BigInteger, so no rounding or overflow creeps in however many rows
// there are. The status must match exactly, and without a matching row the sum is 0.
BigInteger sumOf(const std::vector<Expense>& rows, const std::string& status) {
    BigInteger sum = 0;
    for (const Expense& row : rows) {
        if (row.status == status) sum += accounting::units(qtext(row.total));
    }
    return sum;
}

}  // namespace expenses

namespace {

// Shared by the code that writes row keys and the tap handler that cuts the prefix off to get the
// expense id back; both must use the same text.
const QString kRowPrefix = QStringLiteral("expense-row-");

using namespace expenses;
using accounting::money;

using ListData = ExpensesMonth;

// Takes its arguments by value because a coroutine keeps them in its own frame: references could
// dangle once it suspends. Each request is awaited before the next one is made. A failure in any
// of them except the attention items leaves this function and fails the whole load.
QCoro::Task<ListData> readList(CloudExpensesApi api, CloudHomeApi home, std::string month, std::optional<std::string> branch,
                               std::optional<std::string> category) {
    // The month's rows are asked for without a status, so posted, waiting and other rows arrive
    // together and the body sorts them out for its figures.
    ListData data;
    QCoro::Task<ExpensePage> rows =
        api.expenses(branch, {.from = month + "-01", .to = lastDayOf(month), .categoryId = category});
    data.month = co_await std::move(rows);
    // Drafts follow the branch filter but neither the month nor the category, so a monthly draft
    // from an earlier month still turns up for confirmation.
    QCoro::Task<ExpensePage> drafts = api.expenses(branch, {.status = "DRAFT"});
    data.drafts = co_await std::move(drafts);
    QCoro::Task<std::vector<ExpenseTemplate>> templates = api.templates();
    data.templates = co_await std::move(templates);
    // The attention items feed just the payout count, so a failure here must not hide the
    // expenses. data.attention then stays empty and the count is 0. Exceptions of other types
    // still pass through.
    try {
        QCoro::Task<std::vector<AttentionItem>> attention = home.attention();
        data.attention = co_await std::move(attention);
    } catch (const AccountingFailure&) {
        // Unreadable attention items count as none.
    }
    QCoro::Task<std::vector<settings::ExpenseCategory>> categories = api.categories();
    data.categories = co_await std::move(categories);
    co_return data;
}

// Reads the two digits after "YYYY-": "2024-03" gives 3 and so index 2 in the list of names.
// Numbers above 12 are held at 12, and text that is too short or has no positive number there
// falls back to the first month, so the index stays within 0 to 11. The year is not part of the
// result.
QString monthName(const std::string& month) {
    const bool number = month.size() >= 7 && QString::fromStdString(month.substr(5, 2)).toInt() > 0;
    const int at = number ? std::clamp(QString::fromStdString(month.substr(5, 2)).toInt(), 1, 12) : 1;
    return ToveraLanguage::tr(settings::monthNames()[static_cast<std::size_t>(at - 1)]);
}

// The category name follows the current language; the note, where there is one, is shown as it was
// written.
QString rowTitle(const Expense& row) {
    QString title = qtext(row.category(ToveraLanguage::isArabic()));
    if (row.note) title += QStringLiteral(" · ") + qtext(*row.note);
    return title;
}

QString currencyMoney(const AccountingScope& scope, const std::string& amount) {
    return accountingMoney(scope.workspace().currency(), qtext(amount), ToveraLanguage::isArabic());
}

// A key figure: the value large in its tone's colour, the label and the basis line.
QWidget* figureTile(const QString& key, const QString& value, const QString& label, const QString& basis, std::optional<TvTone> tone) {
    // Warn is the one tone that changes the figure's colour; any other tone, or none, keeps the
    // plain text colour.
    TvColor colour = &ToveraColors::text;
    if (tone == TvTone::warn) colour = &ToveraColors::accent;
    // A figure never wraps: it shrinks to the tile's width.
    auto* figure = new FittedText(value, {24, QFont::Bold, colour});
    figure->setObjectName(key);
    // Money keeps its own reading direction whatever the language of the page, so signs and digits
    // do not change places in Arabic.
    figure->setTextDirection(moneyDirection());
    QWidget* body = column({figure, new TextView(label, {14, QFont::Medium, &ToveraColors::text}), noteText(basis)}, 6);
    // Stretched to the row's tallest tile, the tile keeps its texts together at the top.
    static_cast<QVBoxLayout*>(body->layout())->addStretch(1);
    auto* tile = new ToveraPanel(body, EdgeInsets::all(16));
    tile->setObjectName(key + QStringLiteral("-tile"));
    return tile;
}

// Text and tone both come from expenseStatus, so the chip in the table and the one on a phone card
// agree for the same expense.
TvCellPart statusChip(const AccountingScope& scope, const Expense& row) {
    const StatusLine status = expenseStatus(scope, row);
    TvCellPart chip = TvCellPart::chipOf(status.text, status.tone);
    chip.key = QStringLiteral("expense-status-") + qtext(row.id);
    return chip;
}

// Trailing alignment lines the amounts up at the end of their column, while the separate text
// direction governs the order inside the amount.
TvCellPart amountPart(const Expense& row, const QString& amount) {
    TvCellPart part = TvCellPart::textOf(amount, {15, QFont::DemiBold, &ToveraColors::text});
    part.direction = moneyDirection();
    part.alignment = Qt::AlignTrailing;
    part.key = QStringLiteral("expense-total-") + qtext(row.id);
    return part;
}

TvRowCell oneLine(TvCellPart part) { return {.lines = {{.parts = {std::move(part)}}}}; }

TvRowCell plainCell(const QString& text, int size = 14, int maxLines = 0) {
    return oneLine(TvCellPart::textOf(text, {static_cast<qreal>(size), QFont::Normal, &ToveraColors::text}, maxLines));
}

// Builds the whole list once, in its constructor, from data already read. It keeps copies of the
// scope and the links but not of the data or the filters, so nothing here changes afterwards: a
// new choice or a confirmed draft calls back into the filters, and their owner replaces this
// widget. The panels and buttons come from the private methods, each returning a widget for the
// constructor to place.
class ListBody : public QWidget {
public:
    using Filters = ExpensesFilters;

    ListBody(const AccountingScope& scope, const AccountingLinks& links, const ListData& data, Filters filters, bool phone)
        : scope_(scope), links_(links) {
        const std::optional<std::string> limit = approvalLimit(scope_);
        const QString month = monthName(filters.month);
        const std::vector<Expense>& rows = data.month.items;
        // The service may send fewer rows than the month holds. With 100 rows received and a total
        // of 130 the list is capped, and the texts below speak of the latest 100. The cast avoids
        // comparing an unsigned size with a signed total.
        const bool capped = static_cast<std::int64_t>(rows.size()) < data.month.total;
        std::vector<QWidget*> parts;
        parts.push_back(filterRow(data, filters, phone));

        // The same posted text goes to the first tile and to the table's subtitle, so the two
        // cannot disagree.
        const std::string posted = moneyText(sumOf(rows, "POSTED"));
        const std::string waiting = moneyText(sumOf(rows, "WAITING_APPROVAL"));
        long long waitingCount = 0;
        // Counted over the same rows as the waiting sum, so the tile's amount and its count belong
        // together.
        for (const Expense& row : rows) waitingCount += row.status == "WAITING_APPROVAL" ? 1 : 0;
        long long payouts = 0;
        // Attention items can have other reasons; just the payouts without a category are counted.
        // The items are read without a branch or a month, so this figure does not move with the
        // filters.
        for (const AttentionItem& item : data.attention) payouts += item.reason == "NO_CATEGORY" ? 1 : 0;
        long long active = 0;
        for (const ExpenseTemplate& stored : data.templates) active += stored.status == "ACTIVE" ? 1 : 0;
        // Only the rows received are summed: a capped month says so rather than passing the sum off as the month's.
        const QString postedBasis =
            capped ? say(u"Posted rows among the latest %1 of %2; waiting, drafts and declined are not counted",
                         u"الصفوف المُرحّلة بين أحدث %1 في %2؛ المنتظرة والمسودات والمرفوضة لا تُحتسب")
                         .arg(rows.size())
                         .arg(month)
                   : say(u"All posted rows of %1; waiting, drafts and declined are not counted",
                         u"كل الصفوف المُرحّلة في %1؛ المنتظرة والمسودات والمرفوضة لا تُحتسب")
                         .arg(month);
        // The waiting tile names the approval limit when one is set, and turns to the warning tone
        // as soon as one row waits.
        std::vector<QWidget*> tiles{
            figureTile(QStringLiteral("expenses-posted"), money(scope_, qtext(posted)), say(u"Posted this month", u"المُرحّل هذا الشهر"),
                       postedBasis, std::nullopt),
            figureTile(QStringLiteral("expenses-waiting"), money(scope_, qtext(waiting)),
                       limit ? say(u"Waiting · above %1", u"بانتظار الموافقة · أكثر من %1").arg(money(scope_, qtext(*limit)))
                             : say(u"Waiting for approval", u"بانتظار الموافقة"),
                       say(u"%1 waiting for the owner or someone with \"Approve above the limit\"",
                           u"%1 بانتظار المالك أو شخص لديه صلاحية \"الموافقة فوق الحد\"")
                           .arg(waitingCount),
                       waitingCount > 0 ? std::optional(TvTone::warn) : std::nullopt)};
        // A phone has room for two tiles. The payout count then becomes a note under the row, and
        // the number of active monthly expenses is left out.
        if (!phone) {
            tiles.push_back(figureTile(QStringLiteral("expenses-no-category"), QString::number(payouts),
                                       say(u"Payouts need a category", u"مسحوبات تحتاج تصنيفًا"),
                                       say(u"Management payouts without a category, in Needs attention",
                                           u"مسحوبات إدارية بلا تصنيف، في يحتاج انتباهك"),
                                       payouts > 0 ? std::optional(TvTone::warn) : std::nullopt));
            tiles.push_back(figureTile(QStringLiteral("expenses-monthly-count"), QString::number(active),
                                       say(u"Monthly expenses set", u"مصروفات شهرية مُعدّة"),
                                       say(u"Active ones; each makes a draft on its day", u"النشطة؛ كل منها ينشئ مسودة في يومه"),
                                       std::nullopt));
        }
        auto* tileRow = new QWidget;
        auto* tileLine = new QHBoxLayout(tileRow);
        tileLine->setContentsMargins(0, 0, 0, 0);
        tileLine->setSpacing(phone ? 12 : 20);
        // The tiles of the row stand equally tall.
        for (QWidget* tile : tiles) tileLine->addWidget(tile, 1);
        parts.push_back(tileRow);
        if (phone && payouts > 0) {
            // The singular English text has no placeholder and the plural takes the count; the
            // Arabic text takes the count in both cases.
            const QString english = payouts == 1 ? QStringLiteral("1 payout needs a category: Needs attention › Classify.")
                                                 : QStringLiteral("%1 payouts need a category: Needs attention › Classify.").arg(payouts);
            parts.push_back(noteText(ToveraLanguage::tr(english, QStringLiteral("%1 مسحوبات تحتاج تصنيفًا: يحتاج انتباهك › صنّف.").arg(payouts)),
                                     QStringLiteral("expenses-payouts-note")));
        }
        // draftsPanel returns null when there is nothing to confirm, and a null must not reach the
        // column.
        if (QWidget* drafts = draftsPanel(data.drafts.items, filters.reload, phone)) parts.push_back(drafts);
        // Shown to someone who cannot approve, and then only while something waits: it tells them
        // whom to turn to.
        if (!scope_.workspace().can("approve") && waitingCount > 0) {
            parts.push_back(noteText(say(u"Expenses waiting for approval:", u"مصروفات بانتظار الموافقة:") + QLatin1Char(' ') + whoCanApproveText(),
                                     QStringLiteral("expenses-who-approves")));
        }
        parts.push_back(phone ? cards(rows) : table(data.month, month, capped, posted));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(column(parts, 24));
    }

private:
    TvButton* monthlyButton() {
        auto* button = new TvButton(actionStyle(TvButtonKind::secondary, 46), say(u"Monthly expenses", u"المصروفات الشهرية"));
        button->setObjectName(QStringLiteral("expenses-monthly"));
        // Passing this as the context ends the connection together with the body, so the handler
        // cannot run on a destroyed object.
        connect(button, &QPushButton::clicked, this, [this] { links_.navigate(QStringLiteral("/accounting/expenses/monthly")); });
        return button;
    }
    TvButton* newButton() {
        auto* button = new TvButton(actionStyle(TvButtonKind::primary, 46), say(u"New expense", u"مصروف جديد"));
        button->setObjectName(QStringLiteral("expenses-new"));
        // The button stays visible but disabled for a user without the "post" permission.
        button->setEnabled(scope_.workspace().can("post"));
        connect(button, &QPushButton::clicked, this, [this] { links_.navigate(QStringLiteral("/accounting/expenses/new")); });
        return button;
    }

    // Each field starts on the value in filters and reports a new choice through the matching
    // setter, which leads to a reload and a new body. On a phone the fields are stacked and the
    // two buttons are left out, because cards() puts them after the rows.
    QWidget* filterRow(const ListData& data, const Filters& filters, bool phone) {
        PickField<std::string>::Choices months;
        // While no settings are loaded the start date is empty, and expenseMonths then offers the
        // current month alone.
        for (const std::string& month : expenseMonths(todayIso().substr(0, 7), scope_.workspace().settings()
                                                                                   ? scope_.workspace().settings()->accountingStartDate
                                                                                   : std::string())) {
            // The year is added because the choices can span more than one: "2024-03" and
            // "2023-03" would otherwise read the same.
            months.emplace_back(month, monthName(month) + QLatin1Char(' ') + qtext(month.substr(0, 4)));
        }
        auto* month = new PickField<std::string>(filters.month, std::move(months), filters.setMonth, QStringLiteral("expenses-month"));
        auto* branch = new PickField<std::optional<std::string>>(filters.branch, branchChoices(scope_.workspace().session()),
                                                                 filters.setBranch, QStringLiteral("expenses-branch"));
        // A user who is not the owner, has branches and has chosen none gets a field with no
        // selection. Otherwise it could name a branch although the request was sent without one.
        if (!signedInOwner(scope_.workspace().session()) && !scope_.workspace().session().branches().empty() && !filters.branch) {
            branch->setCurrentIndex(-1);
        }
        // The empty value stands for every category: readList passes it on and the request carries
        // no category.
        PickField<std::optional<std::string>>::Choices categories{{std::nullopt, say(u"All categories", u"كل الفئات")}};
        for (const settings::ExpenseCategory& category : expenseCategories(data.categories)) {
            categories.emplace_back(category.id, categoryName(category));
        }
        auto* category = new PickField<std::optional<std::string>>(filters.category, std::move(categories), filters.setCategory,
                                                                   QStringLiteral("expenses-category"));
        if (phone) return column({month, branch, category}, 12);
        // Three choices and two buttons do not share one line at a desk's width: the buttons stand under them, at the end.
        return column({tovera::filterRow({{month, 220}, {branch, 200}, {category, 200}}, {}),
                       tovera::filterRow({}, {monthlyButton(), newButton()})},
                      12);
    }

    // Gives each draft made by a monthly expense its two lines of text, an Open button and a
    // confirm button. Drafts written by hand are skipped, so the result can be null even when
    // drafts is not empty.
    QWidget* draftsPanel(const std::vector<Expense>& drafts, const std::function<void()>& reload, bool phone) {
        std::vector<QWidget*> lines;
        const CloudExpensesApi api = expensesApiOf(scope_);
        const bool post = scope_.workspace().can("post");
        for (const Expense& draft : drafts) {
            if (!draft.fromMonthly) continue;
            const QString id = qtext(draft.id);
            const QString first = accounting::dotted({rowTitle(draft), branchName(scope_, draft.branchId)});
            const QString second = formatBusinessDate(qtext(draft.date), ToveraLanguage::isArabic()) + QStringLiteral(" · ") +
                                   currencyMoney(scope_, draft.total) + QStringLiteral(" · ") + paidFromText(draft);
            auto* open = new TvButton(tvButton(TvButtonKind::ghost), say(u"Open", u"فتح"));
            open->setObjectName(QStringLiteral("expense-open-") + id);
            connect(open, &QPushButton::clicked, this, [this, id] { links_.navigate(QStringLiteral("/accounting/expenses/") + id); });
            // Without the "post" permission the action stays empty, and the button is still
            // created with it.
            SubmitButton::Action confirm;
            // The captures are read before the co_await and the task is a local of the coroutine,
            // so nothing in this body depends on the closure once it has suspended.
            if (post) confirm = [api, draftId = draft.id]() -> QCoro::Task<void> {
                QCoro::Task<Expense> sending = api.action(draftId, "submit");
                co_await std::move(sending);
            };
            // The label tells beforehand what the submit will lead to; the request is the same
            // either way. With a limit of 1000.00, a draft of 1000.00 reads "Confirm and post" and
            // one of 1000.01 reads "Send for approval". Both outcomes reload, so after a lost
            // answer the list shows what the service really holds.
            auto* submit = new SubmitButton({.label = aboveLimit(scope_, accounting::units(qtext(draft.total)))
                                                          ? say(u"Send for approval", u"إرسال للموافقة")
                                                          : say(u"Confirm and post", u"تأكيد وترحيل"),
                                             .action = std::move(confirm),
                                             .list = expensesWords(),
                                             .onUnconfirmed = reload,
                                             .onDone = reload,
                                             .key = QStringLiteral("expense-confirm-") + id});
            auto* texts = column({new TextView(first, {15, QFont::Medium, &ToveraColors::text}), noteText(second)}, 2);
            if (phone) {
                // The texts take the phone's width; the buttons go under them.
                lines.push_back(column({texts, row({open, submit}, 12, Qt::AlignTop)}, 8));
                continue;
            }
            auto* line = new QWidget;
            auto* layout = new QHBoxLayout(line);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(12);
            // The texts take the width that is left, and the buttons keep their own size at the
            // top of the line.
            layout->addWidget(texts, 1);
            layout->addWidget(open, 0, Qt::AlignTop);
            layout->addWidget(submit, 0, Qt::AlignTop);
            lines.push_back(line);
        }
        if (lines.empty()) return nullptr;
        auto* panel = new TitledPanel({.title = say(u"Monthly expenses to confirm", u"مصروفات شهرية للتأكيد"),
                                       .subtitle = say(u"Made by a monthly expense on its day. Nothing posts until you confirm it.",
                                                       u"أنشأها مصروف شهري في يومه. لا يُرحّل شيء حتى تؤكده."),
                                       .child = column(lines, 12)});
        panel->setObjectName(QStringLiteral("expenses-drafts"));
        return panel;
    }

    // The rows drawn from a model, a tap on one opening its expense.
    TvRowsTable* rowsTable(std::vector<TvColumn> columns, std::vector<TvRowData> rows, std::optional<TvRowCards> cards) {
        // Wide layouts pass no cards and get plain columns; the phone list passes a card style.
        // Either way the rows must have one cell per column, in column order.
        auto* table = new TvRowsTable(std::move(columns), 56);
        if (cards) table->setCards(*cards);
        table->setRows(std::move(rows));
        // A key such as "expense-row-42" opens "/accounting/expenses/42"; keys without the prefix
        // are ignored. The navigate function is captured as a copy, so the handler does not reach
        // through this.
        connect(table, &TvRowsTable::rowTapped, this, [navigate = links_.navigate](const QString& key) {
            if (key.startsWith(kRowPrefix)) navigate(QStringLiteral("/accounting/expenses/") + key.mid(kRowPrefix.size()));
        });
        return table;
    }

    QWidget* noRows() {
        auto* none = noteText(say(u"No expense in this view.", u"لا توجد مصروفات في هذا العرض."), QStringLiteral("expenses-none"));
        none->setContentsMargins(24, 24, 24, 24);
        return none;
    }

    // The phone form of the list: title and details in the first cell, amount above status in the
    // second. With no rows the table is left out and a note takes its place, but the two buttons
    // always follow.
    QWidget* cards(const std::vector<Expense>& rows) {
        std::vector<QWidget*> parts;
        std::vector<TvRowData> cards;
        cards.reserve(rows.size());
        for (const Expense& row : rows) {
            const QString detail = accounting::shortDay(qtext(row.date)) + QStringLiteral(" · ") + branchName(scope_, row.branchId) +
                                   QStringLiteral(" · ") + paidFromText(row);
            cards.push_back({.key = kRowPrefix + qtext(row.id),
                             .cells = {tvTwoLineCell(rowTitle(row), detail),
                                       {.lines = {{.parts = {amountPart(row, money(scope_, qtext(row.total)))}}, {.parts = {statusChip(scope_, row)}}},
                                        .spacing = 4}},
                             .tappable = true});
        }
        if (!cards.empty()) parts.push_back(rowsTable({{QString(), 5}, {QString(), 3, true}}, std::move(cards), kTvListCards));
        if (rows.empty()) parts.push_back(noRows());
        parts.push_back(newButton());
        parts.push_back(monthlyButton());
        return column(parts, 8);
    }

    // The title counts page.total, every expense of the view, while the rows are those received;
    // when these differ, the title adds how many are shown. The caller hands in capped and posted
    // so that the tiles and this panel use one result.
    QWidget* table(const ExpensePage& page, const QString& month, bool capped, const std::string& posted) {
        // counted settles the number and the plural form and leaves %2 open for the month: a total
        // of 3 in March reads "3 expenses in March".
        QString title = counted(page.total, {QStringLiteral("1 expense in %2"), QStringLiteral("%1 expenses in %2")},
                                {QStringLiteral("مصروف واحد في %2"), QStringLiteral("مصروفان في %2"), QStringLiteral("%1 مصروفات في %2"),
                                 QStringLiteral("%1 مصروفًا في %2"), QStringLiteral("%1 مصروف في %2")})
                            .arg(month);
        if (capped) title += say(u" · showing the latest %1", u" · يظهر أحدث %1").arg(page.items.size());
        const QString sum = accountingAmount(qtext(posted));
        const QString subtitle = capped ? say(u"Posted %1 = posted rows among the latest %2; waiting, drafts and declined ones are not counted",
                                              u"المُرحّل %1 = الصفوف المُرحّلة بين أحدث %2؛ المنتظرة والمسودات والمرفوضة لا تُحتسب")
                                              .arg(sum)
                                              .arg(page.items.size())
                                        : say(u"Posted %1 = all posted rows; waiting, drafts and declined ones are not counted",
                                              u"المُرحّل %1 = كل الصفوف المُرحّلة؛ المنتظرة والمسودات والمرفوضة لا تُحتسب")
                                              .arg(sum);
        QWidget* child = nullptr;
        if (page.items.empty()) {
            child = noRows();
        } else {
            std::vector<TvRowData> rows;
            rows.reserve(page.items.size());
            for (const Expense& row : page.items) {
                // The six cells stand in the order of the six columns below; a change to one list
                // needs the same change in the other.
                rows.push_back({.key = kRowPrefix + qtext(row.id),
                                .cells = {plainCell(accounting::shortDay(qtext(row.date))), plainCell(rowTitle(row), 15, 2),
                                          plainCell(branchName(scope_, row.branchId)), plainCell(paidFromText(row), 14, 2),
                                          oneLine(amountPart(row, currencyMoney(scope_, row.total))), oneLine(statusChip(scope_, row))},
                                .tappable = true});
            }
            child = rowsTable({{say(u"Date", u"التاريخ"), 80},
                               {say(u"Expense", u"المصروف"), 220},
                               {say(u"Branch", u"الفرع"), 140},
                               {say(u"Paid from", u"دُفع من"), 170},
                               {say(u"Amount", u"المبلغ"), 180, true},
                               {say(u"Status", u"الحالة"), 260, true}},
                              std::move(rows), std::nullopt);
        }
        auto* panel = new TitledPanel({.title = title, .subtitle = subtitle, .child = child, .flush = true});
        panel->setObjectName(QStringLiteral("expenses-rows"));
        return panel;
    }

    AccountingScope scope_;
    AccountingLinks links_;
};

}  // namespace

// Makes the body without a parent, so the caller has to place it in a layout or delete it. The
// filters carry the callbacks and are moved in.
QWidget* expensesListBody(const AccountingScope& scope, const AccountingLinks& links, const ExpensesMonth& data,
                          ExpensesFilters filters, bool phone) {
    return new ListBody(scope, links, data, std::move(filters), phone);
}

// Starts on the current month with no branch or category chosen. The two functions given to loaded
// read the members when they run, not when they are made, which is how a reload picks up the
// latest choices.
ExpensesScreen::ExpensesScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links), month_(todayIso().substr(0, 7)) {
    // The callbacks can outlive the screen, for instance inside a confirmation still on its way.
    // The QPointer becomes null when the screen is destroyed, and the setters and reload then do
    // nothing.
    const QPointer<ExpensesScreen> self(this);
    body_ = accounting::loaded<ListData>(
        [self]() -> QCoro::Task<ListData> {
            return readList(expensesApiOf(self->scope_), homeApiOf(self->scope_), self->month_, self->branch_, self->category_);
        },
        [self](const ListData& data, accounting::LoadedBody::Reload) -> QWidget* {
            // Each setter stores its value before it calls reload, because the new read takes the
            // filters from the members; the other way round it could ask for the old ones.
            ExpensesFilters filters{
                .month = self->month_,
                .branch = self->branch_,
                .category = self->category_,
                .setMonth = [self](std::string month) { if (self) { self->month_ = std::move(month); self->reload(); } },
                .setBranch = [self](std::optional<std::string> branch) { if (self) { self->branch_ = std::move(branch); self->reload(); } },
                .setCategory = [self](std::optional<std::string> category) { if (self) { self->category_ = std::move(category); self->reload(); } },
                .reload = [self] { if (self) self->reload(); }};
            // The phone layout is decided anew at each build, from the screen as it is then.
            return expensesListBody(self->scope_, self->links_, data, std::move(filters), phoneLayout(self.data()));
        });
    // body_ has to exist by now, as the page takes it as its child. Reloads replace what body_
    // shows, while the title and subtitle around it stay.
    auto* page = new AccountingPage(
        scope_, {.title = say(u"Expenses", u"المصروفات"),
                 .permissions = {"post"},
                 .subtitle = say(u"Rent, salaries, electricity and everything else. Payouts taken from the drawer that still need a category wait in Needs attention.",
                                 u"الإيجار والرواتب والكهرباء وكل ما عدا ذلك. المسحوبات من الدرج التي تحتاج تصنيفًا تنتظر في يحتاج انتباهك."),
                 .titleKey = QStringLiteral("expenses-title"),
                 .children = {body_}});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

// Raising the counter gives a key that was not used before, so the body sees a change even when
// the filters are the same, as after a confirmed draft.
void ExpensesScreen::reload() { body_->setReloadKey(QString::number(++key_)); }

}  // namespace tovera
