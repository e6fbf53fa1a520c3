/*
 * Shows one supplier bill: the constructor sets up a loader, and each bill it reads goes to
 * content(), which sets the page's title and assembles banners, actions and panels. The panel
 * builders take that bill as a parameter and the screen keeps no copy, so one reading feeds the
 * whole page. Amounts arrive as text, are turned into integer units to be compared or added, and
 * go back to text for display. The reload counter, the busy flag and the last action error are
 * members, so they outlast the widgets built for a single reading.
 */
#include "features/accounting/suppliers/bill_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/suppliers/bill_rules.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_api.h"
#include "features/accounting/suppliers/suppliers_parts.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/withholding.h"
#include "protocol/identity/user_identity.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera {
namespace {

using namespace accounting;
using expenses::say;

// Absent text is treated like empty text here, so a caller that must tell the two apart has to
// test the optional first.
QString optionalText(const std::optional<std::string>& text) { return expenses::qtext(text.value_or("")); }

// True only for a bill made from a receipt. A bill added by hand may lack the number without being
// asked for it, and a number that is present but empty counts as typed.
bool needsInvoiceNumber(const Bill& bill) { return bill.fromReceipt() && !bill.invoiceNumber; }

// An amount with the workspace's currency, laid out in the money direction.
QWidget* moneyCell(const AccountingScope& scope, const std::string& amount, bool strong = false) {
    auto* text = new MoneyText(expenses::qtext(amount), scope.workspace().currency(), {.size = 14, .weight = strong ? QFont::Bold : QFont::Normal});
    text->setAlignment(Qt::AlignTrailing);
    return text;
}

// The key becomes the widget's object name; without one the name is left unset.
TextView* valueText(const QString& text, const QString& key = {}) {
    auto* value = new TextView(text, {.size = 14, .weight = QFont::DemiBold});
    if (!key.isEmpty()) value->setObjectName(key);
    return value;
}

}  // namespace

BillScreen::BillScreen(const AccountingScope& scope, const AccountingLinks& links, std::string billId, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links), id_(std::move(billId)) {
    const CloudSuppliersApi api = suppliersApiOf(scope_);
    // The build callback belongs to the loader and goes through this guarded pointer. If the
    // screen is gone when a reading arrives, the pointer is null and an empty widget is returned,
    // since the callback has to return one.
    const QPointer<BillScreen> self(this);
    // The request captures its own copies of the api and the bill id, so it does not reach into
    // the screen while it runs.
    body_ = loaded<Bill>([api, id = id_]() { return api.bill(id); },
                         [self](const Bill& bill, LoadedBody::Reload) -> QWidget* { return self ? self->content(bill) : new QWidget; });
    body_->setReloadKey(QString::number(reloads_));
    // content() sets the title through page_, which has no value before this assignment, so no
    // bill may be built earlier. body_ has to exist first because the page takes it as a child.
    page_ = new AccountingPage(scope_, {.title = say(u"Bill", u"فاتورة"),
                                        .permissions = {"post"},
                                        .titleKey = QStringLiteral("bill-title"),
                                        .children = {body_}});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
}

BillScreen::~BillScreen() = default;

// Searches only the branches of the current session. A bill without a branch and a bill whose
// branch is not in that list both give nothing, so callers need wording that works without a name.
std::optional<QString> BillScreen::branchName(const Bill& bill) const {
    if (!bill.branchId) return std::nullopt;
    for (const OwnerBranch& branch : scope_.workspace().session().branches()) {
        if (branch.id() == *bill.branchId) return expenses::qtext(branch.name());
    }
    return std::nullopt;
}

QWidget* BillScreen::content(const Bill& bill) {
    // The width is judged once here and handed to the panels that depend on it, so one build never
    // mixes phone and wide layouts.
    const bool phone = phoneLayout(this);
    const std::optional<QString> branch = branchName(bill);
    // With an invoice number the title shows that number and the supplier; without one it falls
    // back to the bill's own number and leaves the supplier to the details panel.
    page_->setTitle(bill.invoiceNumber
                        ? say(u"Bill %1 · %2", u"فاتورة %1 · %2").arg(optionalText(bill.invoiceNumber), expenses::qtext(bill.supplier.name))
                        : say(u"Bill %1", u"فاتورة %1").arg(expenses::qtext(bill.number)));
    if (bill.fromReceipt()) {
        page_->setSubtitle(say(u"Made by itself when %1 confirmed the receipt. Check it against the paper invoice.",
                               u"أُنشئت تلقائيًا عند تأكيد %1 للاستلام. راجعها مع الفاتورة الورقية.")
                               .arg(branch.value_or(say(u"the branch", u"الفرع"))));
    } else {
        QString subtitle = say(u"Added by hand", u"مضافة يدويًا");
        if (branch) subtitle += QStringLiteral(" · ") + *branch;
        if (bill.note) subtitle += QStringLiteral(" · ") + expenses::qtext(*bill.note);
        page_->setSubtitle(subtitle);
    }
    std::vector<QWidget*> parts;
    if (needsInvoiceNumber(bill)) {
        parts.push_back(new NoticeBanner(TvTone::warn, say(u"Type the number printed on the supplier invoice", u"اكتب الرقم المطبوع على فاتورة المورد"),
                                         say(u"This receipt was saved before Receive asked for it. Its VAT can be deducted only with the number.",
                                             u"حُفظ هذا الاستلام قبل أن يطلب الاستلام الرقم. لا تُخصم ضريبته إلا بالرقم.")));
    }
    parts.push_back(actions(bill));
    // The error is kept in a member because the whole content is rebuilt with each reading; text
    // held only in a widget would be lost.
    if (actionError_) parts.push_back(settings::errorLine(*actionError_, QStringLiteral("bill-action-error")));
    // lineAssetControl() answers addAsset only for a bill in the books, so this test does not
    // change the outcome; it spares going through the lines of other bills.
    if (billInBooks(bill)) {
        for (const BillLine& line : bill.lines) {
            if (lineAssetControl(bill, line) != LineAssetControl::addAsset) continue;
            auto* banner = new NoticeBanner(
                TvTone::warn,
                say(u"Line %1 is on a fixed-asset account and has no asset yet", u"السطر %1 على حساب أصل ثابت وليس له أصل بعد").arg(line.lineNo),
                say(u"It shows in Needs attention until you add it. Adding it makes the asset from this line; the bill does not change.",
                    u"يظهر في يحتاج انتباهك حتى تضيفه. الإضافة تنشئ الأصل من هذا السطر؛ ولا تتغير الفاتورة."));
            banner->setObjectName(QStringLiteral("bill-line-no-asset-%1").arg(line.lineNo));
            parts.push_back(banner);
        }
    }
    // A null pointer stands for a panel this bill does not have. Both layouts pass it on to
    // column(), which therefore has to accept null entries.
    QWidget* paperPanel = bill.fromReceipt() ? paper(bill) : nullptr;
    QWidget* paymentsPanel = bill.payments.empty() ? nullptr : payments(bill, phone);
    if (phone) {
        parts.push_back(column({details(bill, true), totals(bill), paperPanel, paymentsPanel}, 16));
    } else {
        auto* panels = new QWidget;
        auto* layout = new QHBoxLayout(panels);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(24);
        // The stretch factors 2 and 1 give details and payments about two thirds of the width,
        // beside totals and the paper invoice. Aligning to the top keeps the shorter side at its
        // own height instead of stretching it to match the taller one.
        layout->addWidget(column({details(bill, false), paymentsPanel}, 24), 2, Qt::AlignTop);
        layout->addWidget(column({totals(bill), paperPanel}, 24), 1, Qt::AlignTop);
        parts.push_back(panels);
    }
    return column(parts, 16);
}

QWidget* BillScreen::details(const Bill& bill, bool phone) {
    const QString billDay = day(expenses::qtext(bill.billDate));
    const QString title = bill.fromReceipt() ? say(u"%1 · receipt %2", u"%1 · استلام %2").arg(expenses::qtext(bill.supplier.name), billDay)
                                             : say(u"%1 · bill", u"%1 · فاتورة").arg(expenses::qtext(bill.supplier.name));
    std::vector<QWidget*> parts;
    // The input takes the place of the invoice number row: the same test, negated, adds that row
    // below, so exactly one of the two appears.
    if (needsInvoiceNumber(bill)) parts.push_back(invoiceInput(bill));
    std::vector<KeyValueRows::Row> rows;
    if (!needsInvoiceNumber(bill)) {
        // A receipt's bill reaches this point only with a number, and the next line then replaces
        // this text. "None typed" can therefore show only on a bill added by hand.
        QString invoice = bill.invoiceNumber ? expenses::qtext(*bill.invoiceNumber) : say(u"None typed", u"لم يُكتب");
        if (bill.fromReceipt()) invoice = say(u"%1 · typed at Receive", u"%1 · كُتب عند الاستلام").arg(optionalText(bill.invoiceNumber));
        rows.push_back({say(u"Invoice number", u"رقم الفاتورة"), valueText(invoice, QStringLiteral("bill-invoice-number"))});
    }
    rows.push_back({say(u"Bill date", u"تاريخ الفاتورة"), valueText(billDay)});
    rows.push_back({dueDateWords(), valueText(dueWithBasis(bill), QStringLiteral("bill-due"))});
    const WithholdingRates rates = pharmacyRates(scope_);
    // The type comes from the snapshot kept on the bill, but the rate comes from the workspace's
    // settings as they are now. A changed setting therefore also changes what an older bill shows
    // here. Without a rate for the type, the type's own text stands alone.
    const std::optional<std::string> rate = rates.rateOf(bill.withholdingTypeSnapshot);
    QString withholding = withholdingTypeText(bill.withholdingTypeSnapshot);
    if (rate) {
        withholding = say(u"%1 %2% (pharmacy setting)", u"%1 %2% (إعداد الصيدلية)").arg(withholding, expenses::qtext(ratePercent(*rate)));
        if (rates.withholdingFloor) {
            withholding += say(u" · above %1", u" · أكثر من %1").arg(money(scope_, expenses::qtext(*rates.withholdingFloor)));
        }
    }
    rows.push_back({withholdingWords(), valueText(withholding, QStringLiteral("bill-withholding"))});
    rows.push_back({say(u"VAT", u"ض.ق.م"), valueText(dotted({money(scope_, expenses::qtext(bill.vatTotal)), expenses::qtext(bill.vatBasis)}))});
    // The hold flag decides whether the row appears, not the reason, so a bill held without a
    // reason still shows the row, with an empty value.
    if (bill.onHold) rows.push_back({say(u"On hold", u"معلّقة"), valueText(optionalText(bill.holdReason), QStringLiteral("bill-hold-reason"))});
    if (bill.entryNumber) rows.push_back({say(u"Entry", u"القيد"), valueText(expenses::qtext(*bill.entryNumber))});
    if (bill.createdByName) rows.push_back({say(u"Added by", u"أضافها"), valueText(expenses::qtext(*bill.createdByName))});
    if (bill.approvedByName) rows.push_back({say(u"Approved by", u"وافق عليها"), valueText(expenses::qtext(*bill.approvedByName))});
    auto* facts = new KeyValueRows(std::move(rows), 160, 420, true);
    // The panel is built flush, so the facts bring their own side margins while the lines table
    // below can use the full width.
    facts->setContentsMargins(phone ? 16 : 24, 0, phone ? 16 : 24, 0);
    parts.push_back(facts);
    if (!bill.lines.empty()) parts.push_back(lines(bill, phone));
    QWidget* child = column(parts, 16);
    auto* panel = new TitledPanel({.title = title, .subtitle = branchName(bill), .child = child, .flush = true, .phone = phone});
    panel->setObjectName(QStringLiteral("bill-details"));
    return panel;
}

QWidget* BillScreen::lines(const Bill& bill, bool phone) {
    // The second text of a line depends on whether it has a paid quantity. Without one it is the
    // account's name; with one it is the quantity, then the bonus if it is above zero, then the
    // unit cost if known. A bonus of zero is left out just like a missing one.
    const auto lineSub = [this](const BillLine& line) {
        if (!line.paidQuantity) return expenses::qtext(line.accountName);
        QString sub = say(u"%1 paid", u"%1 مدفوعة").arg(displayDecimal(expenses::qtext(*line.paidQuantity), 0));
        if (line.bonusQuantity && amountUnits(*line.bonusQuantity) > 0) {
            sub += say(u" + %1 bonus", u" + %1 بونص").arg(displayDecimal(expenses::qtext(*line.bonusQuantity), 0));
        }
        if (line.paidUnitCost) sub += QStringLiteral(" · ") + say(u"%1 each", u"%1 للوحدة").arg(money(scope_, expenses::qtext(*line.paidUnitCost)));
        return sub;
    };
    // An empty description counts as missing, so the line's main text falls back to the account's
    // name rather than staying blank.
    const auto mainText = [](const BillLine& line) {
        return line.description && !line.description->empty() ? expenses::qtext(*line.description) : expenses::qtext(line.accountName);
    };
    // The line carries no total of its own here, so net and VAT are added as units and turned back
    // into text. A net of 100.00 is 1,000,000 units and a VAT of 14.00 is 140,000, which gives
    // 1,140,000 units, or 114.00.
    const auto lineTotal = [](const BillLine& line) { return moneyText(amountUnits(line.net) + amountUnits(line.vat)); };
    if (phone) {
        std::vector<QWidget*> cards;
        for (const BillLine& line : bill.lines) {
            auto* card = new ListItemCard(mainText(line), lineSub(line), moneyCell(scope_, lineTotal(line), true));
            card->setObjectName(QStringLiteral("bill-line-%1").arg(line.lineNo));
            cards.push_back(card);
            // On the phone the control goes below its card as a separate entry, and a line without
            // a control adds nothing.
            if (QWidget* control = assetAction(bill, line)) cards.push_back(row({control}, 0, Qt::AlignTrailing | Qt::AlignTop));
        }
        QWidget* list = column(cards, 8);
        list->setContentsMargins(16, 0, 16, 16);
        return list;
    }
    bool anyControl = false;
    // One line with a control is enough to add the fifth column for the whole table; if no line
    // has one, the table keeps four columns and their full width.
    for (const BillLine& line : bill.lines) anyControl = anyControl || lineAssetControl(bill, line) != LineAssetControl::none;
    std::vector<TvColumn> columns{{say(u"Line", u"البند"), 3},
                                  {beforeVatWords(), 2, true},
                                  {say(u"VAT", u"ض.ق.م"), 2, true},
                                  {totalWords(), 2, true}};
    // The asset control's label is the longest cell of a row.
    if (anyControl) columns.push_back({QString(), 5, true});
    std::vector<TvTableRow> rows;
    for (const BillLine& line : bill.lines) {
        std::vector<QWidget*> cells{new TwoLine(mainText(line), lineSub(line)), moneyCell(scope_, line.net), moneyCell(scope_, line.vat),
                                    moneyCell(scope_, lineTotal(line))};
        // This must follow the same flag as the column above. Each row gets the cell, even when
        // assetAction() returns null for its line, so that rows and header keep the same number of
        // cells.
        if (anyControl) cells.push_back(assetAction(bill, line));
        rows.push_back({QStringLiteral("bill-line-%1").arg(line.lineNo), std::move(cells)});
    }
    return new TvTable(std::move(columns), std::move(rows), 60);
}

// Rows are added in the order the sum is read: cost, VAT, total, less paid, left to pay, less
// withholding, to pay the supplier. A row that does not apply is left out rather than shown as
// zero.
QWidget* BillScreen::totals(const Bill& bill) {
    std::vector<QWidget*> lines{
        amountLine(say(u"Cost before VAT", u"التكلفة قبل ض.ق.م"), money(scope_, expenses::qtext(bill.netTotal))),
        amountLine(bill.vatDeductible ? say(u"VAT (deductible)", u"ض.ق.م (قابلة للخصم)") : say(u"VAT", u"ض.ق.م"), money(scope_, expenses::qtext(bill.vatTotal))),
        amountLine(say(u"Bill total", u"إجمالي الفاتورة"), money(scope_, expenses::qtext(bill.total)), true, std::nullopt, QStringLiteral("bill-total"))};
    if (amountUnits(bill.paid) > 0) {
        lines.push_back(amountLine(say(u"Paid (money, withholding and credit notes)", u"المدفوع (نقد وخصم منبع وإشعارات دائن)"),
                                   minusMoney(scope_, expenses::qtext(bill.paid)), false, std::nullopt, QStringLiteral("bill-paid")));
    }
    // This names the two early statuses instead of negating billInBooks(). A bill in a state
    // neither of them covers still gets its left-to-pay row and does not get the closing note.
    const bool notInBooks = bill.status == "DRAFT" || bill.status == "WAITING_APPROVAL";
    if (!notInBooks) {
        lines.push_back(amountLine(say(u"Left to pay", u"المتبقي"), money(scope_, expenses::qtext(bill.outstanding)), true,
                                   say(u"Total − paid", u"الإجمالي − المدفوع"), QStringLiteral("bill-left")));
    }
    const WithholdingRates rates = pharmacyRates(scope_);
    // The result is empty for drafts, bills waiting for approval, settled bills and types without
    // a rate, so both withholding rows appear or disappear together. If 2,280 is left and 20 is
    // withheld, the rows read minus 20 and then 2,260.
    if (const std::optional<OutstandingWithholding> withheld = outstandingWithholding(bill, rates)) {
        // The floor is quoted in the note because the rows assume one payment of the whole
        // outstanding amount; smaller payments may each fall on the other side of it.
        const QString note = rates.withholdingFloor
                                 ? say(u"Pharmacy setting · only when a payment is above %1", u"إعداد الصيدلية · فقط عندما تتجاوز الدفعة %1")
                                       .arg(money(scope_, expenses::qtext(*rates.withholdingFloor)))
                                 : say(u"Pharmacy setting · from the first pound", u"إعداد الصيدلية · من أول جنيه");
        lines.push_back(amountLine(withholdingWhenPaidWords(expenses::qtext(ratePercent(withheld->rate)), accountingAmount(expenses::qtext(moneyText(withheld->base)))),
                                   minusMoney(scope_, expenses::qtext(moneyText(withheld->withheld))), false, note, QStringLiteral("bill-withheld")));
        lines.push_back(amountLine(toPaySupplierWords(), money(scope_, expenses::qtext(moneyText(withheld->toPay))), true, std::nullopt,
                                   QStringLiteral("bill-to-pay")));
    }
    if (notInBooks) lines.push_back(noteText(say(u"Not in the books until it is confirmed.", u"خارج الدفاتر حتى تأكيدها."), QStringLiteral("bill-not-in-books")));
    return new TitledPanel({.title = say(u"Totals", u"الإجماليات"), .child = column(lines, 4)});
}

// Called only for bills made from a receipt. It has three outcomes: no paper total was typed, the
// paper agrees with the bill, or there is a gap to explain.
QWidget* BillScreen::paper(const Bill& bill) {
    std::vector<QWidget*> parts;
    if (!bill.paperTotal) {
        parts.push_back(noteText(say(u"No supplier's total was typed at Receive.", u"لم يُكتب إجمالي المورد عند الاستلام.")));
    } else {
        parts.push_back(valueText(say(u"Supplier's total %1 · bill (what was received) %2", u"إجمالي المورد %1 · الفاتورة (ما استُلم) %2")
                                      .arg(money(scope_, expenses::qtext(*bill.paperTotal)), money(scope_, expenses::qtext(bill.total))),
                                  QStringLiteral("bill-paper-sides")));
        // Agreement is read from the absence of a gap on the bill; the two totals shown above are
        // not compared here.
        if (!bill.paperGap) {
            parts.push_back(row({new StatusChip(say(u"Equal to the bill", u"مساوية للفاتورة"), TvTone::ok)}, 0, Qt::AlignLeading | Qt::AlignTop));
        } else {
            const QString amount = money(scope_, expenses::qtext(bill.paperGap->amount));
            // The flag alone carries the direction: the same amount text goes into the chip and
            // into the explanation, and only the wording around it changes between short and
            // extra.
            const bool isShort = bill.paperGap->isShort;
            auto* chip = new StatusChip(isShort ? say(u"Short %1", u"ناقص %1").arg(amount) : say(u"Extra %1", u"زائد %1").arg(amount), TvTone::warn);
            chip->setObjectName(QStringLiteral("bill-paper-gap"));
            parts.push_back(row({chip}, 0, Qt::AlignLeading | Qt::AlignTop));
            auto* basis = new TextView(isShort ? say(u"Short %1: to receive in the next delivery, or as a discount on it",
                                                     u"ناقص %1: يُستلم في التوريد القادم أو كخصم عليه")
                                                     .arg(amount)
                                               : say(u"Extra %1: to return to the supplier at price 0", u"زائد %1: يُرَد إلى المورد بسعر 0").arg(amount),
                                       {.size = 14, .weight = QFont::Bold});
            basis->setObjectName(QStringLiteral("bill-paper-basis"));
            parts.push_back(basis);
        }
        parts.push_back(noteText(say(u"Nothing is posted for the difference", u"لا يُسجَّل أي قيد للفرق")));
    }
    auto* panel = new TitledPanel({.title = say(u"Paper invoice", u"الفاتورة الورقية"), .child = column(parts, 8)});
    panel->setObjectName(QStringLiteral("bill-paper"));
    return panel;
}

// Fills either the cards or the table rows, never both: the phone branch ends each pass early, and
// the matching panel is chosen again after the loop.
QWidget* BillScreen::payments(const Bill& bill, bool phone) {
    std::vector<TvTableRow> rows;
    std::vector<QWidget*> cards;
    for (const BillPayment& payment : bill.payments) {
        // A missing withholding and one of zero read the same, as "no withholding".
        const bool withheld = payment.withholding && amountUnits(*payment.withholding) != 0;
        const QString second = withheld ? say(u"includes withholding %1", u"يشمل خصم منبع %1").arg(accountingAmount(expenses::qtext(*payment.withholding)))
                                        : say(u"no withholding", u"بدون خصم منبع");
        const QString path = QStringLiteral("/accounting/suppliers/payments/") + expenses::qtext(payment.id);
        // Only REVERSED is told apart; a payment with any other status is shown as posted.
        const QString status = payment.status == "REVERSED" ? say(u"Reversed", u"معكوسة") : say(u"Posted", u"مسجلة");
        // The handler owns copies of the navigation function and the path. It runs on a later tap,
        // when the bill passed to this method may no longer exist, so it must not capture the bill
        // or the payment by reference.
        const auto open = [navigate = links_.navigate, path] { navigate(path); };
        if (phone) {
            auto* card = new ListItemCard(expenses::qtext(payment.number), second + QStringLiteral(" · ") + shortDay(expenses::qtext(payment.date)) +
                                                                     QStringLiteral(" · ") + status,
                                          moneyCell(scope_, payment.amount, true));
            card->setObjectName(QStringLiteral("bill-payment-") + expenses::qtext(payment.id));
            card->setOnTap(open);
            cards.push_back(card);
            continue;
        }
        rows.push_back({QStringLiteral("bill-payment-") + expenses::qtext(payment.id),
                        {new TwoLine(expenses::qtext(payment.number), second), new TextView(shortDay(expenses::qtext(payment.date)), {.size = 14}),
                         new TextView(status, {.size = 14}), moneyCell(scope_, payment.amount)},
                        false,
                        open});
    }
    const QString title = say(u"Payments on this bill", u"المدفوعات على هذه الفاتورة");
    if (phone) return new TitledPanel({.title = title, .child = column(cards, 8), .phone = true});
    auto* table = new TvTable({{say(u"Payment", u"الدفعة"), 3}, {say(u"Date", u"التاريخ"), 2}, {say(u"Status", u"الحالة"), 2},
                               {say(u"Settled", u"المسدد"), 2, true}},
                              std::move(rows));
    return new TitledPanel({.title = title, .child = table, .flush = true});
}

}  // namespace tovera
