#pragma once

#include <QString>

#include <exception>
#include <vector>

#include "ui/tovera_language.h"

namespace tovera {

Words invoiceMatchesWords();
// Under the amounts while the typed line, with the lines before it, overflows an amount.
Words lineTooLargeWords();
// "Invoice is <d> more than the lines" (or less).
QString invoiceDifferenceText(const QString& amount, bool more);
// "Received into <branch>." or "Starting stock of <branch> saved.".
QString savedText(bool receiving, const QString& branch);
// The words of a failed search, unit load, supplier load or save, where
// `lineNames` are the product names of the page's lines in order.
QString warehouseProblemText(const std::exception_ptr& failure, const QString& branch,
                             const std::vector<QString>& lineNames);

}  // namespace tovera
