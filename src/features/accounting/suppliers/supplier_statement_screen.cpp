/*
 * Loads one supplier's statement and shows it as a page that follows the window's width. A load
 * runs three requests in turn and gathers them in a StatementData; a StatementBody then turns that
 * single reading into action buttons, figures and either a table or cards. The terms dialog
 * reports back whether something may have changed, and a yes leads to a new load of the whole page
 * through the screen's reload key. The outer functions hold the text and number rules that the
 * page and the dialog share.
 */
#include "features/accounting/suppliers/supplier_statement_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/reports/export_button.h"
#include "features/accounting/suppliers/payables_parts.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "features/accounting/suppliers/suppliers_parts.h"
#include "features/accounting/suppliers/supplier_tiles.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/settings.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/business_days.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {

namespace accounting {

namespace {

// Strictly more than zero: "0.00" and negative amounts give false. The comparison runs on whole
// units, not on a floating-point value.
bool above(const std::string& amount) { return units(qtext(amount)) > 0; }

// The fallback wording for a line without a narration. A type not listed here still gets a text,
// "Entry", so a new document type does not leave the row unnamed.
QString docWord(const std::string& type) {
    if (type == "SUPPLIER_BILL") return ToveraLanguage::tr(QStringLiteral("Bill"), QStringLiteral("فاتورة"));
    if (type == "RECEIPT") return ToveraLanguage::tr(QStringLiteral("Receipt"), QStringLiteral("استلام"));
    if (type == "SUPPLIER_PAYMENT") return ToveraLanguage::tr(QStringLiteral("Payment"), QStringLiteral("دفعة"));
    if (type == "SUPPLIER_RETURN") return ToveraLanguage::tr(QStringLiteral("Supplier return"), QStringLiteral("مرتجع مورد"));
    if (type == "CREDIT_NOTE_REFUND") return ToveraLanguage::tr(QStringLiteral("Refund received"), QStringLiteral("استرداد مستلم"));
    if (type == "OPENING") return ToveraLanguage::tr(QStringLiteral("Opening balances"), QStringLiteral("الأرصدة الافتتاحية"));
    return ToveraLanguage::tr(QStringLiteral("Entry"), QStringLiteral("قيد"));
}

// The page of a bill or a payment line; none for the other lines.
std::optional<QString> documentPath(const suppliers::StatementLine& line) {
    if (line.documentType == "SUPPLIER_BILL") return QStringLiteral("/accounting/suppliers/bills/") + qtext(line.documentId);
    if (line.documentType == "SUPPLIER_PAYMENT") return QStringLiteral("/accounting/suppliers/payments/") + qtext(line.documentId);
    return std::nullopt;
}

// The result of one load. No terms means that the Suppliers section was refused or that its list
// lacks this supplier; no aged row means that the ageing does not mention the supplier. The page
// must cope with both.
struct StatementData {
    SupplierStatement statement;
    std::optional<SupplierTerms> terms;
    std::optional<AgedRow> aged;
};

// The parameters are taken by value because a coroutine keeps its own copies across each co_await,
// while a reference could outlive the caller's object. The requests run one after the other, and a
// failure of the statement itself passes to the caller.
QCoro::Task<StatementData> readStatement(CloudSuppliersApi api, std::string supplierId) {
    StatementData data;
    QCoro::Task<SupplierStatement> reading = api.statement(supplierId);
    data.statement = co_await std::move(reading);
    try {
        QCoro::Task<std::vector<SupplierTerms>> listing = api.suppliers();
        const std::vector<SupplierTerms> suppliers = co_await std::move(listing);
        // The terms are picked out of the whole supplier list by id. A missing id is not an error:
        // the terms just stay empty, as after a refusal.
        const auto found = std::ranges::find(suppliers, supplierId, &SupplierTerms::id);
        if (found != suppliers.end()) data.terms = *found;
    } catch (const AccountingFailure& failure) {
        // Without the Suppliers section the page shows without terms.
        if (failure.kind() != AccountingFailure::Kind::refused) throw;
    }
    // This stands outside the try block, so a failure here, a refusal included, ends the load
    // instead of leaving the overdue figure empty.
    QCoro::Task<AgedPayables> aging = api.agedPayables();
    const AgedPayables aged = co_await std::move(aging);
    const auto row = std::ranges::find(aged.rows, supplierId, [](const AgedRow& each) { return each.supplier.id; });
    if (row != aged.rows.end()) data.aged = *row;
    co_return data;
}

// Opens the dialog and calls back when it reports a change. The opener may be destroyed while the
// dialog is up, so the QPointer is tested again after the wait and the callback is dropped if the
// widget is gone.
QCoro::Task<void> editTerms(QPointer<QWidget> opener, AccountingScope scope, SupplierTerms terms, std::function<void()> changed) {
    QCoro::Task<bool> asking = changeTermsDialog(opener, std::move(scope), std::move(terms));
    const bool done = co_await std::move(asking);
    if (done && opener) changed();
}

// The terms dialog's form: the days and the type as typed and picked, sent
// by "Save" when the days fit.
class TermsForm : public QWidget {
public:
    // Both a confirmed and an unconfirmed save close the dialog with true, so the page reads again
    // in either case. The field and the button must exist before refresh() runs, since it uses
    // both.
    TermsForm(const AccountingScope& scope, SupplierTerms terms, std::function<void(bool)> close)
        : type_(terms.withholdingType) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        // No payment days show as an empty field, the same form typedPaymentDays() reads back as
        // no due date. Zero days show as "0", which is a different term.
        days_ = new QLineEdit(terms.paymentDays ? QString::number(*terms.paymentDays) : QString());
        days_->setObjectName(QStringLiteral("terms-days"));
        // This is a hint for on-screen keyboards and does not stop other characters from being
        // typed or pasted; the check in refresh() does that work.
        days_->setInputMethodHints(Qt::ImhDigitsOnly);
        days_->setMinimumHeight(48);
        layout->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Payment days (empty: no due date)"),
                                                          QStringLiteral("أيام السداد (فارغ: بلا تاريخ استحقاق)")),
                                       days_));
        PickField<std::optional<std::string>>::Choices choices;
        // The first choice is an empty optional, which lets the user take the withholding type
        // away again. The strings are the codes that are sent, while the shown words come from
        // withholdingTypeText().
        for (const std::optional<std::string>& type : {std::optional<std::string>(), std::optional<std::string>("SUPPLIES"),
                                                        std::optional<std::string>("SERVICES"), std::optional<std::string>("COMMISSIONS")}) {
            choices.emplace_back(type, withholdingTypeText(type));
        }
        // A pick just stores its value in type_ for the next save. It needs no refresh(), because
        // the button's state depends on the days alone.
        auto* pick = new PickField<std::optional<std::string>>(
            std::optional(type_), std::move(choices), [this](const std::optional<std::string>& type) { type_ = type; },
            QStringLiteral("terms-type"));
        layout->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Withholding type"), QStringLiteral("نوع الخصم تحت حساب الضريبة")), pick));
        layout->addWidget(noteText(ToveraLanguage::tr(QStringLiteral("Applies to bills made from now on; the rates are the pharmacy settings."),
                                                      QStringLiteral("تنطبق على الفواتير من الآن؛ النسب من إعدادات الصيدلية."))));
        const CloudSuppliersApi api = suppliersApiOf(scope);
        save_ = new SubmitButton({.label = ToveraLanguage::tr(QStringLiteral("Save"), QStringLiteral("حفظ")),
                                  .action = [this, api, id = terms.id]() -> QCoro::Task<void> {
                                      // The text is read when the action runs, not when the form
                                      // is built. "30" sends 30 and an empty text sends no days. A
                                      // text that does not fit would also collapse to no days in
                                      // value_or, so the button has to stay disabled for such a
                                      // text.
                                      const auto days = typedPaymentDays(days_->text());
                                      QCoro::Task<void> changing = api.changeTerms(id, days.value_or(std::nullopt), type_);
                                      co_await std::move(changing);
                                  },
                                  .list = ToveraLanguage::tr(QStringLiteral("the supplier"), QStringLiteral("المورد")),
                                  .onUnconfirmed = [close] { close(true); },
                                  .onDone = [close] { close(true); },
                                  .stretch = true,
                                  .key = QStringLiteral("terms-save")});
        layout->addWidget(save_);
        connect(days_, &QLineEdit::textChanged, this, [this] { refresh(); });
        // The signal was connected after the field got its first text, so this call sets the
        // button's starting state.
        refresh();
    }

private:
    // Tests the outer optional: an empty text holds a value there and keeps the button enabled,
    // while "366" or "12a" disables it.
    void refresh() { save_->button()->setEnabled(typedPaymentDays(days_->text()).has_value()); }

    std::optional<std::string> type_;
    QLineEdit* days_;
    SubmitButton* save_;
};

// One reading of the statement, laid out for the window's width.
class StatementBody {
public:
    // The object keeps its own copies, because the page captures it by value and calls build()
    // outside the load callback, whose data reference may no longer be valid by then.
    StatementBody(const AccountingScope& scope, const AccountingLinks& links, std::string supplierId, StatementData data,
                  std::function<void()> termsChanged)
        : scope_(scope), links_(links), supplierId_(std::move(supplierId)), data_(std::move(data)), termsChanged_(std::move(termsChanged)) {}

    // The name in the statement comes first, then the one in the terms; with neither, the title is
    // empty. The export's file name is made from the same text.
    QString title() const {
        if (!data_.statement.supplierName.empty()) return qtext(data_.statement.supplierName);
        return data_.terms ? qtext(data_.terms->name) : QString();
    }

    // In a row at the end, or one under the other across a phone.
    QWidget* actions(QWidget* opener, bool phone) const {
        std::vector<QWidget*> parts;
        // The edit button depends on the terms having been read, since the dialog starts from
        // them. Without terms the button is left out, not disabled.
        if (data_.terms) {
            auto* edit = new TvButton(actionStyle(TvButtonKind::secondary, 46),
                                      ToveraLanguage::tr(QStringLiteral("Change terms"), QStringLiteral("تغيير الشروط")));
            edit->setObjectName(QStringLiteral("statement-edit-terms"));
            // The click handler holds copies of the scope and the terms, so the dialog opens with
            // the values of this reading. A change reloads the page, which builds a new button
            // with the new terms.
            QObject::connect(edit, &QPushButton::clicked, edit, [opener = QPointer<QWidget>(opener), scope = scope_, terms = *data_.terms,
                                                                 changed = termsChanged_] {
                // The task is dropped on purpose: a QCoro task starts at once and runs on without
                // its handle. The cast marks the result as deliberately ignored.
                if (opener) static_cast<void>(editTerms(opener, scope, terms, changed));
            });
            parts.push_back(edit);
        }
        auto* pay = new TvButton(actionStyle(TvButtonKind::primary, 46), ToveraLanguage::tr(QStringLiteral("Record payment"), QStringLiteral("تسجيل دفعة")));
        pay->setObjectName(QStringLiteral("statement-pay"));
        // Without the "post" permission the button stays visible but disabled.
        pay->setEnabled(scope_.workspace().can("post"));
        QObject::connect(pay, &QPushButton::clicked, pay,
                         [navigate = links_.navigate, path = QStringLiteral("/accounting/suppliers/pay?supplier=") + qtext(supplierId_)] {
                             navigate(path);
                         });
        parts.push_back(pay);
        // The export asks for the report by supplier id. The day in its file name is the day this
        // button was built, not the end of the statement's period.
        parts.push_back(new ExportButton(scope_, {.reportKey = QStringLiteral("supplier-statement"),
                                                  .query = {{"supplierId", supplierId_}},
                                                  .fileName = statementFileName(title(), qtext(todayIso())),
                                                  .stretch = phone}));
        if (phone) return column(parts, 8);
        auto* holder = new QWidget;
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        // The stretch comes before the buttons and takes the free width, which pushes them to the
        // end of the row.
        line->addStretch(1);
        for (QWidget* part : parts) line->addWidget(part, 0, Qt::AlignTop);
        return holder;
    }

    // Builds a fresh widget tree from the stored reading, so a change of layout needs no new
    // request. The opener is handed on for the terms dialog, which belongs to the screen and not
    // to this tree.
    QWidget* build(QWidget* opener, bool phone) const {
        std::vector<QWidget*> parts{actions(opener, phone), tiles(phone), phone ? cards() : table()};
        const SupplierStatement& statement = data_.statement;
        if (!statement.basis.empty()) parts.push_back(noteText(qtext(statement.basis), QStringLiteral("statement-basis")));
        // Compared with zero instead of using above(), so a negative closing balance of the
        // advances gets its note too.
        if (units(qtext(statement.advancesClosingBalance)) != 0) {
            parts.push_back(noteText(ToveraLanguage::tr(QStringLiteral("Advances the supplier owes back: %1"), QStringLiteral("دفعات مقدمة يردها المورد: %1"))
                                         .arg(money(statement.advancesClosingBalance)),
                                     QStringLiteral("statement-advances")));
        }
        return column(parts, 12);
    }

private:
    // The namespace must be written out: inside the class, the plain name finds this one-argument
    // member and hides the free function.
    QString money(const std::string& amount) const { return accounting::money(scope_, qtext(amount)); }

    // A phone gets the first two tiles, a wider window all four. Without an aged row the overdue
    // tile shows zero, and its warning tone appears only above zero.
    QWidget* tiles(bool phone) const {
        const std::string overdue = overdueOf(data_.aged);
        std::vector<QWidget*> tiles{
            supplierKpi(ToveraLanguage::tr(QStringLiteral("We owe now"), QStringLiteral("المستحق الآن")), money(data_.statement.closingBalance),
                               ToveraLanguage::tr(QStringLiteral("Closing balance of the statement"), QStringLiteral("الرصيد الختامي لكشف الحساب")),
                               QStringLiteral("statement-owe"), std::nullopt, phone),
            supplierKpi(ToveraLanguage::tr(QStringLiteral("Overdue · past the bill due date"), QStringLiteral("متأخر · بعد تاريخ الاستحقاق")),
                               money(overdue), ToveraLanguage::tr(QStringLiteral("From aged payables"), QStringLiteral("من أعمار مستحقات الموردين")),
                               QStringLiteral("statement-overdue"), above(overdue) ? std::optional(TvTone::warn) : std::nullopt, phone)};
        if (!phone) {
            // The sign is turned for display: a creditsNotUsed of -150.00 shows as 150.00. Without
            // an aged row the tile shows zero.
            const BigInteger unused = data_.aged ? -units(qtext(data_.aged->creditsNotUsed)) : BigInteger(0);
            tiles.push_back(supplierKpi(ToveraLanguage::tr(QStringLiteral("Credit notes and advances unused"), QStringLiteral("دائن ودفعات مقدمة غير مستخدمة")),
                                               money(moneyText(unused)), {}, QStringLiteral("statement-credits")));
            // Missing terms and terms without payment days both end as none here and read "No
            // terms". Zero days are a value and read "0 days".
            const std::optional<std::int64_t> days = data_.terms ? data_.terms->paymentDays : std::nullopt;
            tiles.push_back(supplierKpi(ToveraLanguage::tr(QStringLiteral("Payment terms · from bill date"), QStringLiteral("مدة السداد · من تاريخ الفاتورة")),
                                               days ? ToveraLanguage::tr(QStringLiteral("%1 days"), QStringLiteral("%1 يومًا")).arg(*days)
                                                    : ToveraLanguage::tr(QStringLiteral("No terms"), QStringLiteral("بلا مدة")),
                                               {}, QStringLiteral("statement-terms")));
        }
        return supplierKpiRow(tiles, phone);
    }

    // The tap action of a line: an empty function when the line has no page of its own. The result
    // holds copies of the path and the navigation callback, so it does not depend on the line or
    // on this object.
    std::function<void()> opener(const suppliers::StatementLine& line) const {
        const std::optional<QString> path = documentPath(line);
        if (!path) return {};
        return [navigate = links_.navigate, path = *path] { navigate(path); };
    }

    QString lineMoney(const std::string& amount) const {
        return accountingMoney(scope_.workspace().currency(), qtext(amount), ToveraLanguage::isArabic());
    }

    // Rows run from the opening balance through the lines to the closing balance. Cells must
    // follow the column order at the end: date, what, debit, credit, balance. From the pharmacy's
    // side a bill is a credit, so 500.00 stands under "Billed", and a payment of 200.00 is a debit
    // under "Paid / credit". The balances are taken as received, not added up here.
    QWidget* table() const {
        const SupplierStatement& statement = data_.statement;
        std::vector<TvTableRow> rows;
        // A statement without a start date passes an empty text on as its day. The two null cells
        // are the debit and credit columns, which do not apply to a balance row.
        rows.push_back({.key = QStringLiteral("statement-opening"),
                        .cells = {payablesCell(shortDay(qtext(statement.from.value_or("")))),
                                  payablesCell(ToveraLanguage::tr(QStringLiteral("Opening balance"), QStringLiteral("الرصيد الافتتاحي"))), nullptr,
                                  nullptr, payablesCell(money(statement.openingBalance), true)}});
        for (std::size_t index = 0; index < statement.lines.size(); ++index) {
            const suppliers::StatementLine& line = statement.lines[index];
            TextView* what = payablesCell(statementWhat(line));
            what->setMaxLines(2);
            // The key is the line's position, not its document's id, so it can belong to another
            // line after a reload. A zero debit or credit leaves its cell blank instead of
            // printing a zero.
            rows.push_back({.key = QStringLiteral("statement-line-%1").arg(index),
                            .cells = {payablesCell(shortDay(qtext(line.date))), what,
                                      payablesCell(units(qtext(line.debit)) != 0 ? lineMoney(line.debit) : QString(), true),
                                      payablesCell(units(qtext(line.credit)) != 0 ? lineMoney(line.credit) : QString(), true),
                                      payablesCell(lineMoney(line.balance), true)},
                            .onTap = opener(line)});
        }
        TextView* closing = payablesCell(money(statement.closingBalance), true, true);
        closing->setObjectName(QStringLiteral("statement-closing-balance"));
        rows.push_back({.key = QStringLiteral("statement-closing"),
                        .cells = {payablesCell(shortDay(qtext(statement.to.value_or("")))),
                                  payablesCell(ToveraLanguage::tr(QStringLiteral("Closing balance · we owe"), QStringLiteral("الرصيد الختامي · المستحق")),
                                               false, true),
                                  nullptr, nullptr, closing}});
        auto* shown = new TvTable({{ToveraLanguage::tr(QStringLiteral("Date"), QStringLiteral("التاريخ")), 100},
                                   {ToveraLanguage::tr(QStringLiteral("What"), QStringLiteral("البيان")), 520},
                                   {ToveraLanguage::tr(QStringLiteral("Paid / credit"), QStringLiteral("مدفوع / دائن")), 170, true},
                                   {ToveraLanguage::tr(QStringLiteral("Billed"), QStringLiteral("مفوتر")), 170, true},
                                   {ToveraLanguage::tr(QStringLiteral("Balance"), QStringLiteral("الرصيد")), 170, true}},
                                  std::move(rows));
        shown->setObjectName(QStringLiteral("statement-table"));
        auto* panel = new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("Statement"), QStringLiteral("كشف الحساب")),
                                       .subtitle = ToveraLanguage::tr(QStringLiteral("Running balance · bills and payments open their document"),
                                                                      QStringLiteral("رصيد جارٍ · الفواتير والمدفوعات تفتح مستندها")),
                                       .child = shown,
                                       .flush = true});
        panel->setObjectName(QStringLiteral("statement-panel"));
        return panel;
    }

    // The phone's form of the lines, with the same keys and tap actions as the table. The opening
    // and closing balances get no card; the closing one is still shown by the first tile.
    QWidget* cards() const {
        std::vector<QWidget*> cards;
        const auto& lines = data_.statement.lines;
        for (std::size_t index = 0; index < lines.size(); ++index) {
            const suppliers::StatementLine& line = lines[index];
            // One signed amount replaces the table's two columns. A credit of 500.00 gets a plus,
            // as it raises the debt; a line whose credit is not above zero shows its debit with a
            // minus.
            const QString trailing = above(line.credit) ? QStringLiteral("+") + accountingAmount(qtext(line.credit))
                                                        : QStringLiteral("−") + accountingAmount(qtext(line.debit));
            TextView* amount = cardAmount(trailing, true);
            // The sign leads in both languages.
            amount->setTextDirection(Qt::LeftToRight);
            cards.push_back(payablesCard(
                QStringLiteral("statement-line-%1").arg(index), statementWhat(line),
                ToveraLanguage::tr(QStringLiteral("%1 · balance %2"), QStringLiteral("%1 · الرصيد %2")).arg(shortDay(qtext(line.date)), accountingAmount(qtext(line.balance))),
                amount, opener(line)));
        }
        return column(cards, 8);
    }

    AccountingScope scope_;
    AccountingLinks links_;
    std::string supplierId_;
    StatementData data_;
    // Called once the terms dialog reports a possible change. The screen passes a callback that
    // checks whether it still exists.
    std::function<void()> termsChanged_;
};

}  // namespace

// The characters are replaced one for one, so the title "A/B: Co*" becomes "A B  Co" with two
// spaces inside. Just the title is cleaned; the day goes in as given.
QString statementFileName(const QString& title, const QString& today) {
    QString name = title;
    for (QChar& character : name) {
        if (QStringLiteral("\\/:*?\"<>|").contains(character)) character = u' ';
    }
    // Only the ends: two such characters in a row stay two spaces.
    while (name.startsWith(u' ')) name.remove(0, 1);
    while (name.endsWith(u' ')) name.chop(1);
    // Both values go into one arg() call, which fills the places in a single pass. With chained
    // calls, a "%2" inside a supplier's name would be taken for the place of the day.
    return QStringLiteral("Supplier statement %1 %2").arg(name, today);
}

// Two levels of optional keep two answers apart: the outer one says whether the text fits, the
// inner one whether there are days. " 30 " gives 30, an empty text gives a fitting none, and
// "366", "-1" or "1.5" do not fit.
std::optional<std::optional<std::int64_t>> typedPaymentDays(const QString& typed) {
    const QString days = typed.trimmed();
    // The typed empty optional matters: std::nullopt here would empty the outer level and report
    // the blank field as a wrong entry.
    if (days.isEmpty()) return std::optional<std::int64_t>();
    // Only the digits 0 to 9 pass, so a sign, a decimal point or Arabic-Indic digits are refused.
    // That also rules out negative numbers, which is why there is no lower bound below.
    if (!std::ranges::all_of(days, [](QChar digit) { return digit >= u'0' && digit <= u'9'; })) return std::nullopt;
    bool read = false;
    const qlonglong count = days.toLongLong(&read);
    // A run of digits too long for 64 bits fails to convert and leaves read false, so it is
    // refused like a number above 365.
    if (!read || count > 365) return std::nullopt;
    return std::optional<std::int64_t>(count);
}

// Missing terms get their own sentence instead of the one for no payment days, because they say
// nothing about the supplier's due dates.
QString termsText(const std::optional<SupplierTerms>& terms, const std::optional<AccountingSettings>& settings) {
    if (!terms) return ToveraLanguage::tr(QStringLiteral("Terms need the Suppliers section"), QStringLiteral("الشروط تحتاج قسم الموردين"));
    const QString days = terms->paymentDays
                             ? ToveraLanguage::tr(QStringLiteral("payment terms %1 days"), QStringLiteral("مدة السداد %1 يومًا")).arg(*terms->paymentDays)
                             : ToveraLanguage::tr(QStringLiteral("no payment days (bills have no due date)"),
                                                  QStringLiteral("بلا أيام سداد (الفواتير بلا تاريخ استحقاق)"));
    const WithholdingRates rates = WithholdingRates::of(settings ? &settings->raw : nullptr);
    const QString type = withholdingTypeText(terms->withholdingType);
    // This is the wording when no rate is found: the type's name alone, in lower case as it stands
    // in the middle of the line.
    QString withholding = type.toLower();
    if (const std::optional<std::string> rate = rates.rateOf(terms->withholdingType)) {
        const QString percent = qtext(ratePercent(*rate));
        // In "%1%" the first part is the place for the rate and the last sign is printed, so a
        // rate text of 3 reads "withholding 3%". Both languages are filled in before one is
        // chosen.
        withholding = ToveraLanguage::tr(QStringLiteral("withholding %1% (%2)").arg(percent, type.toLower()),
                                         QStringLiteral("خصم منبع %1% (%2)").arg(percent, type));
    }
    return days + QStringLiteral(" · ") + withholding;
}

// An empty narration counts as a missing one. In English, a SUPPLIER_PAYMENT line without
// narration and with the reference P-7 reads "Payment · P-7".
QString statementWhat(const suppliers::StatementLine& line) {
    QStringList parts{line.narration && !line.narration->empty() ? qtext(*line.narration) : docWord(line.documentType)};
    if (line.documentRef) parts.push_back(qtext(*line.documentRef));
    return parts.join(QStringLiteral(" · "));
}

// Adds the four late buckets in whole units; the row's other amounts, such as unused credits, stay
// out. Buckets of 100.00, 50.00, 0.00 and 25.00 give 175.00.
std::string overdueOf(const std::optional<AgedRow>& row) {
    if (!row) return moneyText(0);
    BigInteger sum = 0;
    for (const std::string* amount : {&row->d1_30, &row->d31_60, &row->d61_90, &row->over90}) sum += units(qtext(*amount));
    return moneyText(sum);
}

QCoro::Task<bool> changeTermsDialog(QWidget* opener, AccountingScope scope, SupplierTerms terms) {
    // The builder gets its scope from showScopedDialog(), and the form must use that inner one.
    // The terms are captured by value, so the builder does not lean on this coroutine's
    // parameters.
    std::function<QDialog*(const AccountingScope&, std::function<void(bool)>)> build =
        [terms](const AccountingScope& inner, std::function<void(bool)> close) -> QDialog* {
        const QString name = qtext(terms.name);
        auto* dialog = new TvFormDialog({.title = ToveraLanguage::tr(QStringLiteral("Terms of %1").arg(name), QStringLiteral("شروط %1").arg(name)),
                                         .width = 440},
                                        new TermsForm(inner, terms, std::move(close)));
        dialog->setObjectName(QStringLiteral("terms-dialog"));
        // The form brings its own save button, which handles the sending and a lost answer, so the
        // dialog's built-in one is hidden.
        dialog->submitButton()->hide();
        return dialog;
    };
    QCoro::Task<std::optional<bool>> shown = showScopedDialog<bool>(opener, std::move(scope), std::move(build));
    const std::optional<bool> closed = co_await std::move(shown);
    // A dialog that went away without an answer counts as no change, so the opener does not read
    // again.
    co_return closed.value_or(false);
}

}  // namespace accounting

SupplierStatementScreen::SupplierStatementScreen(const AccountingScope& scope, const AccountingLinks& links, std::string supplierId,
                                                 QWidget* parent)
    : QWidget(parent) {
    using namespace accounting;
    // The callbacks below can outlive the screen, so they hold this guarded pointer instead of a
    // bare this.
    const QPointer<SupplierStatementScreen> self(this);
    body_ = loaded<StatementData>(
        [scope, supplierId]() { return readStatement(suppliersApiOf(scope), supplierId); },
        [self, scope, links, supplierId](const StatementData& data, LoadedBody::Reload) -> QWidget* {
            // The reload function offered by the loader is left unused; a change goes through the
            // screen's own reload(), guarded against the screen being gone.
            const StatementBody shown(scope, links, supplierId, data, [self] {
                if (self) self->reload();
            });
            // The switch receives a copy of the body and builds the phone or the wide layout from
            // it, with the screen as the dialog's opener.
            return new AccountingPage(
                scope, {.title = shown.title(),
                        .permissions = {"post"},
                        .subtitle = ToveraLanguage::tr(QStringLiteral("Supplier statement · "), QStringLiteral("كشف حساب المورد · ")) +
                                    termsText(data.terms, scope.workspace().settings()),
                        .titleKey = QStringLiteral("statement-title"),
                        .children = {new banks::PhoneSwitch([shown, self](bool phone) { return shown.build(self, phone); })}});
        });
    banks::holdPage(this, body_);
}

// The counter is raised before use, giving "1", "2" and so on, so the key differs from the one
// before it and the body sees a change.
void SupplierStatementScreen::reload() { body_->setReloadKey(QString::number(++key_)); }

}  // namespace tovera
