/*
 * Holds the bilingual labels and small text helpers of the supplier pages. Functions returning
 * Words carry both languages and leave the choice to whoever shows them, while those returning
 * QString choose the language at the call, so a kept result doesn't follow a later change of
 * language.
 */
#include "features/accounting/suppliers/supplier_words.h"

#include "features/accounting/expenses/expenses_parts.h"
#include "ui/counted_words.h"

namespace tovera::accounting {

using expenses::say;

Words suppliersWords() { return {QStringLiteral("Suppliers"), QStringLiteral("الموردون")}; }
Words billsWords() { return {QStringLiteral("Bills"), QStringLiteral("الفواتير")}; }
Words paymentsWords() { return {QStringLiteral("Payments"), QStringLiteral("المدفوعات")}; }
Words creditNotesWords() { return {QStringLiteral("Credit notes"), QStringLiteral("إشعارات الدائن")}; }
// Arabic takes five forms to English's two: one and two are worded without a figure, and the noun
// changes its ending between the three forms that carry %1.
QString billsCount(std::int64_t count) {
    return counted(count, {QStringLiteral("1 bill"), QStringLiteral("%1 bills")},
                   {QStringLiteral("فاتورة واحدة"), QStringLiteral("فاتورتان"), QStringLiteral("%1 فواتير"),
                    QStringLiteral("%1 فاتورةً"), QStringLiteral("%1 فاتورة")});
}

Words newBillWords() { return {QStringLiteral("New bill"), QStringLiteral("فاتورة جديدة")}; }
Words recordPaymentWords() { return {QStringLiteral("Record payment"), QStringLiteral("تسجيل دفعة")}; }

// Serves narrow literals only. The u"" literals further down can't convert to const char*, so
// those calls go to the overload brought in from expenses.
QString say(const char* english, const char* arabic) {
    return ToveraLanguage::tr(QString::fromUtf8(english), QString::fromUtf8(arabic));
}

QString qtext(const std::string& text) { return QString::fromStdString(text); }

QString showingLatestText(std::size_t shown) {
    // The number is filled in after the language is chosen, so both texts need their %1.
    return ToveraLanguage::tr(QStringLiteral(" · showing the latest %1"), QStringLiteral(" · يظهر أحدث %1")).arg(shown);
}

QString supplierInvoiceNumberWords() { return say(u"Supplier invoice number", u"رقم فاتورة المورد"); }
QString addAsFixedAssetWords() { return say(u"Add as a fixed asset", u"إضافة كأصل ثابت"); }
QString beforeVatWords() { return say(u"Before VAT", u"قبل ض.ق.م"); }
QString totalWords() { return say(u"Total", u"الإجمالي"); }
QString withholdingWords() { return say(u"Withholding", u"الخصم تحت حساب الضريبة"); }
QString dueDateWords() { return say(u"Due date", u"تاريخ الاستحقاق"); }
QString toPaySupplierWords() { return say(u"To pay the supplier", u"المطلوب دفعه للمورد"); }

QString withholdingWhenPaidWords(const QString& rate, const QString& amount) {
    // Only %1 and %2 are places; the percent sign after %1 is printed. Rate "1" and amount
    // "500.00" give "Withholding 1% of 500.00 when paid". Passing both to one arg call fills them
    // in a single pass, so a percent sign inside the rate can't be taken for a place.
    return say(u"Withholding %1% of %2 when paid", u"الخصم تحت حساب الضريبة %1% من %2 عند الدفع").arg(rate, amount);
}

}  // namespace tovera::accounting
