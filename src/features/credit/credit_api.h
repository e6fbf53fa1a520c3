#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/accounting/common/accounting_http.h"
#include "protocol/core/json.h"

namespace tovera {

// The credit and insurance operations of the cloud service. Answers are the
// service's objects as they came; each screen reads the keys it needs and
// takes a missing one as empty or zero. Every operation sends one request.
class CreditApi {
public:
    virtual ~CreditApi() = default;

    virtual QCoro::Task<Json> accounts() = 0;
    virtual QCoro::Task<Json> statement(std::string customerId, std::optional<std::string> from,
                                        std::optional<std::string> to) = 0;
    virtual QCoro::Task<std::vector<Json>> payments(std::optional<std::string> from, std::optional<std::string> kind,
                                                    std::optional<std::string> to) = 0;
    virtual QCoro::Task<Json> recordCustomerPayment(Json body) = 0;
    virtual QCoro::Task<Json> moneyPlaces() = 0;
    virtual QCoro::Task<std::vector<Json>> paymentMethods() = 0;
    virtual QCoro::Task<std::vector<Json>> companies() = 0;
    virtual QCoro::Task<Json> addCompany(Json body) = 0;
    virtual QCoro::Task<Json> changeCompany(std::string companyId, Json body) = 0;
    virtual QCoro::Task<std::vector<Json>> claims(std::optional<std::string> companyId,
                                                  std::optional<std::string> status, std::optional<int> year) = 0;
    virtual QCoro::Task<Json> claim(std::string claimId) = 0;
    virtual QCoro::Task<std::string> exportClaim(std::string claimId) = 0;
    virtual QCoro::Task<Json> markSent(std::string claimId, std::string sentOn) = 0;
    virtual QCoro::Task<Json> closeClaim(std::string claimId, std::string reason) = 0;
    virtual QCoro::Task<Json> recordCompanyPayment(Json body) = 0;
    virtual QCoro::Task<Json> withholdingHint(std::string companyId, std::string received) = 0;
    // (id, name · manufacturer) of each product found.
    virtual QCoro::Task<std::vector<std::pair<QString, QString>>> searchProducts(QString text) = 0;
    virtual QCoro::Task<Json> marketPrice(std::string productId) = 0;
    // None clears the price.
    virtual QCoro::Task<Json> setMarketPrice(std::string productId, std::optional<std::string> price) = 0;
};

// The one implementation, over the accounting client of one login. It keeps
// nothing, never retries and makes no request identifier of its own.
class HttpCreditApi final : public CreditApi {
public:
    explicit HttpCreditApi(AccountingHttp http) : http_(std::move(http)) {}

    QCoro::Task<Json> accounts() override;
    QCoro::Task<Json> statement(std::string customerId, std::optional<std::string> from,
                                std::optional<std::string> to) override;
    QCoro::Task<std::vector<Json>> payments(std::optional<std::string> from, std::optional<std::string> kind,
                                            std::optional<std::string> to) override;
    QCoro::Task<Json> recordCustomerPayment(Json body) override;
    QCoro::Task<Json> moneyPlaces() override;
    QCoro::Task<std::vector<Json>> paymentMethods() override;
    QCoro::Task<std::vector<Json>> companies() override;
    QCoro::Task<Json> addCompany(Json body) override;
    QCoro::Task<Json> changeCompany(std::string companyId, Json body) override;
    QCoro::Task<std::vector<Json>> claims(std::optional<std::string> companyId, std::optional<std::string> status,
                                          std::optional<int> year) override;
    QCoro::Task<Json> claim(std::string claimId) override;
    QCoro::Task<std::string> exportClaim(std::string claimId) override;
    QCoro::Task<Json> markSent(std::string claimId, std::string sentOn) override;
    QCoro::Task<Json> closeClaim(std::string claimId, std::string reason) override;
    QCoro::Task<Json> recordCompanyPayment(Json body) override;
    QCoro::Task<Json> withholdingHint(std::string companyId, std::string received) override;
    QCoro::Task<std::vector<std::pair<QString, QString>>> searchProducts(QString text) override;
    QCoro::Task<Json> marketPrice(std::string productId) override;
    QCoro::Task<Json> setMarketPrice(std::string productId, std::optional<std::string> price) override;

private:
    QCoro::Task<std::vector<Json>> list(std::string path, AccountingQuery query);

    AccountingHttp http_;
};

// The objects under "items" of an answer: none when missing; a value that is
// not a list, or an element that is not an object, is a TypeError.
std::vector<Json> creditItems(const Json& answer);

}  // namespace tovera
