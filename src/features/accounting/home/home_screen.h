#pragma once

#include <QWidget>

#include <optional>
#include <utility>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

class QVBoxLayout;

namespace tovera {

class HomeController;
class OweCheck;

// The accounting home page: for a month and a branch, the four headline
// figures, the money held, the top of "Needs attention", what customers and
// companies owe and what is coming up. Every figure is the server's.
class AccountingHomeScreen : public QWidget {
    Q_OBJECT
public:
    AccountingHomeScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

    HomeController& controller() const noexcept { return *controller_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Draws the page again unless it would show what it shows.
    void refresh();
    void rebuild();
    QWidget* content();

    AccountingScope scope_;
    AccountingLinks links_;
    HomeController* controller_;
    OweCheck* owe_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    std::optional<std::pair<int, bool>> drawn_;
};

}  // namespace tovera
