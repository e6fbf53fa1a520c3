#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

struct CreditScope;

// Every insurance company and medical network of the pharmacy with what it
// owes; "Add company" and a row open the company dialog, and a save reads
// the list again.
class InsuranceCompaniesTab : public QWidget {
    Q_OBJECT
public:
    explicit InsuranceCompaniesTab(const CreditScope& scope, QWidget* parent = nullptr);

private:
    QWidget* view(const std::vector<Json>& companies, std::function<QCoro::Task<void>()> reload);
    QCoro::Task<void> open(std::optional<Json> company, std::function<QCoro::Task<void>()> reload);

    const CreditScope& scope_;
    std::shared_ptr<bool> opening_ = std::make_shared<bool>(false);
};

}  // namespace tovera
