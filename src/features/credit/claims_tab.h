#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

#include "protocol/core/json.h"
#include "ui/design/tv_tone.h"

namespace tovera {

class CreditPage;
struct CreditScope;
namespace accounting {
class LoadedBody;
}

// The tone of a claim's status code; an unknown or missing one is neutral.
TvTone claimTone(const QString& status);
// Received + withheld + rejected of a claim, exact, as a money wire text.
QString claimSettled(const Json& claim);
// This year and the three before it, newest first.
std::vector<int> claimYears(int thisYear);

// The monthly insurance claims the service keeps, narrowed by year, company
// and state; a row opens its claim.
class ClaimsTab : public QWidget {
    Q_OBJECT
public:
    explicit ClaimsTab(const CreditScope& scope, QWidget* parent = nullptr);

    struct Filters {
        std::optional<int> year;
        std::optional<QString> companyId;
        std::optional<QString> status;
    };
    void setFilters(Filters filters);

private:
    QWidget* view(const std::vector<Json>& claims);
    QCoro::Task<void> readCompanies();

    const CreditScope& scope_;
    std::shared_ptr<Filters> filters_;
    std::vector<Json> companies_;
    accounting::LoadedBody* body_;
    QPointer<CreditPage> page_;
};

}  // namespace tovera
