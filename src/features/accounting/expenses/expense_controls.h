#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QGridLayout;

namespace tovera {

class AccountingScope;
class FileSelector;
class ToggleButton;
namespace settings {
struct ExpenseCategory;
}

namespace expenses {

// Expense categories as a grid of toggle buttons keyed "<prefix>-<id>", each
// (width − (columns − 1) × 12) / columns wide, 12 apart in a row and 8
// between rows. A press tells the category's id, the selected one's too.
class CategoryButtons : public QWidget {
    Q_OBJECT
public:
    CategoryButtons(const std::vector<settings::ExpenseCategory>& categories, std::optional<std::string> selected,
                    std::function<void(const std::string&)> onPick, const QString& prefix, int columns,
                    QWidget* parent = nullptr);

    void select(const std::optional<std::string>& id);

private:
    std::vector<std::pair<std::string, ToggleButton*>> buttons_;
};

// One line of a details panel: the muted label in a 200 px column at the
// start (above the value on a phone), the value, and a muted hint under it.
QWidget* detailRow(const QString& label, const QString& value, const std::optional<QString>& hint, bool phone,
                   const QString& key = {});

// One journal line of a preview: a bordered box with the account and
// "Debit" / "Credit" at the start and the amount at the end.
QWidget* postLine(const AccountingScope& scope, const QString& account, const QString& amount, bool debit);

// A photo or PDF the user chose, told apart by its name and read only when it
// may be sent: a file of another kind or over 5 MB comes back as its problem.
struct PickedAttachment {
    QString name;
    std::string contentType;
    std::string bytes;
    std::optional<QString> problem;
};

// None when the user cancels or the device offers no file picker.
QCoro::Task<std::optional<PickedAttachment>> pickAttachment(FileSelector* files);

}  // namespace expenses
}  // namespace tovera
