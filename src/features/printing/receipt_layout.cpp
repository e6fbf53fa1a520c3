/*
 * Builds the widget tree of one sale receipt from the fields and derived amounts of a
 * ReceiptDocument. receiptWidget makes one ReceiptPaper from the language and the width and hands
 * it to the helpers, which append rows to the page's column or return a widget for it, so the
 * order of the calls is the order on the paper. Amounts stay decimal text and are rounded as a row
 * is made, by printedMoney or printedDiscount.
 */
#include "features/printing/receipt_layout.h"

#include <QBoxLayout>

#include "features/printing/code128.h"
#include "features/printing/paper_row.h"
#include "features/printing/paper_table.h"
#include "features/printing/paper_widgets.h"
#include "features/printing/receipt_document.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

// A qreal, so the division by it keeps its fraction: a page 576 dots wide gets a scale of 1.5.
constexpr qreal kDesignWidth = 384;

// Every amount on the paper, at the places money is shown.
QString printedMoney(const QString& amount) { return displayDecimal(roundedMoney(amount)); }
// A discount reads as what it takes off, on the line and in the totals alike.
QString printedDiscount(const QString& amount) { return negatedDecimal(printedMoney(amount)); }

// The receipt's language and scale, and the three ways it writes text.
class ReceiptPaper {
public:
    ReceiptPaper(bool arabic, qreal width) : arabic_(arabic), s_(width / kDesignWidth) {}

    qreal s() const { return s_; }
    // Whole dots, for margins, borders and other integer sizes: at a scale of 1.5, a length of 3
    // becomes 4.5 and rounds to 5. Font sizes and the spaces between blocks use s() and keep their
    // fraction.
    int scaled(qreal length) const { return qRound(length * s_); }
    QString t(const char16_t* english, const char16_t* arabic) const {
        return QString::fromUtf16(arabic_ ? arabic : english);
    }

    // Takes the size at the design width and scales it here, so a caller that passed a scaled size
    // would scale it twice. Both families are listed for either language and just change order,
    // which leaves a second one to fall back on when a text mixes Arabic and Latin letters.
    PaperTextStyle style(qreal size, int weight = 500) const {
        const QString tajawal = QStringLiteral("Tajawal");
        const QString manrope = QStringLiteral("Manrope");
        return {arabic_ ? QStringList{tajawal, manrope} : QStringList{manrope, tajawal}, size * s_, weight, 1.25};
    }

    // A line of its own, in the direction of its first letter: a Latin
    // address keeps its order on an Arabic page.
    PaperText* centred(const QString& text, qreal size, int weight = 500) const {
        // A text with no direction of its own, as when it is empty, is set left to right.
        return new PaperText(text, style(size, weight), Qt::AlignHCenter,
                             firstStrongDirection(text).value_or(Qt::LeftToRight));
    }

    // With ltr, a unit code, quantity or amount keeps its order on an Arabic page; without it no
    // direction is forced on the text.
    QWidget* cell(const QString& text, bool bold = false, bool ltr = false, bool oneLine = false) const {
        auto* view = new PaperText(text, style(16, bold ? 700 : 500), Qt::AlignHCenter,
                                   ltr ? std::optional(Qt::LeftToRight) : std::nullopt,
                                   oneLine ? PaperText::Fit::oneLine : PaperText::Fit::wrap);
        return view;
    }

    // The defaults suit an ordinary amount row, which passes {}. Callers name just the members
    // that differ, and such initializers must follow the declaration order, so moving a member
    // here breaks them.
    struct Row {
        bool bold = false;
        bool ltr = true;
        bool oneLine = false;
        qreal size = 19;
    };

    QWidget* row(const QString& label, const QString& value, Row options) const {
        auto* labelText = new PaperText(label + QStringLiteral(" :"), style(options.size, options.bold ? 700 : 500));
        // In a bold row the value also grows: a label of 19 gets a value of 22. The value's weight
        // is 700 in either case, so bold changes the weight of the label alone.
        const qreal valueSize = options.bold ? options.size + 3 : options.size;
        auto* valueText = new PaperText(value, style(valueSize, 700), Qt::AlignTrailing,
                                        options.ltr ? std::optional(Qt::LeftToRight) : std::nullopt,
                                        options.oneLine ? PaperText::Fit::oneLine : PaperText::Fit::wrap);
        QWidget* line = paperRow({labelText, valueText, scaled(8), true, false});
        // The widget from paperRow must already have its layout, since the margins are set on that
        // layout.
        line->layout()->setContentsMargins(0, scaled(2), 0, scaled(2));
        return line;
    }

private:
    bool arabic_;
    qreal s_;
};

// A type other than these two, an empty one included, prints as a pick-up.
QString orderTypeWords(const ReceiptPaper& paper, const QString& type) {
    if (type == u"DELIVERY") return paper.t(u"Delivery", u"توصيل");
    if (type == u"ONLINE") return paper.t(u"Online", u"أونلاين");
    return paper.t(u"Pick-up", u"استلام");
}

// The phone appears masked, and one too short to mask adds nothing. With neither a name nor a
// phone the result is empty, which makes receiptWidget leave the customer row out.
QString customerText(const ReceiptDocument::Fields& fields) {
    return (fields.customerName.value_or(QString()) + maskedPhone(fields.customerPhone).value_or(QString())).trimmed();
}

QWidget* orderBox(const ReceiptPaper& paper, const ReceiptDocument::Fields& fields) {
    auto* box = new PaperFrame(paper.scaled(2), QMargins(paper.scaled(6), 0, paper.scaled(6), 0));
    box->setObjectName(QStringLiteral("receipt-order-box"));
    // Without a number the translated word for an order takes its place. That word must not be
    // forced left to right on an Arabic page, so ltr follows this flag.
    const bool numbered = !fields.orderNumber.isEmpty();
    box->column()->addWidget(paper.row(paper.t(u"Receipt no.", u"رقم الفاتورة"),
                                       numbered ? fields.orderNumber : paper.t(u"Order", u"طلب"),
                                       {.bold = true, .ltr = numbered, .oneLine = true}));
    box->column()->addWidget(paper.row(paper.t(u"Order type", u"نوع الطلب"), orderTypeWords(paper, fields.orderType), {}));
    // Counts the lines, not the quantities: one line of 5 packs counts as 1.
    box->column()->addWidget(
        paper.row(paper.t(u"Items", u"الأصناف"), QString::number(fields.lines.size()), {}));
    return box;
}

QWidget* linesTable(const ReceiptPaper& paper, const ReceiptDocument& document) {
    const ReceiptDocument::Fields& fields = document.fields();
    // Four columns, so the rows below pass four cells, with empty ones where a column has nothing
    // to show.
    auto* table = new PaperTable({3.6, 2.0, 2.0, 2.4}, paper.scaled(2), paper.scaled(3));
    table->setObjectName(QStringLiteral("receipt-lines"));
    table->addRow({paper.cell(paper.t(u"Name", u"الاسم"), true), paper.cell(paper.t(u"Unit", u"الوحدة"), true),
                   paper.cell(paper.t(u"Qty", u"الكمية"), true, false, true),
                   paper.cell(paper.t(u"Total", u"إجمالي السعر"), true)});
    for (const ReceiptLine& line : fields.lines) {
        table->addRow({paper.cell(line.name, true), paper.cell(line.unitCode, false, true),
                       paper.cell(line.quantity, false, true), paper.cell(printedMoney(line.total), false, true)});
        // line.total is the amount before the discount, so the discount gets a row of its own: a
        // line of 50 with 5 off prints 50, then minus 5 beneath it.
        if (line.discount) {
            table->addRow({paper.cell(paper.t(u"Discount", u"الخصم")), paper.cell({}), paper.cell({}),
                           paper.cell(printedDiscount(*line.discount), false, true)});
        }
    }
    // "Total" is the grand total's, as on the counter; this row is what the lines come to before
    // their discounts, so it, the discount and the total under it add up.
    table->addRow({paper.cell(paper.t(u"Lines total", u"إجمالي السطور"), true), paper.cell({}), paper.cell({}),
                   paper.cell(printedMoney(document.linesTotal()), true, true)});
    return table;
}

void addTotals(QBoxLayout* column, const ReceiptPaper& paper, const ReceiptDocument& document) {
    const ReceiptDocument::Fields& fields = document.fields();
    // This row depends on a fee being present, not on its amount, so a fee of 0 still prints. The
    // discount and tax rows go by isZero, which also drops them for an empty text.
    if (fields.deliveryFee) {
        column->addWidget(paper.row(paper.t(u"Delivery fees", u"رسوم التوصيل"),
                                    printedMoney(QString::fromStdString(fields.deliveryFee->price())), {}));
    }
    if (!ReceiptDocument::isZero(fields.discountTotal)) {
        column->addWidget(paper.row(paper.t(u"Discount", u"الخصم"), printedDiscount(fields.discountTotal), {}));
    }
    // The counter's own word for the grand total: its "Net subtotal" is the amount before tax.
    column->addWidget(paper.row(paper.t(u"Total", u"الإجمالي"), printedMoney(fields.grandTotal), {}));
    // Under the total: the lines' amounts hold their tax, so it is part of the total, not added to it.
    if (!ReceiptDocument::isZero(fields.taxTotal)) {
        column->addWidget(paper.row(paper.t(u"Tax", u"الضريبة"), printedMoney(fields.taxTotal), {}));
    }
    // Differs from the total when insurance pays a share: a total of 100 with a share of 60 leaves
    // 40 due. clientDue fails on a grand total or share that is no money text, and that failure
    // leaves receiptWidget too.
    column->addWidget(paper.row(paper.t(u"Due", u"المطلوب"),
                                printedMoney(document.clientDue()) + u' ' + fields.currency, {.bold = true}));
}

void addPayments(QBoxLayout* column, const ReceiptPaper& paper, const ReceiptDocument& document, bool arabic) {
    // Tests the full list, not clientPayments: an order paid wholly by insurance has payments, so
    // it prints no customer payment rows instead of being shown as cash. This row carries the
    // method's name as its value, with no amount.
    if (document.fields().payments.empty()) {
        column->addWidget(paper.row(paper.t(u"Payment method", u"طريقة الدفع"), paymentLabel(QStringLiteral("CASH"), arabic), {}));
        return;
    }
    for (const ReceiptPayment& payment : document.clientPayments()) {
        // A payment on account is labelled by its credit, whatever its method or name. An absent
        // credit compares unequal, so other payments use their own name, or the label of their
        // method code.
        const QString label = payment.credit == u"ON_ACCOUNT" ? paper.t(u"On account", u"على الحساب (آجل)")
                                                              : payment.name.value_or(paymentLabel(payment.method, arabic));
        column->addWidget(paper.row(label, printedMoney(payment.amount), {}));
    }
    // change() has a value only when cashReceived has one, which is what allows the dereference
    // below. With 200 received for cash payments of 150, the rows show 200 and 50.
    if (const std::optional<QString> change = document.change()) {
        column->addWidget(paper.row(paper.t(u"Cash received", u"النقد المستلم"),
                                    printedMoney(*document.fields().cashReceived), {}));
        column->addWidget(paper.row(paper.t(u"Change to give back", u"الباقي للعميل"), printedMoney(*change), {}));
    }
}

void addLoyalty(QBoxLayout* column, const ReceiptPaper& paper, const ReceiptDocument::Fields& fields) {
    if (!fields.loyalty) return;
    const ReceiptLoyalty& points = *fields.loyalty;
    // Compared as text, so the row is dropped for exactly "0". Points earned and the balance print
    // even at zero.
    if (points.spent != u"0") {
        column->addWidget(paper.row(paper.t(u"Points used", u"النقاط المستخدمة"),
                                    points.spent + QStringLiteral(" (") + printedMoney(points.spentValue) + u' ' +
                                        fields.currency + u')',
                                    {}));
    }
    column->addWidget(paper.row(paper.t(u"Points earned", u"النقاط المكتسبة"), points.earned, {}));
    column->addWidget(paper.row(paper.t(u"Points balance", u"رصيد النقاط"), points.balance, {.bold = true}));
}

void addBarcode(QBoxLayout* column, const ReceiptPaper& paper, const ReceiptDocument::Fields& fields, qreal width) {
    // Without a number there is nothing to encode, so the bars, the text under them and their
    // spacing are all left out.
    if (fields.orderNumber.isEmpty()) return;
    addPaperSpace(column, 10 * paper.s());
    // The width is a share of the whole page: 384 dots give 330, which fits in the 364 left
    // between the side margins. The bars hold the result of receiptCode, while the text below
    // shows the order number itself.
    auto* barcode = new PaperBarcode(receiptCode(fields.orderNumber), QSize(qRound(0.86 * width), paper.scaled(56)));
    barcode->setObjectName(QStringLiteral("receipt-barcode"));
    column->addWidget(barcode, 0, Qt::AlignHCenter);
    addPaperSpace(column, 2 * paper.s());
    column->addWidget(new PaperText(fields.orderNumber, paper.style(16), Qt::AlignHCenter, Qt::LeftToRight));
}

}  // namespace

// The page is created without a parent, so the caller takes ownership of it.
QWidget* receiptWidget(const ReceiptDocument& document, bool arabic, double width) {
    const ReceiptPaper paper(arabic, width);
    const ReceiptDocument::Fields& fields = document.fields();
    auto* page = new PaperPage(arabic, qRound(width),
                               QMargins(paper.scaled(10), paper.scaled(14), paper.scaled(10), paper.scaled(20)));
    QBoxLayout* column = page->column();

    column->addWidget(paper.centred(paper.t(u"Wishing you good health", u"نتمنى لكم دوام الصحة والعافية"), 16));
    // Trimmed first, so a name of spaces alone counts as missing and the fallback title is used.
    const QString pharmacy = fields.pharmacyName.value_or(QString()).trimmed();
    PaperTextStyle title = paper.style(28, 700);
    title.underline = 2;
    const QString titleText = pharmacy.isEmpty() ? paper.t(u"Tovera", u"توفيرا") : pharmacy;
    column->addWidget(new PaperText(titleText, title, Qt::AlignHCenter, firstStrongDirection(titleText)));
    if (fields.branchName) column->addWidget(paper.centred(*fields.branchName, 20, 700));
    addPaperSpace(column, 8 * paper.s());
    // The name may be in either script, so its direction is left open rather than forced left to
    // right.
    if (const QString customer = customerText(fields); !customer.isEmpty()) {
        column->addWidget(paper.row(paper.t(u"Customer", u"العميل"), customer, {.ltr = false}));
    }
    addPaperSpace(column, 6 * paper.s());
    column->addWidget(orderBox(paper, fields));
    addPaperSpace(column, 6 * paper.s());
    column->addWidget(linesTable(paper, document));
    addPaperSpace(column, 6 * paper.s());
    addTotals(column, paper, document);
    addPayments(column, paper, document, arabic);
    addLoyalty(column, paper, fields);
    addBarcode(column, paper, fields, width);
    addPaperSpace(column, 4 * paper.s());
    // toString converts nothing: it prints the time in closedAt's own offset, so the document must
    // already hold it on the pharmacy's clock. An invalid time leaves the value empty.
    column->addWidget(paper.row(paper.t(u"Receipt date", u"تاريخ الفاتورة"),
                                fields.closedAt.toString(QStringLiteral("dd/MM/yyyy  HH:mm")), {}));
    if (fields.branchAddress) {
        addPaperSpace(column, 4 * paper.s());
        column->addWidget(paper.centred(*fields.branchAddress, 16));
    }
    addPaperSpace(column, 6 * paper.s());
    column->addWidget(new PaperRule(paper.scaled(2)));
    addPaperSpace(column, 6 * paper.s());
    column->addWidget(paper.centred(paper.t(u"Returns only with this receipt", u"لا يتم الارتجاع إلا من خلال الفاتورة"), 16, 700));
    addPaperSpace(column, 4 * paper.s());
    column->addWidget(paper.centred(QStringLiteral("Tovera · توفيرا"), 13));
    return page;
}

}  // namespace tovera
