#pragma once

#include <QString>

// Words more than one supplier page shows.
namespace tovera::accounting {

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
