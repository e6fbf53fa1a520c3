#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "features/accounting/common/accounting_device.h"

class QVBoxLayout;

namespace tovera {

class AccountingSession;
struct CreditScope;

// The scope of the signed-in login's credit client; none signed out or
// without a service client.
std::shared_ptr<CreditScope> creditScopeOf(AccountingSession& session, AccountingDevice device,
                                           std::function<void(const QString&)> navigate);

// Builds a credit page for the signed-in login: the scope of its client,
// currency, branches and user name. A new login, or a switch between English
// and Arabic, builds the page afresh (and so loads it again); signed out, or
// without a service client, it shows nothing.
class CreditHost : public QWidget {
    Q_OBJECT
public:
    using Page = std::function<QWidget*(const CreditScope& scope)>;

    CreditHost(AccountingSession& session, AccountingDevice device, std::function<void(const QString&)> navigate,
               Page page, QWidget* parent = nullptr);

private:
    void refresh();

    AccountingSession& session_;
    AccountingDevice device_;
    std::function<void(const QString&)> navigate_;
    Page page_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    const void* shownLogin_ = nullptr;
    bool shownArabic_ = false;
    bool shown_ = false;
};

}  // namespace tovera
