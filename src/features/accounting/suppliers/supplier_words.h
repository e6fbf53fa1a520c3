#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/tovera_language.h"

// Words more than one supplier page shows.
namespace tovera::accounting {

// The title of the supplier lists and the first tab.
Words suppliersWords();
Words billsWords();
Words paymentsWords();
Words creditNotesWords();
Words newBillWords();
// "1 bill", "%1 bills" / "فاتورة واحدة", "فاتورتان", "%1 فواتير", "%1 فاتورة".
QString billsCount(std::int64_t count);
Words recordPaymentWords();
// The English or Arabic text in force, both written as UTF-8.
QString say(const char* english, const char* arabic);
QString qtext(const std::string& text);

// " · showing the latest <n>", after a list's count when the page holds fewer than match.
QString showingLatestText(std::size_t shown);

QString supplierInvoiceNumberWords();
QString addAsFixedAssetWords();
QString beforeVatWords();
QString totalWords();
QString withholdingWords();
QString dueDateWords();
QString toPaySupplierWords();
// "Withholding <rate>% of <amount> when paid".
QString withholdingWhenPaidWords(const QString& rate, const QString& amount);

}  // namespace tovera::accounting
