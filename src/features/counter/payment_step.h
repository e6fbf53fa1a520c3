#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "features/credit/insurance_details.h"
#include "main_runtime/sales/order_payments.h"
#include "protocol/sales/credit_context.h"
#include "protocol/sales/loyalty_pay.h"
#include "protocol/sales/payment_line.h"

class QVBoxLayout;

namespace tovera {

class NoticeBanner;
class PaymentRowView;
class TextView;
class TvButton;
class UpdateHold;

struct PaymentStepConfig {
    bool asPage = false;
    QString subtitle;  // only as a page
    std::vector<PaymentMethodRef> methods;
    std::string due;  // 4-decimal money text
    QString currency;
    bool busy = false;
    std::function<QCoro::Task<void>(std::vector<PaymentLine>)> onConfirm;
    std::function<void()> onCancel;
    std::optional<CreditContext> credit;
    QString customerName;
    std::optional<PointsPay> points;
};

// Splits an approved order's amount due over payment methods, one row per
// method, and hands the confirmed payment lines to `onConfirm`. The rows are
// made once; every keystroke re-splits and refreshes them in place.
class PaymentStep : public QWidget {
    Q_OBJECT
public:
    explicit PaymentStep(PaymentStepConfig config, QWidget* parent = nullptr);
    ~PaymentStep() override;

    // A new configuration keeps the rows: only a new step starts afresh.
    void setConfig(PaymentStepConfig config);
    void setBusy(bool busy);

    std::vector<PaymentLine> lines() const;
    PaymentSplit split() const;
    bool ready() const;

    // The amount in the form money is written back into a field: trailing
    // fraction zeros dropped down to two digits, no separators.
    static QString plain(const BigInteger& units);

    // The totals, the step's notices, "Review payment" and "Cancel" under the
    // rows, unless the step is a page; a dialog takes them out of its
    // scrolling body to keep them in view.
    QWidget* actions() const noexcept { return actions_; }

private:
    friend class PaymentRowView;
    struct Row;
    struct Checks;
    std::optional<QString> cashProblem(const PaymentSplit& split) const;
    // What is wrong with the cash typed on the row: not an amount, or more change than a drawer holds.
    std::optional<QString> cashWords(const Row& row, const PaymentSplit& split) const;
    const PaymentShare* shareOf(const Row& row, const PaymentSplit& split) const;

    std::vector<PaymentMethodRef> allMethods() const;
    std::optional<PaymentMethodRef> method(const QString& id) const;
    BigInteger dueUnits() const;
    QString money(const std::string& text) const;
    QString currencyWord() const;
    std::optional<PaymentLine> lineOf(const Row& row) const;
    std::vector<PaymentLine> linesExcept(const Row* skipped) const;
    Checks check(const PaymentSplit& split) const;
    static BigInteger pointsOf(const Row& row);
    std::optional<BigInteger> overBy(const PaymentShare& share) const;

    void firstRows();
    Row& addRow(const QString& methodId, const QString& amount, const QString& received);
    void buildFrame();
    void refresh();
    void refreshStatus(const PaymentSplit& split, const Checks& checks);

    void add();
    void rest(Row& row);
    void remove(Row& row);
    void changeMethod(Row& row, const QString& methodId);
    void setPercent(Row& row, bool percent);
    void openInsurance(Row& row);
    QCoro::Task<void> openInsuranceTask(Row* row);
    QCoro::Task<void> review();

    std::vector<QString> onAccountNotes(const PaymentShare* share) const;

    PaymentStepConfig config_;
    std::vector<std::unique_ptr<Row>> rows_;

    UpdateHold* hold_ = nullptr;
    QVBoxLayout* rowsColumn_ = nullptr;
    TvButton* add_ = nullptr;
    TextView* dueLabel_ = nullptr;
    TextView* dueValue_ = nullptr;
    TextView* allocatedLabel_ = nullptr;
    TextView* allocatedValue_ = nullptr;
    NoticeBanner* overLimit_ = nullptr;
    TextView* status_ = nullptr;
    TvButton* review_ = nullptr;
    TvButton* cancel_ = nullptr;
    QWidget* actions_ = nullptr;
    NoticeBanner* noMethod_ = nullptr;
};

}  // namespace tovera
