/*
 * Shows the monthly expenses as a list beside the form for the chosen or new one. A loader reads
 * everything the page needs into one MonthlyData, which the screen keeps; draw() builds the whole
 * content from it together with `selected_` and `creating_`. Tapping a row or the "New" button
 * changes those two and redraws without a request. A change made in the form goes through saved(),
 * which gives the loader a new key, so the data is read again and the page is built around the
 * saved template.
 */
#include "features/accounting/expenses/monthly_expenses_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/expenses/expenses_api.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/expenses/monthly_expense_form.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {

namespace expenses {

// Arabic shows the bare number; the suffixes are for English only.
QString ordinalDay(long long day) {
    if (ToveraLanguage::isArabic()) return QString::number(day);
    const long long tens = day % 100;
    const long long ones = day % 10;
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" although they end in 1, 2 and 3, so the last two digits are checked
    // first: 12 gives tens 12 and "12th", while 22 gives tens 22, ones 2 and "22nd".
    if (tens < 11 || tens > 13) suffix = ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
    return QString::number(day) + QLatin1String(suffix);
}

}  // namespace expenses

namespace {

using namespace expenses;

// Reads one list after another. `api` is taken by value so that the coroutine frame has its own
// copy across the suspensions. The suppliers may fail, and `suppliers` then stays empty, which is
// distinct from a list with no entries; a failure of the other three leaves the coroutine and no
// MonthlyData is returned.
QCoro::Task<MonthlyData> readMonthly(CloudExpensesApi api) {
    MonthlyData data;
    try {
        QCoro::Task<std::vector<SupplierTerms>> suppliers = api.suppliers();
        data.suppliers = co_await std::move(suppliers);
    } catch (const AccountingFailure&) {
        // Without the suppliers the form offers no "Owed to".
    }
    QCoro::Task<std::vector<ExpenseTemplate>> templates = api.templates();
    data.templates = co_await std::move(templates);
    QCoro::Task<std::vector<settings::ExpenseCategory>> categories = api.categories();
    data.categories = co_await std::move(categories);
    QCoro::Task<std::vector<MoneyAccount>> accounts = api.moneyAccounts();
    data.accounts = co_await std::move(accounts);
    co_return data;
}

QWidget* templateChip(const ExpenseTemplate& stored) {
    return endChip(templateStatus(stored), QStringLiteral("monthly-status-") + qtext(stored.id));
}

}  // namespace

MonthlyExpensesScreen::MonthlyExpensesScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links) {
    const CloudExpensesApi api = expensesApiOf(scope_);
    const QPointer<MonthlyExpensesScreen> self(this);
    body_ = accounting::loaded<MonthlyData>([api]() { return readMonthly(api); },
                                            [self](const MonthlyData& data, accounting::LoadedBody::Reload) -> QWidget* {
                                                // Kept so that redraw() can build the page again
                                                // later without reading. Both this and the holder
                                                // must be set before redraw(), which otherwise does
                                                // nothing.
                                                self->data_ = std::make_shared<MonthlyData>(data);
                                                auto* holder = new QWidget;
                                                self->holder_ = new QVBoxLayout(holder);
                                                self->holder_->setContentsMargins(0, 0, 0, 0);
                                                // The page in `held_` belonged to the holder of the
                                                // previous load. It must be forgotten, or the
                                                // rebuild would treat it as the content of the new
                                                // holder.
                                                self->held_ = nullptr;
                                                self->redraw();
                                                return holder;
                                            });
    auto* page = new AccountingPage(scope_, {.title = say(u"Monthly expenses", u"المصروفات الشهرية"),
                                             .permissions = {"post"},
                                             .subtitle = say(u"Made each month as a draft on their day; you confirm them in Expenses.",
                                                             u"تُنشأ كل شهر كمسودة في يومها؛ تؤكدها من المصروفات."),
                                             .titleKey = QStringLiteral("monthly-title"),
                                             .children = {body_}});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

void MonthlyExpensesScreen::redraw() {
    if (data_ && holder_) rebuildPage(holder_, held_, draw(*data_));
}

// Every call makes new widgets, the form included, so text typed in an earlier form but not saved
// is not carried over. The phone or wide layout is chosen anew at each call too.
QWidget* MonthlyExpensesScreen::draw(const MonthlyData& data) {
    const QPointer<MonthlyExpensesScreen> self(this);
        const AccountingScope& scope = self->scope_;
        const bool phone = phoneLayout(self.data());
        const bool post = scope.workspace().can("post");
        const std::vector<ExpenseTemplate>& templates = data.templates;
        auto* add = new TvButton(actionStyle(TvButtonKind::primary, 44), say(u"+  New monthly expense", u"+  مصروف شهري جديد"));
        add->setObjectName(QStringLiteral("monthly-new"));
        add->setEnabled(post);
        // Clears the selection as well, because a selected template takes precedence over
        // `creating_` when the form is chosen below.
        QObject::connect(add, &QPushButton::clicked, self.data(), [self] { self->select(std::nullopt, true); });
        std::vector<QWidget*> list;
        if (templates.empty()) {
            list.push_back(noteText(say(u"No monthly expense yet. Add rent, salaries or internet once; each month makes its draft.",
                                        u"لا يوجد مصروف شهري بعد. أضف الإيجار أو الرواتب أو الإنترنت مرة واحدة؛ كل شهر ينشئ مسودته."),
                                    QStringLiteral("monthly-none")));
        } else if (phone) {
            for (const ExpenseTemplate& stored : templates) {
                auto* amount = new TextView(accounting::money(scope, qtext(stored.total)), {15, QFont::DemiBold, &ToveraColors::text});
                amount->setTextDirection(moneyDirection());
                auto* card = new ListItemCard(qtext(stored.name), say(u"Day %1 · %2", u"يوم %1 · %2").arg(stored.dayOfMonth).arg(paidFromText(stored)),
                                              column({amount, templateChip(stored)}, 4), self->selected_ == stored.id);
                card->setObjectName(QStringLiteral("monthly-row-") + qtext(stored.id));
                // The id is copied, as the tap comes long after the loop and a reload replaces the
                // data that `stored` refers to.
                card->setOnTap([self, id = stored.id] { self->select(id, false); });
                list.push_back(card);
            }
        } else {
            std::vector<TvTableRow> rows;
            for (const ExpenseTemplate& stored : templates) {
                auto* name = new TextView(qtext(stored.name), {15, QFont::Normal, &ToveraColors::text});
                name->setMaxLines(2);
                auto* amount = new TextView(accountingMoney(scope.workspace().currency(), qtext(stored.total), ToveraLanguage::isArabic()),
                                            {15, QFont::DemiBold, &ToveraColors::text});
                amount->setTextDirection(moneyDirection());
                amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
                auto* paid = new TextView(paidFromText(stored), {14, QFont::Normal, &ToveraColors::text});
                paid->setMaxLines(2);
                rows.push_back({.key = QStringLiteral("monthly-row-") + qtext(stored.id),
                                .cells = {name, new TextView(ordinalDay(stored.dayOfMonth), {14, QFont::Normal, &ToveraColors::text}), amount,
                                          paid, templateChip(stored)},
                                .selected = self->selected_ == stored.id,
                                .onTap = [self, id = stored.id] { self->select(id, false); }});
            }
            list.push_back(new TvTable({{say(u"Expense", u"المصروف"), 180},
                                        {say(u"Day", u"اليوم"), 55},
                                        {say(u"Amount", u"المبلغ"), 160, true},
                                        {say(u"Paid from", u"دُفع من"), 120},
                                        {say(u"Status", u"الحالة"), 240, true}},
                                       std::move(rows), 56));
        }
        const QString heading = templates.size() == 1 ? say(u"1 monthly expense", u"مصروف شهري واحد")
                                                      : say(u"%1 monthly expenses", u"%1 مصروفات شهرية").arg(templates.size());
        // The "New" button has one place per layout: in this panel's heading when wide, above the
        // list on a phone. The panel is flush only around the table, not around the note for an
        // empty list.
        auto* listPanel = new TitledPanel({.title = heading, .trailing = phone ? nullptr : add, .child = column(list, 8), .flush = !phone && !templates.empty()});
        listPanel->setObjectName(QStringLiteral("monthly-list"));
        // Stays null when the selected id is not among the templates, for example the empty id
        // passed after a lost answer to a create; with `creating_` false, no form is shown then.
        // It points into `data`, so the form is given a copy.
        const ExpenseTemplate* chosen = nullptr;
        for (const ExpenseTemplate& stored : templates) {
            if (!chosen && self->selected_ == stored.id) chosen = &stored;
        }
        QWidget* form = nullptr;
        if (chosen || self->creating_) {
            std::optional<ExpenseTemplate> shown = chosen ? std::optional<ExpenseTemplate>(*chosen) : std::nullopt;
            // Called when a request ends, which can be after this screen was destroyed, so `self`
            // is checked first.
            form = new MonthlyExpenseForm(scope, std::move(shown), data, [self](std::string id) { if (self) self->saved(std::move(id)); },
                                          self->links_.navigate);
        }
        auto* hint = new TitledPanel({.title = say(u"How monthly expenses work", u"كيف تعمل المصروفات الشهرية"),
                                      .child = new TextView(say(u"Pick one to change, pause or end it. On its day each month the books make a draft expense; it posts only when you confirm it in Expenses.",
                                                                u"اختر واحدًا لتغييره أو إيقافه مؤقتًا أو إنهائه. في يومه كل شهر تنشئ الدفاتر مسودة مصروف؛ لا تُرحّل إلا عندما تؤكدها من المصروفات."),
                                                            {14, QFont::Normal, &ToveraColors::text})});
        hint->setObjectName(QStringLiteral("monthly-hint"));
        std::vector<QWidget*> parts;
        if (phone) parts.push_back(add);
        if (form) {
            parts.push_back(twoColumns(listPanel, form, phone));
        } else if (phone) {
            parts.push_back(listPanel);
            parts.push_back(hint);
        } else {
            parts.push_back(twoColumns(listPanel, hint, phone));
        }
        return column(parts, 16);
}

void MonthlyExpensesScreen::select(std::optional<std::string> id, bool creating) {
    selected_ = std::move(id);
    creating_ = creating;
    // Selecting reads nothing: the loaded lists are drawn again around the new form.
    redraw();
}

// The selection is set before the reload starts, so that when the new data arrives the page opens
// the form on the template just saved. After a create, this turns the blank form into the form of
// the stored template.
void MonthlyExpensesScreen::saved(std::string id) {
    selected_ = std::move(id);
    creating_ = false;
    // The counter makes each key differ from the one before, so two saves of the same template in
    // a row both cause a read.
    body_->setReloadKey(QString::number(++key_));
}

}  // namespace tovera
