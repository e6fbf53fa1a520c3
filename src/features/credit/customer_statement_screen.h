#pragma once

#include <QString>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

class NoticeBanner;
struct CreditScope;
namespace accounting {
class LoadedBody;
}

// The credit area's statement of one customer (the reports have a namesake).
namespace credit {

// The period the statement panel names: from the statement's start (its
// `from`, else its first line's day) to its `to` (else its `today`).
QString statementPeriod(const Json& statement);
// A line's "what" text, its known first part in Arabic words under an Arabic UI.
QString statementWhat(const QString& what);
// The printed rows: one a line, then the balance and what is available.
std::vector<std::pair<QString, QString>> statementSlipRows(const CreditScope& scope, const Json& statement);
// Name · phone · limit.
QString statementSubtitle(const Json& statement);

// The statement of one customer over a chosen period (the whole statement at
// first), with its running balance, ages, print and payment.
class CustomerStatementScreen : public QWidget {
    Q_OBJECT
public:
    CustomerStatementScreen(const CreditScope& scope, QString customerId, QWidget* parent = nullptr);

    void setPeriod(std::optional<QString> from, std::optional<QString> to);

private:
    QWidget* view(const Json& statement, std::function<QCoro::Task<void>()> reload);
    void pickBound(bool from, const Json& statement);
    QCoro::Task<void> print(Json statement);
    QCoro::Task<void> recordPayment(Json statement, std::function<QCoro::Task<void>()> reload);
    void showNote();

    const CreditScope& scope_;
    QString customerId_;
    std::shared_ptr<std::pair<std::optional<QString>, std::optional<QString>>> period_;
    accounting::LoadedBody* body_;
    std::optional<QString> note_;
    bool printing_ = false;
    std::shared_ptr<bool> recording_ = std::make_shared<bool>(false);
    QPointer<NoticeBanner> noteBanner_;
};

}  // namespace credit
}  // namespace tovera
