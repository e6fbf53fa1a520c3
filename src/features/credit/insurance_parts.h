#pragma once

#include <QString>

#include <vector>

class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace tovera {

class TextView;

// A one-line field 48 high, keyed, stopping input at `maxLength` when given.
QLineEdit* creditField(const QString& key, int maxLength = 0);
// The hidden line a form's current problem shows in, in the error tone.
TextView* creditErrorLine(const QString& key);

// An empty holder whose layout (given back in `layout`) a part is swapped into.
QWidget* heldSlot(QVBoxLayout*& layout);
// The items one under another, `spacing` apart; none are skipped.
QWidget* stackedColumn(const std::vector<QWidget*>& items, int spacing);

// Words shared by the rejected-line dialog and the company payment screen.
QString claimLineWords();
QString lineClaimedWords();
QString rejectedWords();
QString reasonWords();

}  // namespace tovera
