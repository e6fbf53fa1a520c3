/*
 * Shows one expense as a page whose body is rebuilt whole from the current data. The first show
 * starts load(); its answer goes through replace() into render(), which draws the expense, a
 * failure panel or a spinner, depending on which of expense_ and failure_ is set. content() stacks
 * the status sentence, the chip, the details and a side panel, and the status string picks both
 * the wording and the side panel. content() and the panel builders dereference expense_ without a
 * check, so it has to be set before they run.
 */
#include "features/accounting/expenses/expense_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/common/submit_lock.h"
#include "features/accounting/expenses/expense_controls.h"
#include "features/accounting/expenses/expenses_api.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/expenses.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using namespace expenses;
using accounting::money;

QString optionalText(const std::optional<std::string>& text) { return qtext(text.value_or("")); }

// Prepares the shared fragments first (who added it and when, what has not happened yet), then
// lets the first matching status return its sentence.
QString statusSentence(const AccountingScope& scope, const Expense& expense) {
    // The first ten characters of a timestamp are its date: "2025-03-09T14:20:00Z" gives
    // "2025-03-09". An empty or shorter createdAt falls back to the expense's own date.
    const QString dayText =
        accounting::day(qtext(expense.createdAt.size() >= 10 ? expense.createdAt.substr(0, 10) : expense.date));
    // Name and day go into one arg() call, which fills both placeholders in a single pass, so a
    // name that itself contains "%2" stays as written.
    const QString added = expense.createdByName
                              ? say(u"Added by %1 on %2", u"أضافه %1 في %2").arg(qtext(*expense.createdByName), dayText)
                              : say(u"Added on %1", u"أُضيف في %1").arg(dayText);
    // Worked out ahead of the status because the waiting, monthly draft and plain draft sentences
    // all end with it; the other statuses leave it unused.
    QString nothingYet;
    if (expense.paidFrom == "MONEY_ACCOUNT") {
        nothingYet = say(u"Nothing has left %1 yet.", u"لم يخرج شيء من %1 بعد.")
                         .arg(expense.moneyAccount ? qtext(expense.moneyAccount->name) : QString());
    } else if (expense.paidFrom == "PAY_LATER") {
        nothingYet = say(u"Nothing is owed to %1 yet.", u"لا شيء مستحق لـ %1 بعد.")
                         .arg(expense.supplierName ? qtext(*expense.supplierName) : say(u"the supplier", u"المورد"));
    } else {
        nothingYet = say(u"Nothing is recorded yet.", u"لم يُسجّل شيء بعد.");
    }
    // Gives a fragment that carries its own leading space, or an empty string without a name.
    // "Declined%1: %2" therefore starts "Declined by" and the name, or just "Declined:" with no
    // gap before the colon.
    const auto by = [](const std::optional<std::string>& name, const char16_t* english, const char16_t* arabic) {
        return name ? say(english, arabic).arg(qtext(*name)) : QString();
    };
    const std::string& status = expense.status;
    if (status == "WAITING_APPROVAL") {
        const QString limitWords = expense.approvalLimit
                                       ? say(u"%1 approval limit", u"حد الموافقة %1").arg(money(scope, qtext(*expense.approvalLimit)))
                                       : say(u"approval limit", u"حد الموافقة");
        return say(u"%1 · %2 is above the %3 (Settings › General), so it waits for the owner or someone with the \"Approve above the limit\" permission. %4",
                   u"%1 · %2 أكثر من %3 (الإعدادات › عام)، لذا ينتظر المالك أو شخصًا لديه صلاحية \"الموافقة فوق الحد\". %4")
            .arg(added, money(scope, qtext(expense.total)), limitWords, nothingYet);
    }
    // Has to come before the plain draft test, which matches monthly drafts too and would hide
    // this wording.
    if (status == "DRAFT" && expense.fromMonthly) {
        return say(u"Made by a monthly expense on its day: confirm it to post it. %1", u"أنشأه مصروف شهري في يومه: أكّده لترحيله. %1")
            .arg(nothingYet);
    }
    if (status == "DRAFT") {
        return say(u"Saved as a draft%1 on %2: nothing posts until it is sent. %3", u"حُفظ كمسودة%1 في %2: لا يُرحّل شيء حتى يُرسل. %3")
            .arg(by(expense.createdByName, u" by %1", u" بواسطة %1"), dayText, nothingYet);
    }
    // Either part may be missing: with entry 12 and no bill the sentence ends "posted as entry
    // 12.", with neither it ends "posted."
    if (status == "POSTED") {
        const QString asEntry = expense.entry ? say(u" as entry %1", u" بالقيد %1").arg(qtext(expense.entry->number)) : QString();
        const QString throughBill =
            expense.bill ? say(u" through supplier bill %1", u" عبر فاتورة المورد %1").arg(qtext(expense.bill->number)) : QString();
        return say(u"%1 · posted%2%3.", u"%1 · رُحّل%2%3.").arg(added, asEntry, throughBill);
    }
    if (status == "DECLINED") {
        return say(u"Declined%1: %2. Nothing was posted; it stays in the list with the reason.",
                   u"مرفوض%1: %2. لم يُرحّل شيء؛ يبقى في القائمة مع السبب.")
            .arg(by(expense.declinedByName, u" by %1", u" من %1"), optionalText(expense.declineReason));
    }
    if (status == "REVERSED") {
        const QString cancelledBy =
            expense.reversalEntry ? say(u" Entry %1 cancels it.", u" القيد %1 يلغيه.").arg(qtext(expense.reversalEntry->number)) : QString();
        return say(u"Reversed%1: %2.%3", u"معكوس%1: %2.%3")
            .arg(by(expense.reversedByName, u" by %1", u" من %1"), optionalText(expense.reverseReason), cancelledBy);
    }
    // A status that matches no branch above also ends up here, so a new status needs its own
    // branch before this line.
    return say(u"This draft was discarded; it never posted.", u"أُلغيت هذه المسودة؛ لم تُرحّل.");
}

// Compares the parsed amount rather than the text, so "0", "0.00" and "0.0000" all count as no
// VAT.
bool hasVat(const Expense& expense) { return accounting::units(qtext(expense.vat)) > 0; }

// The button is also the context object of the connection, so the callback goes away with it. The
// callback must own what it uses, since it runs long after the caller has returned.
TvButton* linkButton(const QString& label, const QString& key, std::function<void()> go) {
    auto* button = new TvButton(tvButton(TvButtonKind::ghost), label);
    button->setObjectName(key);
    QObject::connect(button, &QPushButton::clicked, button, std::move(go));
    return button;
}

}  // namespace

// Keeps its own copies of the scope and the links. page_ is made in the body because recordPage()
// needs this widget and holder_.
ExpenseScreen::ExpenseScreen(const AccountingScope& scope, const AccountingLinks& links, std::string expenseId,
                             std::optional<QString> notice, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links), id_(std::move(expenseId)), notice_(std::move(notice)),
      holder_(new QVBoxLayout), lock_(new SubmitLock(this)) {
    page_ = recordPage(this, scope_,
                       {.title = say(u"Expense", u"مصروف"), .permissions = {"post"}, .titleKey = QStringLiteral("expense-title")},
                       holder_);
    // Neither expense_ nor failure_ is set yet, so this first call draws the spinner and leaves
    // the general title in place.
    render();
}

// Defined here, where Expense is a complete type: the header only declares it, and the unique_ptr
// needs the full type to delete it.
ExpenseScreen::~ExpenseScreen() = default;

// Qt sends a show event each time the page is shown again; started_ lets only the first one read
// the expense.
void ExpenseScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    static_cast<void>(load());
}

// Rebuilds only when the width crosses between the phone and the wide layout, not on each resize
// step. Without an expense nothing is redrawn, and render() will measure the width itself once one
// arrives.
void ExpenseScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (expense_ && phone_ != phoneLayout(this)) render();
}

// The screen can be deleted while the request is under way, so after the wait members are reached
// only through self, which is then null. The API object is a local, so it lives in the coroutine's
// frame until the read ends.
QCoro::Task<void> ExpenseScreen::load() {
    const QPointer<ExpenseScreen> self(this);
    const CloudExpensesApi api = expensesApiOf(scope_);
    // Clears the state without drawing: a failure panel whose retry started this read stays
    // visible until the next render().
    failure_.reset();
    try {
        QCoro::Task<Expense> reading = api.expense(id_);
        Expense read = co_await std::move(reading);
        // An answer that arrives after the screen is gone is dropped.
        if (self) self->replace(std::move(read));
    } catch (const AccountingFailure& failure) {
        // A failed reload leaves the expense shown on screen.
        if (self && !self->expense_) {
            // Copied because the caught exception ends with this handler, while render() reads
            // failure_ later too.
            self->failure_ = std::make_unique<AccountingFailure>(failure);
            self->render();
        }
    }
}

// Frees the previous Expense, so a reference taken from *expense_ before this call is dangling
// after it. Code that waits for a request must read expense_ afresh afterwards.
void ExpenseScreen::replace(Expense expense) {
    expense_ = std::make_unique<Expense>(std::move(expense));
    // What the service holds now settles a change whose reply was lost.
    lock_->settle();
    // Comes last, because the page is built from the new expense_ and its actions follow the state
    // of the lock.
    render();
}

// The order of the tests is a priority: a loaded expense wins over a failure, and the spinner is
// left for the time before either exists.
void ExpenseScreen::render() {
    QWidget* next = nullptr;
    if (expense_) {
        // Remembers the layout this body is built for; resizeEvent() compares against it to decide
        // whether to build again.
        phone_ = phoneLayout(this);
        page_->setTitle(qtext(expense_->category(ToveraLanguage::isArabic())) + QStringLiteral(" · ") +
                        branchName(scope_, expense_->branchId));
        next = content(*phone_);
    } else if (failure_) {
        next = accountingFailurePanel(*failure_, [this] { static_cast<void>(load()); });
    } else {
        next = new TvSpinner;
    }
    rebuildPage(holder_, held_, next);
}

// Makes new widgets from expense_ on each call, so nothing typed or toggled in the old ones
// carries over by itself.
QWidget* ExpenseScreen::content(bool phone) {
    const Expense& expense = *expense_;
    const StatusLine status = expenseStatus(scope_, expense);
    auto* chip = new StatusChip(status.text, status.tone, true);
    chip->setObjectName(QStringLiteral("expense-status"));
    auto* chipRow = new QWidget;
    auto* chipLine = new QHBoxLayout(chipRow);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->addWidget(chip);
    chipLine->addStretch(1);
    auto* sentence = new TextView(statusSentence(scope_, expense), {15, QFont::Normal, &ToveraColors::mutedText});
    sentence->setObjectName(QStringLiteral("expense-sentence"));
    // The sentence stands under the title, as the page's subtitle; the chip opens the content.
    std::vector<QWidget*> parts{sentence, chipRow};
    // The notice is kept for the life of the screen, so it comes back with each rebuild, also
    // after an action has replaced the expense.
    if (notice_) parts.push_back(settings::errorLine(*notice_, QStringLiteral("expense-notice")));
    parts.push_back(twoColumns(details(phone), side(), phone));
    // A null bar means there is nothing to offer; it is left out instead of being put into the
    // column.
    if (QWidget* bar = actionBar()) parts.push_back(bar);
    if (actionError_) parts.push_back(settings::errorLine(*actionError_, QStringLiteral("expense-action-error")));
    return column(parts, 16);
}

// The VAT state shapes the amount rows. With net 100, VAT 14 and total 114 there are three rows,
// the first called "Amount before VAT"; without VAT there is a single "Amount" row showing the
// net.
QWidget* ExpenseScreen::details(bool phone) {
    const Expense& expense = *expense_;
    const bool vat = hasVat(expense);
    // A reversed expense was posted before, so it keeps the past-tense label "Paid from".
    const bool paid = expense.status == "POSTED" || expense.status == "REVERSED";
    QString paidFrom = paidFromText(expense);
    if (expense.status == "WAITING_APPROVAL") paidFrom += say(u", when approved", u"، عند الموافقة");
    std::vector<QWidget*> rows{
        detailRow(say(u"What for", u"الغرض"), qtext(expense.category(ToveraLanguage::isArabic())), std::nullopt, phone),
        detailRow(say(u"Branch", u"الفرع"), branchName(scope_, expense.branchId), std::nullopt, phone),
        detailRow(vat ? say(u"Amount before VAT", u"المبلغ قبل ض.ق.م") : say(u"Amount", u"المبلغ"), money(scope_, qtext(expense.amountNet)),
                  std::nullopt, phone, QStringLiteral("expense-amount-net"))};
    if (vat) {
        // vatBasisText() gives no hint when the expense has no basis it knows, and the row then
        // shows the amount alone.
        rows.push_back(detailRow(say(u"VAT", u"ض.ق.م"), money(scope_, qtext(expense.vat)), vatBasisText(expense), phone));
        // The total is the one stored on the expense; it is not added up here.
        rows.push_back(detailRow(say(u"Total", u"الإجمالي"), money(scope_, qtext(expense.total)),
                                 say(u"Amount + VAT", u"المبلغ + الضريبة"), phone));
    }
    rows.push_back(detailRow(paid ? say(u"Paid from", u"دُفع من") : say(u"Will be paid from", u"سيُدفع من"), paidFrom, std::nullopt, phone));
    rows.push_back(detailRow(say(u"Date", u"التاريخ"), accounting::day(qtext(expense.date)), std::nullopt, phone));
    // Tests for presence, not for text: an absent value makes no row, while a present but empty
    // one still does. It holds rows by reference, so it must not outlive this function.
    const auto optionalRow = [&rows, phone](const QString& label, const std::optional<std::string>& value) {
        if (value) rows.push_back(detailRow(label, qtext(*value), std::nullopt, phone));
    };
    optionalRow(say(u"E-invoice number", u"رقم الفاتورة الإلكترونية"), expense.invoiceNumber);
    optionalRow(say(u"Note", u"ملاحظة"), expense.note);
    rows.push_back(detailRow(say(u"Expense number", u"رقم المصروف"), qtext(expense.number), std::nullopt, phone));
    optionalRow(say(u"Added by", u"أضافه"), expense.createdByName);
    optionalRow(say(u"Approved by", u"وافق عليه"), expense.approvedByName);
    optionalRow(say(u"Declined by", u"رفضه"), expense.declinedByName);
    optionalRow(say(u"Reversed by", u"عكسه"), expense.reversedByName);
    auto* panel = column({column(rows, 12), attachmentSection()}, 16);
    return new TitledPanel({.title = say(u"Expense", u"المصروف"), .child = panel, .phone = phone});
}

// An expense that may still post gets the preview, one that has posted gets its documents. For the
// other statuses the null makes twoColumns() return the details alone.
QWidget* ExpenseScreen::side() {
    const std::string& status = expense_->status;
    if (status == "DRAFT" || status == "WAITING_APPROVAL") return preview();
    if (status == "POSTED" || status == "REVERSED") return inTheBooks();
    return nullptr;
}

// Works out the journal lines on the spot from the expense and the current VAT setting. The debits
// must add up to the single credit, which is always the total.
QWidget* ExpenseScreen::preview() {
    const Expense& expense = *expense_;
    const bool vat = hasVat(expense);
    const bool registered = vatRegistered(scope_);
    // VAT gets its own debit only when all three hold. With net 100, VAT 14 and total 114 the
    // debits are then 100 and 14; otherwise one debit of 114 carries the VAT inside the cost. The
    // credit is 114 either way.
    const bool deductible = registered && expense.invoiceNumber && vat;
    const QString category = qtext(expense.categoryAccountCode) + QLatin1Char(' ') + qtext(expense.category(ToveraLanguage::isArabic()));
    std::vector<QWidget*> lines{postLine(scope_, category, qtext(deductible ? expense.amountNet : expense.total), true)};
    if (deductible) lines.push_back(postLine(scope_, say(u"VAT on purchases", u"ض.ق.م على المشتريات"), qtext(expense.vat), true));
    QString credit;
    if (expense.paidFrom == "MONEY_ACCOUNT") {
        credit = expense.moneyAccount ? qtext(expense.moneyAccount->name) : QString();
    } else if (expense.paidFrom == "OWNER") {
        // The credit side names who is owed or what was paid from; a value other than
        // MONEY_ACCOUNT and OWNER is taken as a supplier bill.
        credit = say(u"Owner's capital · the owner paid personally", u"رأس مال المالك · دفعها المالك شخصيًا");
    } else {
        credit = say(u"%1 · as a supplier bill", u"%1 · كفاتورة مورد")
                     .arg(expense.supplierName ? qtext(*expense.supplierName) : say(u"Supplier", u"المورد"));
    }
    lines.push_back(postLine(scope_, credit, qtext(expense.total), false));
    // There is VAT here but it is not deductible, so for a registered pharmacy the missing piece
    // can only be the invoice number. That is why testing registered is enough to choose the
    // reason.
    if (vat && !deductible) {
        lines.push_back(noteText(registered ? say(u"VAT is part of the cost: no supplier's e-invoice number",
                                                  u"الضريبة جزء من التكلفة: لا يوجد رقم فاتورة إلكترونية للمورد")
                                            : say(u"VAT is part of the cost: the pharmacy is not VAT-registered",
                                                  u"الضريبة جزء من التكلفة: الصيدلية غير مسجلة في ض.ق.م"),
                                 QStringLiteral("expense-preview-note")));
    }
    auto* panel = new TitledPanel({.title = expense.status == "WAITING_APPROVAL"
                                                ? say(u"What it will post when approved", u"ما سيُرحّل عند الموافقة")
                                                : say(u"What it will post", u"ما سيُرحّل"),
                                   .child = column(lines, 8)});
    panel->setObjectName(QStringLiteral("expense-preview"));
    return panel;
}

// Shows a link for each document the expense carries. They are tested separately, so a reversed
// expense can list its first entry and the reversal entry together.
QWidget* ExpenseScreen::inTheBooks() {
    const Expense& expense = *expense_;
    std::vector<QWidget*> items;
    // Returns a handler that owns copies of the navigate function and the path, because it runs on
    // a click, after this function's locals are gone.
    const auto go = [this](const QString& path) { return [navigate = links_.navigate, path] { navigate(path); }; };
    if (expense.bill) {
        const QString number = qtext(expense.bill->number);
        auto* line = new TextView(say(u"Became supplier bill %1", u"أصبح فاتورة المورد %1").arg(number), {15, QFont::Medium, &ToveraColors::text});
        line->setObjectName(QStringLiteral("expense-bill"));
        items.push_back(line);
        items.push_back(noteText(say(u"Pay later: what the pharmacy owes %1; pay it in Suppliers.",
                                     u"الدفع لاحقًا: المستحق على الصيدلية لـ %1؛ ادفعه من الموردين.")
                                     .arg(expense.supplierName ? qtext(*expense.supplierName) : say(u"the supplier", u"المورد"))));
        auto* open = new TvButton(actionStyle(TvButtonKind::secondary, 44), say(u"Open bill %1", u"فتح الفاتورة %1").arg(number));
        open->setObjectName(QStringLiteral("expense-open-bill"));
        connect(open, &QPushButton::clicked, this, go(QStringLiteral("/accounting/suppliers/bills/") + qtext(expense.bill->id)));
        items.push_back(open);
    }
    if (expense.entry) {
        items.push_back(linkButton(say(u"Entry %1", u"القيد %1").arg(qtext(expense.entry->number)), QStringLiteral("expense-open-entry"),
                                   go(QStringLiteral("/accounting/journal/") + qtext(expense.entry->id))));
    }
    if (expense.reversalEntry) {
        items.push_back(linkButton(say(u"Reversal entry %1", u"قيد العكس %1").arg(qtext(expense.reversalEntry->number)),
                                   QStringLiteral("expense-open-reversal"),
                                   go(QStringLiteral("/accounting/journal/") + qtext(expense.reversalEntry->id))));
    }
    auto* panel = new TitledPanel({.title = say(u"In the books", u"في الدفاتر"), .child = column(items, 8)});
    panel->setObjectName(QStringLiteral("expense-books"));
    return panel;
}

}  // namespace tovera
