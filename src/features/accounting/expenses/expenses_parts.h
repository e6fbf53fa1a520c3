#pragma once

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "ui/design/tv_tone.h"

class QWidget;

namespace tovera {
class AccountingScope;
struct Expense;
struct ExpenseSpec;
struct ExpenseTemplate;
struct MoneyAccount;
namespace settings {
struct ExpenseCategory;
}
}  // namespace tovera

// The texts and small rules the expense pages share (the fixed-asset pages
// take the file rules and the two columns too).
namespace tovera::expenses {

QString say(const char16_t* english, const char16_t* arabic);
QString qtext(const std::string& text);
// "Expenses": where to check after a change whose answer was lost.
QString expensesWords();

QString categoryName(const settings::ExpenseCategory& category);
// Neither archived nor built in, in the given order.
std::vector<settings::ExpenseCategory> expenseCategories(const std::vector<settings::ExpenseCategory>& categories);
// The user's branch of that id, else "Branch".
QString branchName(const AccountingScope& scope, const std::string& branchId);
// The branch a form starts on: the workspace's, else the user's first, else none.
std::optional<std::string> startBranch(const AccountingScope& scope);

// A paid-from choice: "m:<money account id>", "OWNER" or "PAY_LATER".
using PaidFromItems = std::vector<std::pair<std::string, QString>>;
PaidFromItems paidFromItems(const std::vector<MoneyAccount>& accounts, const std::optional<std::string>& branchId);
// The choice as request keys, added to `body`.
void paidFromBody(Json& body, const std::string& choice, const std::optional<std::string>& supplierId);
std::string paidFromChoice(const ExpenseTemplate& stored);
// Whether the branch still offers the choice.
bool offersChoice(const PaidFromItems& items, const std::string& choice);
QString paidFromText(const ExpenseSpec& expense);

struct StatusLine {
    QString text;
    TvTone tone = TvTone::neutral;
};
StatusLine expenseStatus(const AccountingScope& scope, const Expense& expense);
// The line as a wrapping status chip keyed `key`, at the end of its cell.
QWidget* endChip(const StatusLine& status, const QString& key);
StatusLine templateStatus(const ExpenseTemplate& stored);
std::optional<QString> vatBasisText(const Expense& expense);

// The workspace's settings as the expense pages read them: not registered and
// without a limit while none are loaded.
bool vatRegistered(const AccountingScope& scope);
std::optional<std::string> approvalLimit(const AccountingScope& scope);
// A limit is set and the amount is strictly above it.
bool aboveLimit(const AccountingScope& scope, const BigInteger& units);

// A typed amount as the two-decimal wire text: "12" is "12.00".
std::string twoDecimals(const QString& typed);

// The service takes attachments of up to 5 MB.
inline constexpr long long kAttachmentLimit = 5LL * 1024 * 1024;
// The content type of a file by its name: PDF, PNG or JPEG, else none.
std::optional<std::string> attachmentType(const QString& fileName);
QString refusedFileText(const QString& fileName);
// "Attach a JPG, PNG or PDF of up to 5 MB."
QString tooLargeFileText();
// "This file could not be read. Choose it again.": a file that does not open, fails or reads empty.
QString unreadableFileText();

// What a saved attachment is, told by its first bytes.
struct SavedKind {
    QString extension;
    QString mimeType;
    QString label;
};
// PDF, PNG or JPEG by their signatures; none for anything else.
std::optional<SavedKind> attachmentKind(const std::string& bytes);

// The main panel and the side panel: side by side 760 to 448, or the side
// under the main one on a phone; the main panel alone without a side.
QWidget* twoColumns(QWidget* main, QWidget* side, bool phone);

}  // namespace tovera::expenses

namespace tovera {
class TextView;
}

namespace tovera::expenses {

// An error line that stays hidden while it has no text.
TextView* hiddenErrorLine(const QString& key);
void showLine(TextView* line, const std::optional<QString>& text);

}  // namespace tovera::expenses
