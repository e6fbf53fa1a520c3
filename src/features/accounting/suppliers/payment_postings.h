#pragma once

#include <QString>

#include <vector>

#include "protocol/core/exact_values.h"

class QWidget;

namespace tovera {
class AccountingScope;
struct Payment;
}  // namespace tovera

// The journal lines of a supplier payment: the preview of the record-payment
// form and the entry the payment page shows.
namespace tovera::accounting {

struct PaymentFigures;

struct PostingLine {
    QString label;
    bool debit = false;
    BigInteger amount = 0;
};

// What the form's figures would post. `account` names the money account.
std::vector<PostingLine> previewPostings(const PaymentFigures& figures, bool billMode, const QString& supplierName,
                                         const QString& account);
// What a saved payment posted.
std::vector<PostingLine> paymentPostings(const Payment& payment);

// One card per line: its label, "Debit" or "Credit", and the amount.
QWidget* postingCards(const AccountingScope& scope, const std::vector<PostingLine>& lines);

}  // namespace tovera::accounting
