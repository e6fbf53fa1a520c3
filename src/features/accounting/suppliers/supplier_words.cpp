#include "features/accounting/suppliers/supplier_words.h"

namespace tovera::accounting {

Words suppliersWords() { return {QStringLiteral("Suppliers"), QStringLiteral("الموردون")}; }
Words billsWords() { return {QStringLiteral("Bills"), QStringLiteral("الفواتير")}; }
Words paymentsWords() { return {QStringLiteral("Payments"), QStringLiteral("المدفوعات")}; }
Words creditNotesWords() { return {QStringLiteral("Credit notes"), QStringLiteral("إشعارات الدائن")}; }
Words newBillWords() { return {QStringLiteral("New bill"), QStringLiteral("فاتورة جديدة")}; }
Words recordPaymentWords() { return {QStringLiteral("Record payment"), QStringLiteral("تسجيل دفعة")}; }

QString say(const char* english, const char* arabic) {
    return ToveraLanguage::tr(QString::fromUtf8(english), QString::fromUtf8(arabic));
}

QString qtext(const std::string& text) { return QString::fromStdString(text); }

QString showingLatestText(std::size_t shown) {
    return ToveraLanguage::tr(QStringLiteral(" · showing the latest %1"), QStringLiteral(" · يظهر أحدث %1")).arg(shown);
}

}  // namespace tovera::accounting
