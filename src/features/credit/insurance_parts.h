#pragma once

#include <QString>

class QLineEdit;

namespace tovera {

class TextView;

// A one-line field 48 high, keyed, stopping input at `maxLength` when given.
QLineEdit* insuranceField(const QString& key, int maxLength = 0);
// The hidden line a form's current problem shows in, in the error tone.
TextView* insuranceErrorLine(const QString& key);

// Words shared by the rejected-line dialog and the company payment screen.
QString claimLineWords();
QString lineClaimedWords();
QString rejectedWords();
QString reasonWords();

}  // namespace tovera
