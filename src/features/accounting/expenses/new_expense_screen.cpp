/*
 * Builds the screen for entering one expense. Suppliers, categories and money accounts are loaded
 * first, and the form is created once they arrive. Choices live in optional members and typed text
 * stays in its line edits; most handlers store a choice and call refresh(), which derives
 * visibility, labels and the state of the Save button from both. Saving creates the expense,
 * attaches the picked file in a second request under the new id, then opens that expense's page.
 * Code that runs after a wait reaches the form through a QPointer, because the user may have left
 * by then.
 */
#include "features/accounting/expenses/new_expense_screen.h"

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expense_controls.h"
#include "features/accounting/expenses/expenses_api.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/expenses/expenses_routes.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/expenses.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/settings_choices.h"
#include "protocol/core/business_days.h"
#include "protocol/identity/user_identity.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using namespace expenses;

// What the form needs before it can be drawn. An empty optional in suppliers means the listing
// failed, while an empty vector means it worked and there are none; the note under the supplier
// field depends on that difference.
struct FormData {
    std::optional<std::vector<SupplierTerms>> suppliers;
    std::vector<settings::ExpenseCategory> categories;
    std::vector<MoneyAccount> accounts;
};

// Loads the three lists one after another. Only a failure of the supplier list is swallowed; one
// from categories or accounts leaves the coroutine, so no form is built without them. The api is
// taken by value so that it lives in the coroutine's own frame across the waits.
QCoro::Task<FormData> readFormData(CloudExpensesApi api) {
    FormData data;
    try {
        QCoro::Task<std::vector<SupplierTerms>> suppliers = api.suppliers();
        data.suppliers = co_await std::move(suppliers);
    } catch (const AccountingFailure&) {
        // Listing suppliers needs a section of its own; the form opens without them.
    }
    QCoro::Task<std::vector<settings::ExpenseCategory>> categories = api.categories();
    data.categories = co_await std::move(categories);
    QCoro::Task<std::vector<MoneyAccount>> accounts = api.moneyAccounts();
    data.accounts = co_await std::move(accounts);
    co_return data;
}

// The form of one new expense; it keeps its fields and refreshes the rest on every change.
class NewExpenseForm : public QWidget {
public:
    // Creates the widgets from top to bottom and calls refresh() once at the very end. refresh()
    // uses owed_, fileName_, save_, addFile_, missing_ and others without a null check, so nothing
    // in here may call it before they all exist.
    NewExpenseForm(const AccountingScope& scope, const AccountingLinks& links, FormData data, bool phone)
        : scope_(scope), links_(links), data_(std::move(data)), offered_(expenseCategories(data_.categories)),
          date_(QString::fromStdString(todayIso())), branch_(startBranch(scope)) {
        // Read once, while building. It decides whether vat_ and invoice_ are created at all, and
        // the rest of the class takes a null vat_ to mean that the pharmacy is not VAT-registered.
        const bool registered = vatRegistered(scope_);
        const QString currency = scope_.workspace().currency();
        // The new text is ignored because refresh() reads the fields themselves. The invoice and
        // note fields go without this handler, since neither affects what is missing, the total or
        // any label.
        const auto changed = [this](const QString&) { refresh(); };

        std::vector<QWidget*> main;
        main.push_back(subheading(say(u"What was it for?", u"ما الغرض منه؟")));
        // With nothing to offer, categories_ stays null and category_ can never be set, so
        // missing() keeps its first sentence and Save stays disabled.
        if (offered_.empty()) {
            main.push_back(noteText(say(u"No expense category yet: add them in Settings › Expense categories.",
                                        u"لا توجد فئات مصروفات بعد: أضفها من الإعدادات › فئات المصروفات.")));
        } else {
            categories_ = new CategoryButtons(
                offered_, std::nullopt, [this](const std::string& id) { category_ = id; refresh(); },
                QStringLiteral("expense-category"), phone ? 2 : 3);
            main.push_back(categories_);
        }
        settings::SettingsField amount = settings::settingsField(
            say(u"Amount (%1)", u"المبلغ (%1)").arg(currency), QString(),
            {.key = QStringLiteral("expense-amount"), .leftToRight = true, .onChanged = changed});
        amount_ = amount.edit;
        // Dates run from 1 January two years back up to today: on 10 March 2025 the first day
        // offered is 1 January 2023. Future dates are not offered.
        const QDate today = QDate::currentDate();
        auto* date = new settings::DateBox({.label = say(u"Date", u"التاريخ"),
                                            .key = QStringLiteral("expense-date"),
                                            .value = date_,
                                            .onPick = [this](const QString& iso) { date_ = iso; refresh(); },
                                            .first = QDate(today.year() - 2, 1, 1),
                                            .last = today});
        main.push_back(new settings::FlipRow({{amount.view, 1}, {date, 1}}, 24, 16));
        if (registered) {
            settings::SettingsField vat = settings::settingsField(
                say(u"VAT on the bill (optional)", u"ض.ق.م على الفاتورة (اختياري)"), QString(),
                {.key = QStringLiteral("expense-vat"), .leftToRight = true, .onChanged = changed});
            vat_ = vat.edit;
            settings::SettingsField invoice = settings::settingsField(
                say(u"Supplier's e-invoice number (optional)", u"رقم الفاتورة الإلكترونية للمورد (اختياري)"), QString(),
                {.key = QStringLiteral("expense-invoice"), .leftToRight = true});
            invoice_ = invoice.edit;
            invoice_->setMaxLength(60);
            main.push_back(new settings::FlipRow({{vat.view, 1}, {invoice.view, 1}}, 24, 16));
        } else {
            main.push_back(noteText(say(u"No VAT field: the pharmacy is not VAT-registered (Settings › Taxes), so VAT is part of the cost.",
                                        u"لا يوجد حقل ضريبة: الصيدلية غير مسجلة في ض.ق.م (الإعدادات › الضرائب)، فالضريبة جزء من التكلفة.")));
        }
        PickField<std::string>::Choices branches;
        for (const OwnerBranch& branch : scope_.workspace().session().branches()) {
            branches.emplace_back(branch.id(), qtext(branch.name()));
        }
        auto* branch = new PickField<std::string>(branch_, std::move(branches), [this](const std::string& id) { pickBranch(id); },
                                                  QStringLiteral("expense-branch"));
        // The paid-from field gets a holder of its own because it is replaced when the branch
        // changes; the rest of the form stays in place. The holder must exist before
        // placePaidFrom() fills it.
        paidHolder_ = new QVBoxLayout;
        paidHolder_->setContentsMargins(0, 0, 0, 0);
        auto* paid = new QWidget;
        paid->setLayout(paidHolder_);
        placePaidFrom();
        main.push_back(new settings::FlipRow({{labeledField(say(u"Branch", u"الفرع"), branch), 1}, {paid, 1}}, 24, 16));

        PickField<std::string>::Choices suppliers;
        // A failed supplier listing is treated as an empty list here, which leaves the field
        // without choices. The form still works for an expense that is paid at once.
        for (const SupplierTerms& supplier : data_.suppliers.value_or(std::vector<SupplierTerms>{})) {
            suppliers.emplace_back(supplier.id, qtext(supplier.name));
        }
        auto* supplier = new PickField<std::string>(
            std::nullopt, std::move(suppliers), [this](const std::string& id) { supplier_ = id; refresh(); },
            QStringLiteral("expense-supplier"));
        const QString owedNote = data_.suppliers
                                     ? say(u"Pay later makes a supplier bill; pay it in Suppliers.",
                                           u"الدفع لاحقًا ينشئ فاتورة مورد؛ ادفعها من الموردين.")
                                     : say(u"Listing suppliers needs the Suppliers section on your user account.",
                                           u"عرض الموردين يحتاج قسم الموردين في حساب المستخدم.");
        // Built whatever the payment choice is, and kept as a member so that refresh() can show it
        // for PAY_LATER and hide it otherwise.
        owed_ = column({labeledField(say(u"Owed to", u"مستحق لـ"), supplier), noteText(owedNote)}, 6);
        main.push_back(owed_);
        settings::SettingsField note =
            settings::settingsField(say(u"Note (optional)", u"ملاحظة (اختياري)"), QString(), {.key = QStringLiteral("expense-note")});
        note_ = note.edit;
        note_->setMaxLength(500);
        main.push_back(note.view);
        fileName_ = new TextView(QString(), {14, QFont::Normal, &ToveraColors::text});
        fileName_->setObjectName(QStringLiteral("expense-file-name"));
        main.push_back(fileName_);
        fileProblem_ = hiddenErrorLine(QStringLiteral("expense-file-problem"));
        main.push_back(fileProblem_);

        // The button's callbacks hold this guarded pointer instead of a bare this, so a callback
        // that runs after the form is destroyed finds null and does nothing.
        const QPointer<NewExpenseForm> self(this);
        save_ = new SubmitButton({.label = say(u"Save expense", u"حفظ المصروف"),
                                  .action = [self]() -> QCoro::Task<void> {
                                      if (!self) co_return;
                                      QCoro::Task<void> saving = self->save();
                                      co_await std::move(saving);
                                  },
                                  .list = expensesWords(),
                                  .onUnconfirmed = [self] {
                                      if (!self) return;
                                      // It may be unknown whether the expense was created, so Save
                                      // is turned off for the rest of this form's life and the
                                      // user is taken to the list. Navigation comes last because
                                      // it may destroy the form.
                                      self->disarmed_ = true;
                                      self->refresh();
                                      self->links_.navigate(QStringLiteral("/accounting/expenses"));
                                  },
                                  .key = QStringLiteral("expense-save")});
        addFile_ = new TvButton(actionStyle(TvButtonKind::secondary, 46), QString());
        addFile_->setObjectName(QStringLiteral("expense-add-file"));
        // The returned task is dropped on purpose: a QCoro coroutine keeps running without its
        // handle, and chooseFile() checks for itself that the form still exists.
        connect(addFile_, &QPushButton::clicked, this, [this] { static_cast<void>(chooseFile()); });
        main.push_back(phone ? column({save_, addFile_}, 8) : row({save_, addFile_}, 12, Qt::AlignTop));
        // An empty limit means no expense is held for its size. The same value feeds the note here
        // and the second line of the side panel, so the two texts agree.
        const std::optional<std::string> limit = approvalLimit(scope_);
        main.push_back(noteText(limit ? say(u"Above %1 (Settings › General) it waits for approval.",
                                            u"أكثر من %1 (الإعدادات › عام) ينتظر الموافقة.")
                                            .arg(accounting::money(scope_, qtext(*limit)))
                                      : say(u"No approval limit is set: saving posts it at once.",
                                            u"لا يوجد حد موافقة: الحفظ يرحّله فورًا."),
                                QStringLiteral("expense-limit")));
        missing_ = noteText(QString(), QStringLiteral("expense-missing"));
        main.push_back(missing_);
        refusal_ = hiddenErrorLine(QStringLiteral("expense-refusal"));
        main.push_back(refusal_);

        auto* mainPanel = new TitledPanel({.title = say(u"Expense", u"المصروف"), .child = column(main, 16), .phone = phone});
        auto* monthly = new TvButton(tvButton(TvButtonKind::ghost), say(u"Monthly expenses", u"المصروفات الشهرية"));
        monthly->setObjectName(QStringLiteral("expense-make-monthly"));
        connect(monthly, &QPushButton::clicked, this, [this] { links_.navigate(QStringLiteral("/accounting/expenses/monthly")); });
        const QString second = limit ? say(u"Above %1 it waits for approval.", u"أكثر من %1 ينتظر الموافقة.")
                                           .arg(accounting::money(scope_, qtext(*limit)))
                                     : say(u"No approval limit is set (Settings › General).", u"لا يوجد حد موافقة (الإعدادات › عام).");
        const QStringList lines{say(u"VAT on a bill counts only with the supplier's e-invoice number.",
                                    u"ضريبة الفاتورة تُحتسب فقط مع رقم الفاتورة الإلكترونية للمورد."),
                                second,
                                say(u"A drawer or petty cash cannot go below zero.", u"لا يمكن أن يقل الدرج أو العهدة النقدية عن صفر."),
                                say(u"Make it monthly to have it made each month for you.", u"اجعله شهريًا ليُنشأ لك كل شهر.")};
        std::vector<QWidget*> side;
        // Numbers the lines from their position, giving "1.  " to "4.  ", so a line can be added
        // or moved without renumbering.
        for (int at = 0; at < lines.size(); ++at) {
            side.push_back(new TextView(QString::number(at + 1) + QStringLiteral(".  ") + lines[at], {14, QFont::Normal, &ToveraColors::text}));
        }
        side.push_back(monthly);
        auto* sidePanel = new TitledPanel({.title = say(u"Good to know", u"معلومة مفيدة"), .child = column(side, 10), .phone = phone});
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(twoColumns(mainPanel, sidePanel, phone));
        refresh();
    }

private:
    // Accepts a null field and returns an empty string for it. This lets vatPasses() and total()
    // read vat_ without first asking whether the VAT field was created.
    QString trimmedText(QLineEdit* field) const { return field ? settings::trimmed(field->text()) : QString(); }

    // VAT is optional, so an empty field passes, and so does one that was never created. Text such
    // as "abc" fails and blocks saving until it is corrected or cleared.
    bool vatPasses() const {
        const QString vat = trimmedText(vat_);
        return vat.isEmpty() || accounting::validAmount(vat);
    }

    // Collects one sentence for each unmet condition, in the order of the form. refresh() joins
    // them into the line below the buttons, and ready() needs the list to be empty, so a rule
    // added here both explains itself and blocks Save.
    QStringList missing() const {
        QStringList texts;
        if (!category_) texts << say(u"Pick what it was for.", u"اختر الغرض منه.");
        if (!accounting::validAmount(trimmedText(amount_))) texts << say(u"Type the amount.", u"اكتب المبلغ.");
        if (!vatPasses()) texts << say(u"VAT is an amount with up to 2 decimals.", u"الضريبة مبلغ بحد أقصى منزلتين عشريتين.");
        if (!paidFrom_) texts << say(u"Pick where it was paid from.", u"اختر مصدر الدفع.");
        // An empty paidFrom_ compares unequal to the text, so the supplier is asked for only once
        // paying later has been chosen.
        if (paidFrom_ == "PAY_LATER" && !supplier_) texts << say(u"Pick the supplier it is owed to.", u"اختر المورد المستحق له.");
        return texts;
    }

    // The branch is tested separately because missing() does not look at it.
    bool ready() const { return missing().isEmpty() && branch_.has_value(); }

    // Net amount plus VAT, summed as whole units so that no rounding enters the comparison with
    // the approval limit. Text that is not a valid amount counts as zero: "abc" with a VAT of 14
    // gives the units of 14. This keeps the function usable while the user is still typing.
    BigInteger total() const {
        const QString amount = trimmedText(amount_);
        BigInteger sum = accounting::validAmount(amount) ? accounting::units(amount) : BigInteger(0);
        const QString vat = trimmedText(vat_);
        if (vat_ != nullptr && accounting::validAmount(vat)) sum += accounting::units(vat);
        return sum;
    }

    // Brings the widgets in line with the members and may be called any number of times. It
    // changes no choice itself, so a handler must store its new value first and call this
    // afterwards.
    void refresh() {
        if (categories_) categories_->select(category_);
        owed_->setVisible(paidFrom_ == "PAY_LATER");
        fileName_->setText(file_ ? say(u"Attached when saved: %1", u"يُرفق عند الحفظ: %1").arg(file_->name) : QString());
        fileName_->setVisible(file_.has_value());
        showLine(fileProblem_, fileProblem_text_);
        showLine(refusal_, refusalText_);
        addFile_->setText(file_ ? say(u"Change file", u"تغيير الملف") : say(u"Add photo or PDF", u"إضافة صورة أو PDF"));
        // The label follows the total with VAT, not the net amount, so typing VAT alone can change
        // it to the approval wording.
        save_->button()->setLabel(aboveLimit(scope_, total()) ? say(u"Save and send for approval", u"حفظ وإرسال للموافقة")
                                                              : say(u"Save expense", u"حفظ المصروف"));
        // Three independent conditions: the form is complete, this form has not already sent its
        // expense, and the user may post.
        save_->button()->setEnabled(ready() && !disarmed_ && scope_.workspace().can("post"));
        const QStringList texts = missing();
        missing_->setText(texts.join(QLatin1Char(' ')));
        missing_->setVisible(!texts.isEmpty());
    }

    // The places to pay from depend on the branch, so the field is built again for the current
    // one. It leaves refresh() to the caller, which lets the constructor use it before the other
    // widgets exist.
    void placePaidFrom() {
        const PaidFromItems items = paidFromItems(data_.accounts, branch_);
        // A choice the new branch does not offer is dropped before the field is built. Otherwise a
        // hidden, outdated place would still satisfy missing() and be sent.
        if (paidFrom_ && !offersChoice(items, *paidFrom_)) paidFrom_.reset();
        auto* pick = new PickField<std::string>(
            paidFrom_, PickField<std::string>::Choices(items.begin(), items.end()),
            [this](const std::string& choice) {
                paidFrom_ = choice;
                // The refusal names the place that was short of money, so it no longer applies
                // once another place is picked.
                refusalText_.reset();
                refresh();
            },
            QStringLiteral("expense-paid-from"));
        // Its longest choice, a sentence about paying later, stays whole beside the other field.
        pick->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        rebuildPage(paidHolder_, paidField_, labeledField(say(u"Paid from", u"دُفع من"), pick));
    }

    void pickBranch(const std::string& id) {
        branch_ = id;
        placePaidFrom();
        refresh();
    }

    // Opens the picker and stores its result. Cancelling returns nothing and keeps the file picked
    // earlier. The form may be destroyed during the wait, so self is checked before any member is
    // touched.
    QCoro::Task<void> chooseFile() {
        const QPointer<NewExpenseForm> self(this);
        QCoro::Task<std::optional<PickedAttachment>> picking = pickAttachment(scope_.workspace().device().files);
        std::optional<PickedAttachment> picked = co_await std::move(picking);
        if (!self || !picked) co_return;
        if (picked->problem) {
            // A file with a problem also removes the earlier one, so the error line never stands
            // beside a file that would still be attached. A good pick clears the error in turn.
            file_.reset();
            fileProblem_text_ = picked->problem;
        } else {
            file_ = std::move(*picked);
            fileProblem_text_.reset();
        }
        refresh();
    }

    // Turns the fields into the create request. VAT, invoice number and note are left out when
    // empty instead of being sent as empty text, and the first two are also left out when the
    // pharmacy is not VAT-registered. The value_or("") fallbacks do not matter for a press of
    // Save, which is enabled only when ready() holds.
    Json body() const {
        Json body = Json::object();
        body["date"] = date_.toStdString();
        body["branchId"] = branch_.value_or("");
        body["categoryId"] = category_.value_or("");
        body["amountNet"] = twoDecimals(trimmedText(amount_));
        if (vat_ != nullptr) {
            if (const QString vat = trimmedText(vat_); !vat.isEmpty()) body["vat"] = twoDecimals(vat);
            if (const QString invoice = trimmedText(invoice_); !invoice.isEmpty()) body["invoiceNumber"] = invoice.toStdString();
        }
        paidFromBody(body, paidFrom_.value_or(""), supplier_);
        if (const QString note = trimmedText(note_); !note.isEmpty()) body["note"] = note.toStdString();
        body["submit"] = true;
        return body;
    }

    // Finds the name of the chosen money account. Such choices are "m:" followed by the account
    // id, so "m:7" matches the account with id "7"; PAY_LATER and other values without the prefix
    // give nothing.
    std::optional<QString> placeLabel() const {
        if (!paidFrom_ || !paidFrom_->starts_with("m:")) return std::nullopt;
        for (const MoneyAccount& account : data_.accounts) {
            if ("m:" + account.id == *paidFrom_) return qtext(account.label(ToveraLanguage::isArabic()));
        }
        return std::nullopt;
    }

    // Words the refusal for a place with too little money. The detailed sentence needs both
    // figures from the service; if either is absent or is not a string, the shorter one without
    // figures is used.
    QString balanceText(const AccountingFailure& refusal) const {
        const QString place = placeLabel().value_or(say(u"This drawer", u"هذا الدرج"));
        const auto detailMoney = [this, &refusal](const char* key) -> std::optional<QString> {
            const std::optional<Json>& details = refusal.details();
            if (!details || !details->contains(key) || !(*details)[key].is_string()) return std::nullopt;
            return accounting::money(scope_, qtext((*details)[key].get<std::string>()));
        };
        const std::optional<QString> balance = detailMoney("balance");
        const std::optional<QString> amount = detailMoney("amount");
        if (balance && amount) {
            // All three values go into one arg() call, which fills the markers in a single pass.
            // With chained calls, an account whose name contains "%2" would have that part
            // replaced by the balance.
            return say(u"%1 holds %2, less than %3. A drawer or petty cash cannot go below zero: pay it another way, or move money into it first.",
                       u"في %1 %2، أقل من %3. لا يمكن أن يقل الدرج أو العهدة النقدية عن صفر: ادفعه بطريقة أخرى، أو انقل مالًا إليه أولًا.")
                .arg(place, *balance, *amount);
        }
        return say(u"%1 cannot go below zero: pay it another way, or move money into it first.",
                   u"لا يمكن أن يقل %1 عن صفر: ادفعه بطريقة أخرى، أو انقل مالًا إليه أولًا.")
            .arg(place);
    }

    // Creates the expense, then attaches the file. Everything needed after the first wait is held
    // in locals, so a save already under way finishes, attachment included, even if the form is
    // closed meanwhile.
    QCoro::Task<void> save() {
        const QPointer<NewExpenseForm> self(this);
        const CloudExpensesApi api = expensesApiOf(scope_);
        // The request and the file are copied before the first wait, so edits made while the
        // request is running cannot alter what is saved or attached.
        const Json request = body();
        const std::optional<PickedAttachment> file = file_;
        refusalText_.reset();
        refresh();
        std::optional<Expense> made;
        try {
            QCoro::Task<Expense> creating = api.create(request);
            made = co_await std::move(creating);
        } catch (const AccountingFailure& failure) {
            // Only a shortage of money is explained inside the form. Any other failure is passed
            // on to the Save button's action, whose caller handles it.
            if (failure.kind() != AccountingFailure::Kind::refused || failure.code() != "INSUFFICIENT_BALANCE") throw;
            if (self) {
                self->refusalText_ = self->balanceText(failure);
                self->refresh();
            }
            // Nothing was created in this case, so disarmed_ stays false and the user can choose
            // another place and save again with the fields intact.
            co_return;
        }
        // The expense exists now: nothing below may send it again.
        if (self) {
            self->disarmed_ = true;
            self->refresh();
        }
        if (file) {
            try {
                QCoro::Task<Expense> attaching = api.attach(made->id, file->bytes, file->contentType, file->name.toStdString());
                co_await std::move(attaching);
            } catch (const AccountingFailure& failure) {
                // A failed attachment does not undo the expense. The reason is left under the
                // expense's id before navigation, and the failure is not rethrown, so the user
                // still reaches the page where the file can be added again.
                leaveExpenseNotice(made->id, say(u"The expense was saved; the file was not attached: %1 Add it again below.",
                                                 u"حُفظ المصروف؛ لم يُرفق الملف: %1 أضفه مرة أخرى بالأسفل.")
                                                 .arg(accountingFailureText(failure)));
            }
        }
        // Skipped when the form is gone, so a user who has moved elsewhere is not pulled back.
        if (self) self->links_.navigate(QStringLiteral("/accounting/expenses/") + qtext(made->id));
    }

    AccountingScope scope_;
    AccountingLinks links_;
    FormData data_;
    // Must stay declared after data_: members are initialized in declaration order, and this one
    // is computed from data_.categories.
    std::vector<settings::ExpenseCategory> offered_;
    QString date_;
    std::optional<std::string> branch_;
    std::optional<std::string> category_;
    // Either PAY_LATER, "m:" with an account id, or another value from paidFromItems(). It is
    // cleared when a change of branch withdraws the choice.
    std::optional<std::string> paidFrom_;
    // Kept when the user switches away from paying later, so the supplier is still set on
    // switching back.
    std::optional<std::string> supplier_;
    std::optional<PickedAttachment> file_;
    // Set together with an empty file_, and cleared when a good file is stored.
    std::optional<QString> fileProblem_text_;
    std::optional<QString> refusalText_;
    // Goes from false to true once and is never reset, which is what keeps one form from creating
    // the same expense twice.
    bool disarmed_ = false;
    CategoryButtons* categories_ = nullptr;
    QLineEdit* amount_ = nullptr;
    // This and invoice_ are null when the pharmacy is not VAT-registered; check before use.
    QLineEdit* vat_ = nullptr;
    QLineEdit* invoice_ = nullptr;
    QLineEdit* note_ = nullptr;
    QVBoxLayout* paidHolder_ = nullptr;
    QWidget* paidField_ = nullptr;
    QWidget* owed_ = nullptr;
    TextView* fileName_ = nullptr;
    TextView* fileProblem_ = nullptr;
    TextView* missing_ = nullptr;
    TextView* refusal_ = nullptr;
    SubmitButton* save_ = nullptr;
    TvButton* addFile_ = nullptr;
};

}  // namespace

// Sets up the page frame at once and lets the loaded body fill in the form later. The page asks
// for the same "post" permission that refresh() checks before enabling Save.
NewExpenseScreen::NewExpenseScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent)
    : QWidget(parent) {
    const CloudExpensesApi api = expensesApiOf(scope);
    const QPointer<NewExpenseScreen> self(this);
    // The builder runs when the data has arrived, so the phone or desktop layout is chosen at that
    // moment and then stays fixed for the form. It receives the data by reference and the form
    // takes its own copy. The reload callback is not used.
    auto* body = accounting::loaded<FormData>([api]() { return readFormData(api); },
                                              [scope, links, self](const FormData& data, accounting::LoadedBody::Reload) -> QWidget* {
                                                  return new NewExpenseForm(scope, links, data, phoneLayout(self.data()));
                                              });
    auto* page = new AccountingPage(scope, {.title = say(u"New expense", u"مصروف جديد"),
                                            .permissions = {"post"},
                                            .subtitle = say(u"Pick what it was for; the books choose the account.",
                                                            u"اختر الغرض منه؛ الدفاتر تختار الحساب."),
                                            .titleKey = QStringLiteral("new-expense-title"),
                                            .children = {body}});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

}  // namespace tovera
