#pragma once

#include <QString>

#include "protocol/accounting/bank_statements.h"

namespace tovera {
class AccountingScope;
}

namespace tovera::banks {

class ReconData;

// "this statement", where the reconciliation's commands tell the user to check.
QString thisStatementWords();
// "Bank statements", where a finish or its undo tells the user to check.
QString bankStatementsWords();

// The bank account of a statement by its money account, else by the statement's own names.
QString reconBankName(const ReconData& data);
// What a live match is, by its kind: card sales, bank-only, opening item, cleared before, or book lines.
QString matchWords(const Match& match);
// The first of the narration, the memo, the source reference and the entry number that is there.
QString bookTitle(const BookLine& line);
// The source reference, else the entry number.
QString bookReference(const BookLine& line);

}  // namespace tovera::banks
