#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

struct CreditScope;
namespace accounting {
class LoadedBody;
}

// The last day of a month given by its first day: "2024-02-01" gives "2024-02-29".
QString monthEnd(const QString& firstDay);
// The first days of this month and the eleven before it, newest first.
std::vector<QString> offeredMonths(const QDate& today);

// The payments received against customer accounts and insurance claims, a
// month at a time or for all dates, by payer kind; "Record payment" opens
// the customer payment dialog or the company payment screen.
class PaymentsReceivedTab : public QWidget {
    Q_OBJECT
public:
    explicit PaymentsReceivedTab(const CreditScope& scope, QWidget* parent = nullptr);

    void setFilters(std::optional<QString> month, std::optional<QString> kind);

private:
    struct Filters {
        std::optional<QString> month;
        std::optional<QString> kind;
    };

    QWidget* view(const std::vector<Json>& payments, std::function<QCoro::Task<void>()> reload);
    QCoro::Task<void> record(std::function<QCoro::Task<void>()> reload);

    const CreditScope& scope_;
    std::shared_ptr<Filters> filters_;
    accounting::LoadedBody* body_;
    std::shared_ptr<bool> recording_ = std::make_shared<bool>(false);
};

}  // namespace tovera
