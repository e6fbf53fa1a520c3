/*
 * Lets the user clear a payment method's waiting sales days by hand, and undo that clearing right
 * after. WalletClearForm holds what was ticked, typed and picked and works out the fee, the first
 * problem and the request body, without touching a widget. The dialog's controls write into that
 * form and then call refresh(), which redraws the derived lines from it. A successful save()
 * stores the service's answer in done_, and from then on the posted view replaces the form for
 * good. showWalletClearDialog puts the dialog in a scoped window and hands its result to the
 * opener.
 */
#include "features/accounting/banks/wallet_clear_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/card_fee_check.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/banks/cloud_sales_api.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "protocol/core/business_days.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/date_field.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }
QString unitsText(const BigInteger& units) { return text(moneyText(units)); }

// The dialog itself: the form until a clearing is posted, then what was posted.
class WalletClearDialog : public QWidget {
public:
    // The method's own account and today's date go into the form before showForm(), which builds
    // the controls from those values. The accounts are read last, so the user can start at once
    // and the answer finds a form to replace.
    WalletClearDialog(const AccountingScope& scope, TransitMethod method, std::function<void(bool)> close, QWidget* parent = nullptr)
        : QWidget(parent), scope_(scope), form_(std::move(method), todayIso()), close_(std::move(close)),
          column_(new QVBoxLayout(this)), lock_(new SubmitLock(this)) {
        setObjectName(QStringLiteral("wallet-dialog"));
        column_->setContentsMargins(0, 0, 0, 0);
        form_.setAccount(form_.method().accountId);
        form_.setDate(text(todayIso()));
        showForm();
        static_cast<void>(readAccounts());
    }

private:
    QCoro::Task<void> readAccounts() {
        // The dialog may be destroyed while the request is under way. The QPointer then turns
        // null, and it is tested before a member is touched again.
        QPointer<WalletClearDialog> self(this);
        try {
            const CloudBanksApi api = banksApiOf(scope_);
            QCoro::Task<std::vector<MoneyPlace>> reading = api.moneyAccounts();
            std::vector<MoneyPlace> read = co_await std::move(reading);
            if (!self) co_return;
            // Archived places are not offered as a destination for new money.
            std::erase_if(read, [](const MoneyPlace& place) { return place.archived; });
            accounts_ = std::move(read);
            // The first place in the list is only a fallback for a method without an account; an
            // account already set is kept.
            if (!form_.account() && !accounts_->empty()) form_.setAccount(accounts_->front().id);
            // The form is built again to offer the full list. If the clearing was posted in the
            // meantime, the posted view must stay.
            if (!done_) showForm();
        } catch (const std::exception& failure) {
            // A failed read is only logged: the form stays usable with the method's own account as
            // its one choice, and accounts_ stays unset.
            logFailure("wallet_clear_dialog", failure);
        }
    }

    void clear() {
        clearLayout(column_);
        amountField_ = nullptr;
    }

    // Builds the whole form from form_, on opening and again when the accounts arrive. Ticks,
    // account and date come back from form_, while the amount and note are carried over from the
    // old fields.
    void showForm() {
        // The typed texts go into the new view as they were.
        const QString typedAmount = amountField_ ? amountField_->text() : QString();
        const QString typedNote = noteField_ ? noteField_->text() : QString();
        // Comes after both texts are copied, because it removes the fields they are read from.
        clear();
        const TransitMethod& method = form_.method();
        const QString name = text(method.name);
        column_->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("%1 has no bank statement: tick the days its money paid, then type what arrived.").arg(name),
                                                           QStringLiteral("%1 بلا كشف بنك: حدد الأيام التي سددتها أمواله، ثم اكتب ما وصل.").arg(name)),
                                        {.size = 14}));
        for (const TransitDay& day : form_.days()) column_->addWidget(dayRow(day));
        // The text is given to the constructor, before textChanged is connected, so a rebuild does
        // not count as typing. form_ already holds the same amount from when it was typed.
        amountField_ = new QLineEdit(typedAmount);
        amountField_->setObjectName(QStringLiteral("wallet-amount"));
        amountField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        amountField_->setMinimumHeight(44);
        connect(amountField_, &QLineEdit::textChanged, this, [this](const QString& typed) {
            form_.setAmount(typed);
            // Dropped before refresh(), which draws the refusal line from refusal_; in the other
            // order the old refusal would stay on screen.
            refusal_.reset();
            refresh();
        });
        column_->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Amount that arrived"), QStringLiteral("المبلغ الذي وصل")), amountField_));
        PickField<std::string>::Choices choices;
        if (accounts_) {
            // Unset accounts_ means not read yet, which differs from a list that was read and is
            // empty. Until the read ends, the method's own account is the only choice, if it has
            // one.
            for (const MoneyPlace& place : *accounts_) choices.emplace_back(place.id, placeName(place));
        } else if (method.accountId) {
            choices.emplace_back(*method.accountId, text(method.accountName.value_or("")));
        }
        column_->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Money went to"), QStringLiteral("ذهبت الأموال إلى")),
                                        new PickField<std::string>(form_.account(), std::move(choices),
                                                                   [this](const std::string& id) {
                                                                       form_.setAccount(id);
                                                                       refresh();
                                                                   },
                                                                   QStringLiteral("wallet-account"))));
        accountNote_ = noteText({}, QStringLiteral("wallet-account-basis"));
        column_->addWidget(accountNote_);
        auto* date = new TvDateField(QStringLiteral("wallet-date"), QDate::fromString(text(todayIso()), Qt::ISODate));
        // Filled before the handler is connected, so that filling it cannot run refresh() while
        // the problem line and the buttons below are not made yet.
        date->setText(form_.date());
        connect(date, &TvDateField::changed, this, [this, date] {
            form_.setDate(date->text());
            refresh();
        });
        column_->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Date it arrived"), QStringLiteral("تاريخ الوصول")), date));
        noteField_ = new QLineEdit(typedNote);
        noteField_->setObjectName(QStringLiteral("wallet-note"));
        noteField_->setMaxLength(500);
        noteField_->setMinimumHeight(44);
        wordsDirection(noteField_);
        connect(noteField_, &QLineEdit::textChanged, this, [this](const QString& typed) { form_.setNote(typed); });
        column_->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Note (optional)"), QStringLiteral("ملاحظة (اختياري)")), noteField_));
        salesHolder_ = new QVBoxLayout;
        column_->addLayout(salesHolder_);
        // The new salesHolder_ is empty and the earlier lines went with the old view, so refresh()
        // must start without a line to replace.
        sales_ = nullptr;
        fee_ = nullptr;
        problem_ = noteText({}, QStringLiteral("wallet-problem"));
        column_->addWidget(problem_);
        refusalLine_ = errorLine({}, QStringLiteral("wallet-refusal"));
        column_->addWidget(refusalLine_);
        // Made without a label: refresh() picks "Cancel" or "Close" by the state of the lock.
        cancel_ = new TvButton(tvButton(TvButtonKind::ghost), {});
        cancel_->setObjectName(QStringLiteral("wallet-cancel"));
        connect(cancel_, &QPushButton::clicked, this, [this] {
            // With the lock lost, the save may have been posted although no answer confirmed it,
            // so the dialog closes with true and the opener reads everything again. Otherwise the
            // window just closes, giving no result of its own.
            if (lock_->lost()) close_(true);
            else window()->close();
        });
        // Runs save() and gets as exceptions the failures that save() does not show itself. An
        // unconfirmed save calls refresh(), which turns the Cancel button into Close. The lock is
        // the dialog's own, so a button made by a rebuild goes on with the same state.
        save_ = new SubmitButton({.label = ToveraLanguage::tr(QStringLiteral("Save"), QStringLiteral("حفظ")),
                                  .action = [this] { return save(); },
                                  .list = ToveraLanguage::tr(QStringLiteral("Payments in transit"), QStringLiteral("مدفوعات في الطريق")),
                                  .onUnconfirmed = [this] { refresh(); },
                                  .key = QStringLiteral("wallet-save"),
                                  .lock = lock_});
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(cancel_, 0, Qt::AlignTop);
        buttons->addWidget(save_, 0, Qt::AlignTop);
        column_->addLayout(buttons);
        // Has to be last, since it writes to the notes, lines and buttons made above without
        // checking them for null.
        refresh();
    }

    // One waiting day with its tick box, its date and branch, and the amount that sales() adds
    // when the box is ticked.
    QWidget* dayRow(const TransitDay& day) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("wallet-day-") + text(day.id));
        // Set before toggled is connected. All days start ticked, so the signal would otherwise
        // call refresh() while the form is half built and accountNote_ is still null.
        box->setChecked(form_.ticked(day.id));
        // The id is captured by value because the handler runs long after the reference to the day
        // has gone out of scope.
        connect(box, &QCheckBox::toggled, this, [this, id = day.id](bool on) {
            form_.tick(id, on);
            refresh();
        });
        line->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new TextView(accounting::dotted({accounting::shortDay(text(day.businessDate)), text(day.branchName)}), {.size = 14}));
        if (day.expectedOn) {
            const QString expected = accounting::shortDay(text(*day.expectedOn));
            texts->addWidget(noteText(ToveraLanguage::tr(QStringLiteral("expected by %1").arg(expected), QStringLiteral("متوقع بحلول %1").arg(expected))));
        }
        line->addLayout(texts, 1);
        line->addWidget(new MoneyText(text(day.amount), scope_.workspace().currency(), {.size = 14}), 0, Qt::AlignTop);
        return row;
    }

    // Redraws everything that depends on form_, refusal_ or the lock, and is called after each
    // change that affects these lines. Once done_ is set it does nothing, because the widgets it
    // writes to belonged to the form that showDone() cleared away.
    void refresh() {
        if (done_) return;
        const TransitMethod& method = form_.method();
        const QString name = text(method.name);
        const QString usual = method.accountName ? text(*method.accountName) : ToveraLanguage::tr(QStringLiteral("no account"), QStringLiteral("لا حساب"));
        // The account counts as the method's own only when one is set and equal; two missing
        // accounts would compare equal as well, hence the first test.
        accountNote_->setText(form_.account() && form_.account() == method.accountId
                                  ? ToveraLanguage::tr(QStringLiteral("%1's account (Settings › Payment methods)").arg(name),
                                                       QStringLiteral("حساب %1 (الإعدادات › طرق الدفع)").arg(name))
                                  : ToveraLanguage::tr(QStringLiteral("Chosen by you; %1 usually goes to %2").arg(name, usual),
                                                       QStringLiteral("اخترته أنت؛ عادة تذهب %1 إلى %2").arg(name, usual)));
        const QString sales = accounting::money(scope_, unitsText(form_.sales()));
        QWidget* salesLine = amountLine(ToveraLanguage::tr(QStringLiteral("Days ticked (%1)"), QStringLiteral("الأيام المحددة (%1)")).arg(form_.tickedCount()),
                                        sales, false, std::nullopt, QStringLiteral("wallet-sales"));
        replaceHeld(salesHolder_, sales_, salesLine);
        QString feeNote = ToveraLanguage::tr(QStringLiteral("Fee = ticked days − amount that arrived"), QStringLiteral("الرسوم = الأيام المحددة − المبلغ الذي وصل"));
        QString feeText = QStringLiteral("—");
        // fee() has a value only when amount() has one, which is why the amount can be
        // dereferenced below without a test. Without an amount the line shows a dash and the plain
        // formula.
        if (const std::optional<BigInteger> fee = form_.fee()) {
            feeText = accounting::money(scope_, unitsText(*fee));
            const QString arrived = accounting::money(scope_, unitsText(*form_.amount()));
            const QString percent = percentOf(*fee, form_.sales());
            const QString setting = trimPercent(method.feePercent ? std::optional(text(*method.feePercent)) : std::nullopt);
            // Starts as the method's account name and gives way to the picked place once the list
            // is read and holds it, so the note names where the money really goes.
            QString target = method.accountName ? text(*method.accountName) : QString();
            if (accounts_) {
                const auto found = std::ranges::find(*accounts_, form_.account().value_or(""), &MoneyPlace::id);
                if (found != accounts_->end()) target = placeName(*found);
            }
            // All five values go in through one arg call. Chained calls would search the already
            // inserted texts too, and a place name containing "%1" would be changed.
            feeNote = ToveraLanguage::tr(
                QStringLiteral("Fee = ticked days %1 − amount that arrived %2 (%3% of the sales; setting %4%) · into %5").arg(sales, arrived, percent, setting, target),
                QStringLiteral("الرسوم = الأيام المحددة %1 − المبلغ الذي وصل %2 (%3% من المبيعات؛ الإعداد %4%) · إلى %5").arg(sales, arrived, percent, setting, target));
        }
        QWidget* feeLine = amountLine(ToveraLanguage::tr(QStringLiteral("Fee"), QStringLiteral("الرسوم")), feeText, true, feeNote, QStringLiteral("wallet-fee"));
        replaceHeld(salesHolder_, fee_, feeLine);
        const std::optional<QString> problem = form_.problem();
        problem_->setText(problem.value_or(QString()));
        // A form just opened has days ticked and no amount: its problem is kept hidden until
        // something is typed, though Save is already disabled. Unticking every day shows the
        // problem at once, even with the amount empty.
        problem_->setVisible(problem && (!amountField_->text().isEmpty() || form_.tickedCount() == 0));
        refusalLine_->setText(refusal_.value_or(QString()));
        refusalLine_->setVisible(refusal_.has_value());
        cancel_->setText(lock_->lost() ? ToveraLanguage::tr(QStringLiteral("Close"), QStringLiteral("إغلاق"))
                                      : ToveraLanguage::tr(QStringLiteral("Cancel"), QStringLiteral("إلغاء")));
        // save() does not ask problem() again, so this is what holds back an incomplete form.
        // body() would send a missing amount as zero.
        save_->button()->setEnabled(!problem);
    }

    // Posts the form and moves on to the posted view. Only a refusal by the service is handled
    // here, with the form left as it was for another try.
    QCoro::Task<void> save() {
        QPointer<WalletClearDialog> self(this);
        const CloudSalesApi api = salesApiOf(scope_);
        try {
            QCoro::Task<WalletClearing> clearing = api.clearWallet(form_.body());
            WalletClearing posted = co_await std::move(clearing);
            if (!self) co_return;
            // Set before showDone(), which reads it, and from here on it also stops refresh() and
            // the rebuild in readAccounts().
            done_ = std::move(posted);
            showDone();
        } catch (const AccountingFailure& failure) {
            // Other kinds, such as an unconfirmed save, go on to the submit button. This comes
            // before the self test because rethrowing needs nothing of the dialog.
            if (failure.kind() != AccountingFailure::Kind::refused) throw;
            if (!self) co_return;
            refusal_ = refusalWords(scope_, failure, QString());
            refresh();
        }
    }

    // Replaces the form with the service's own figures, not the ones worked out on screen. Needs
    // done_ to be set.
    void showDone() {
        clear();
        const WalletClearing& done = *done_;
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("wallet-done"));
        auto* column = new QVBoxLayout(view);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        const QString arrived = accounting::money(scope_, text(done.amountArrived));
        const QString account = text(done.accountName);
        column->addWidget(new TextView(done.reversed() ? ToveraLanguage::tr(QStringLiteral("Undone: the days wait in transit again."),
                                                                            QStringLiteral("أُلغيت: تعود الأيام للانتظار قيد التحويل."))
                                                       : ToveraLanguage::tr(QStringLiteral("%1 posted: %2 into %3.").arg(text(done.number), arrived, account),
                                                                            QStringLiteral("رُحّل %1: %2 إلى %3.").arg(text(done.number), arrived, account)),
                                       {.size = 15, .weight = QFont::DemiBold}));
        column->addWidget(amountLine(ToveraLanguage::tr(QStringLiteral("Sales days cleared"), QStringLiteral("أيام المبيعات المسوّاة")),
                                     accounting::money(scope_, text(done.sales))));
        column->addWidget(amountLine(ToveraLanguage::tr(QStringLiteral("Fee"), QStringLiteral("الرسوم")), accounting::money(scope_, text(done.fee)), false,
                                     accounting::readableIsoDates(text(done.feeBasis))));
        column->addWidget(noteText(accounting::readableIsoDates(text(done.moneyAccountBasis))));
        // The form's refusal line was cleared away, so a new one takes over the pointer;
        // undoClearing() writes to it when the undo fails.
        refusalLine_ = errorLine(refusal_.value_or(QString()), QStringLiteral("wallet-refusal"));
        refusalLine_->setVisible(refusal_.has_value());
        column->addWidget(refusalLine_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        // A clearing that is already undone offers no second undo.
        if (!done.reversed()) {
            auto* undo = new TvButton(tvButton(TvButtonKind::secondary), ToveraLanguage::tr(QStringLiteral("Undo"), QStringLiteral("إلغاء")));
            undo->setObjectName(QStringLiteral("wallet-undo"));
            connect(undo, &QPushButton::clicked, this, [this] { static_cast<void>(undoClearing()); });
            buttons->addWidget(undo);
        }
        auto* close = new TvButton(tvButton(TvButtonKind::primary), ToveraLanguage::tr(QStringLiteral("Done"), QStringLiteral("تم")));
        close->setObjectName(QStringLiteral("wallet-close"));
        // Closes with true because a clearing was posted, also when an undo was tried and failed.
        connect(close, &QPushButton::clicked, this, [this] { close_(true); });
        buttons->addWidget(close);
        column->addLayout(buttons);
        column_->addWidget(view);
    }

    // Asks for a reason, sends the undo for the posted clearing and closes the dialog when it
    // succeeds. Reached only from the posted view, so done_ is set.
    QCoro::Task<void> undoClearing() {
        QPointer<WalletClearDialog> self(this);
        QCoro::Task<std::optional<QString>> asking =
            askReason(this, scope_,
                      {.title = ToveraLanguage::tr(QStringLiteral("Undo this clearing?"), QStringLiteral("إلغاء هذه التسوية؟")),
                       .confirmLabel = ToveraLanguage::tr(QStringLiteral("Undo"), QStringLiteral("إلغاء")),
                       .body = ToveraLanguage::tr(QStringLiteral("Its sales days wait in Payments in transit again."),
                                                  QStringLiteral("تعود أيام مبيعاتها للانتظار في مدفوعات في الطريق.")),
                       .kind = TvButtonKind::delete_});
        const std::optional<QString> reason = co_await std::move(asking);
        // Without a reason, or with the dialog gone while the question was open, nothing is sent.
        if (!reason || !self) co_return;
        try {
            const CloudBanksApi api = banksApiOf(scope_);
            QCoro::Task<void> request = api.undoWalletClearing(done_->id, reason->toStdString());
            QCoro::Task<void> undoing = withSpinner(this, std::move(request));
            co_await std::move(undoing);
        } catch (const AccountingFailure& failure) {
            if (!self) co_return;
            refusal_ = refusalWords(scope_, failure, ToveraLanguage::tr(QStringLiteral("Recent moves"), QStringLiteral("آخر التحركات")));
            // Written straight to the line, since refresh() does nothing once done_ is set. The
            // posted view stays, so the user can try again or close.
            refusalLine_->setText(*refusal_);
            refusalLine_->show();
            co_return;
        }
        // The opener has to read again, as the days are back in transit.
        if (self) close_(true);
    }

    AccountingScope scope_;
    WalletClearForm form_;
    // Ends the dialog with its result; true tells the opener that something was, or may have been,
    // posted.
    std::function<void(bool)> close_;
    QVBoxLayout* column_;
    // Unset until the read succeeds; archived places are already taken out.
    std::optional<std::vector<MoneyPlace>> accounts_;
    std::optional<WalletClearing> done_;
    // Kept apart from its label, which is made anew with each view.
    std::optional<QString> refusal_;
    // Outlives the form, which is made again when the accounts arrive.
    SubmitLock* lock_;
    QLineEdit* amountField_ = nullptr;
    QLineEdit* noteField_ = nullptr;
    TextView* accountNote_ = nullptr;
    QVBoxLayout* salesHolder_ = nullptr;
    QWidget* sales_ = nullptr;
    QWidget* fee_ = nullptr;
    TextView* problem_ = nullptr;
    TextView* refusalLine_ = nullptr;
    TvButton* cancel_ = nullptr;
    SubmitButton* save_ = nullptr;
};

}  // namespace

// days_ copies from method_ and not from the parameter, which has been moved from by then. This
// relies on method_ being declared before days_.
WalletClearForm::WalletClearForm(TransitMethod method, std::string today)
    : method_(std::move(method)), today_(std::move(today)), days_(method_.days) {
    // ISO dates sort correctly as text, and a stable sort leaves branches of the same day in the
    // order they came. Every day then starts ticked.
    std::ranges::stable_sort(days_, {}, &TransitDay::businessDate);
    for (const TransitDay& day : days_) ticked_.push_back(day.id);
}

bool WalletClearForm::ticked(const std::string& dayId) const { return std::ranges::find(ticked_, dayId) != ticked_.end(); }

// Erases first in both cases, so an id is never held twice and tickedCount() stays right: with a
// and b ticked, ticking a again gives b, a and still counts two.
void WalletClearForm::tick(const std::string& dayId, bool on) {
    std::erase(ticked_, dayId);
    if (on) ticked_.push_back(dayId);
}

// Adds whole units as big integers, so there is no rounding. With nothing ticked the sum is zero.
BigInteger WalletClearForm::sales() const {
    BigInteger sum = 0;
    for (const TransitDay& day : days_) {
        if (ticked(day.id)) sum += accounting::units(text(day.amount));
    }
    return sum;
}

// Takes out the spaces around the amount and its grouping commas: " 1,250.50 " becomes "1250.50".
// amount_ itself keeps what was typed.
QString WalletClearForm::typed() const { return trimmedText(amount_).remove(u','); }

// No value means there is no usable amount, which is not the same as zero. A plain "0" is let
// through ahead of validAmount.
std::optional<BigInteger> WalletClearForm::amount() const {
    const QString shown = typed();
    if (shown != QStringLiteral("0") && !accounting::validAmount(shown)) return std::nullopt;
    return accounting::units(shown);
}

// Whatever did not arrive is the fee: ticked days of 600 and 400 with 985 arrived give 15, and
// with 0 arrived the whole 1,000 is fee.
std::optional<BigInteger> WalletClearForm::fee() const {
    const std::optional<BigInteger> arrived = amount();
    if (!arrived) return std::nullopt;
    return sales() - *arrived;
}

// The rules run in the order of ticks, amount, account and date, and the first one broken is the
// one shown. The note is optional and not looked at.
std::optional<QString> WalletClearForm::problem() const {
    if (ticked_.empty()) {
        return ToveraLanguage::tr(QStringLiteral("Tick the sales days this money pays."), QStringLiteral("حدد أيام المبيعات التي تسددها هذه الأموال."));
    }
    if (!amount()) return ToveraLanguage::tr(QStringLiteral("Type the amount that arrived."), QStringLiteral("اكتب المبلغ الذي وصل."));
    if (!account_) return ToveraLanguage::tr(QStringLiteral("Pick where the money went."), QStringLiteral("اختر أين ذهبت الأموال."));
    const QString date = trimmedText(date_);
    // The form test has to come first: only for YYYY-MM-DD texts does comparing as text also
    // compare the dates. Today itself is accepted.
    if (!isIsoDate(date) || date > text(today_)) {
        return ToveraLanguage::tr(QStringLiteral("Type the date as YYYY-MM-DD, not after today."), QStringLiteral("اكتب التاريخ بصيغة YYYY-MM-DD، وليس بعد اليوم."));
    }
    return std::nullopt;
}

// Builds the request from the same state that problem() checks, and is meant for a form without a
// problem. The fee is not sent, only the days and the amount it follows from.
Json WalletClearForm::body() const {
    Json ids = Json::array();
    // Walks days_ and not ticked_, so the ids go out oldest first, whatever order they were ticked
    // in.
    for (const TransitDay& day : days_) {
        if (ticked(day.id)) ids.push_back(day.id);
    }
    Json sent = {{"paymentMethodId", method_.id}, {"transitDayIds", ids}, {"amountArrived", moneyText(amount().value_or(0))}};
    // An unset account and a blank note are left out of the request instead of being sent empty.
    if (account_) sent["moneyAccountId"] = *account_;
    sent["date"] = trimmedText(date_).toStdString();
    const QString note = trimmedText(note_);
    if (!note.isEmpty()) sent["note"] = note.toStdString();
    return sent;
}

QCoro::Task<bool> showWalletClearDialog(QWidget* opener, AccountingScope scope, TransitMethod method) {
    const QString name = QString::fromStdString(method.name);
    // Captures copies of the method and its name, so the builder does not depend on the parameters
    // of this function. The content uses the scope handed to the builder, as the outer one is
    // moved away below.
    std::function<QDialog*(const AccountingScope&, std::function<void(bool)>)> build =
        [method, name](const AccountingScope& inner, std::function<void(bool)> close) -> QDialog* {
        auto* content = new QScrollArea;
        content->setFrameShape(QFrame::NoFrame);
        // Lets the dialog follow the width of the scroll area and change height when its view is
        // replaced.
        content->setWidgetResizable(true);
        content->setMinimumHeight(420);
        content->setWidget(new WalletClearDialog(inner, method, close));
        auto* dialog = new TvFormDialog({.title = ToveraLanguage::tr(QStringLiteral("Clear %1 by hand").arg(name), QStringLiteral("تسوية %1 يدويًا").arg(name)),
                                         .width = 560},
                                        content);
        // The dialog's own buttons live in its views, which change after a save.
        dialog->cancelButton()->hide();
        // TvFormDialog's buttons are hidden, not removed; saving and closing go through the
        // buttons inside the content.
        dialog->submitButton()->hide();
        return dialog;
    };
    QCoro::Task<std::optional<bool>> shown = showScopedDialog<bool>(opener, std::move(scope), std::move(build));
    const std::optional<bool> closed = co_await std::move(shown);
    // A dialog that ends without a result counts as false, so the opener is not told to read
    // again.
    co_return closed.value_or(false);
}

}  // namespace tovera::banks
