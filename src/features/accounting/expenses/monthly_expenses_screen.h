#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

class QVBoxLayout;

namespace tovera {

struct MonthlyData;

namespace accounting {
class LoadedBody;
}

namespace expenses {
// "1st", "2nd", "3rd", "4th", "11th" ... in English; the plain number in Arabic.
QString ordinalDay(long long day);
}  // namespace expenses

// "/accounting/expenses/monthly": the monthly expense templates, with the
// form of a new one or of the one selected beside them.
class MonthlyExpensesScreen : public QWidget {
    Q_OBJECT
public:
    MonthlyExpensesScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent = nullptr);

private:
    void saved(std::string id);
    void redraw();
    QWidget* draw(const MonthlyData& data);
    void select(std::optional<std::string> id, bool creating);

    AccountingScope scope_;
    AccountingLinks links_;
    std::optional<std::string> selected_;
    bool creating_ = false;
    int key_ = 0;
    accounting::LoadedBody* body_;
    std::shared_ptr<MonthlyData> data_;
    QVBoxLayout* holder_ = nullptr;
    QWidget* held_ = nullptr;
};

}  // namespace tovera
