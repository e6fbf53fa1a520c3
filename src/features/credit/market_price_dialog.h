#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "features/accounting/common/accounting_device.h"
#include "features/accounting/common/accounting_failure.h"
#include "protocol/core/json.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class AccountingSession;
class BusyBar;
class SubmitButton;
class TextView;
class TvButton;
struct CreditScope;

// "Cleared by…", "Set by…" or "Changed by…" of one change of a market price.
QString marketPriceHistoryLine(const Json& change);

// Finds one product of the pharmacy and sets, changes or clears its latest
// market price, beside its last batch prices and the companies that pay it.
// Once a product is chosen the dialog stays on it.
class MarketPriceForm : public QWidget {
    Q_OBJECT
public:
    using Close = std::function<void(std::optional<bool>)>;

    MarketPriceForm(const CreditScope& scope, bool fullScreen, Close close, QWidget* parent = nullptr);

    std::optional<QString> problem() const;

private:
    QCoro::Task<void> find();
    QCoro::Task<void> choose(std::pair<QString, QString> product);
    QCoro::Task<void> save();
    void showResults();
    void showProduct();
    void refreshAction();
    void showFailure();
    bool clears() const;

    const CreditScope& scope_;
    Close close_;
    QLineEdit* search_;
    QLineEdit* price_;
    std::optional<std::pair<QString, QString>> product_;
    std::optional<std::vector<std::pair<QString, QString>>> results_;
    std::optional<Json> answer_;
    std::optional<std::vector<Json>> companies_;
    std::optional<AccountingFailure> failure_;
    bool searching_ = false;
    bool saved_ = false;

    QWidget* searchPart_;
    TvButton* findButton_;
    BusyBar* searchBusy_;
    QVBoxLayout* resultsHolder_;
    QWidget* resultsHeld_ = nullptr;
    QVBoxLayout* productHolder_;
    QWidget* productHeld_ = nullptr;
    QWidget* pricePart_;
    QVBoxLayout* historyHolder_;
    QWidget* historyHeld_ = nullptr;
    TextView* problemLine_;
    TextView* failureLine_;
    SubmitButton* submit_ = nullptr;
};

// Opens the dialog from a page outside the credit area, in the credit scope
// of the signed-in login; signed out it opens nothing.
QCoro::Task<void> openMarketPriceDialog(QWidget* opener, AccountingSession& session, AccountingDevice device);

// Completes with true after a saved price, with none when cancelled.
QCoro::Task<std::optional<bool>> showMarketPriceDialog(QWidget* opener, const CreditScope& scope);

}  // namespace tovera
