#pragma once

#include <QWidget>

#include <functional>

class QStackedLayout;
class QVBoxLayout;

namespace tovera {

class AccountingFailure;

// The body of the chart and the ledger, which keep their content's widgets
// from load to load: the spinner until the first answer, the failure's panel
// with "Try again" in its place, or the content.
class LoadStates : public QWidget {
    Q_OBJECT
public:
    explicit LoadStates(QWidget* content, QWidget* parent = nullptr);

    void showLoading();
    void showFailure(const AccountingFailure& failure, std::function<void()> retry);
    void showContent();

private:
    QStackedLayout* stack_;
    QWidget* loading_;
    QWidget* failed_;
    QVBoxLayout* failedColumn_;
    QWidget* panel_ = nullptr;
    QWidget* content_;
};

}  // namespace tovera
