#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "features/accounting/banks/card_sales_state.h"
#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

class QVBoxLayout;

namespace tovera {
class SubmitButton;
class SubmitLock;
class TextView;
}  // namespace tovera

namespace tovera::banks {

class CloudBanksApi;

// Reads the statement, the line, the card suggestions for it, the payments
// in transit and the money accounts, one after another; a line no longer on
// the statement fails with words of its own.
QCoro::Task<CardSalesData> readCardSales(CloudBanksApi api, std::string statementId, std::string lineId);

// One card settlement line of a bank statement matched to the card sales
// days it pays; the fee is the difference, checked against the method's fee
// setting before the match is sent.
class MatchCardSalesScreen : public QWidget {
    Q_OBJECT
public:
    MatchCardSalesScreen(const AccountingScope& scope, AccountingLinks links, std::string statementId, std::string lineId,
                         QWidget* parent = nullptr);
};

// The page over one reading: the line with the waiting days to tick, the fee
// and what the match posts.
class CardSalesBody : public QWidget {
    Q_OBJECT
public:
    CardSalesBody(const AccountingScope& scope, AccountingLinks links, CardSalesData data, std::function<void()> reload,
                  QWidget* parent = nullptr);
    ~CardSalesBody() override;

    const CardSalesState& state() const noexcept { return state_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* linePanel();
    QWidget* postsPanel();
    QCoro::Task<void> match();
    // Sends the match; true once it is made.
    QCoro::Task<bool> send(bool confirmFee);
    QCoro::Task<bool> confirm();

    AccountingScope scope_;
    AccountingLinks links_;
    CardSalesData data_;
    CardSalesState state_;
    std::function<void()> reload_;
    // Outlives the page rebuilt on every tick.
    SubmitLock* lock_;
    std::optional<QString> refusal_;
    QWidget* page_ = nullptr;
    bool phone_ = false;
};

}  // namespace tovera::banks
