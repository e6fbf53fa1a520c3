#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>

namespace tovera {

// The accounting state of one login that pages and their dialogs read: the
// currency amounts are shown in and the user's accounting permissions. A new
// login gets a new workspace.
class AccountingWorkspace : public QObject {
    Q_OBJECT
public:
    using Permissions = std::function<bool(const std::string& permission)>;

    AccountingWorkspace(QString currency, Permissions can, QObject* parent = nullptr);

    const QString& currency() const noexcept { return currency_; }
    bool can(const std::string& permission) const { return can_ && can_(permission); }

signals:
    void changed();

private:
    QString currency_;
    Permissions can_;
};

// What an accounting page or dialog is handed to reach its login's workspace;
// a dialog gets a scope of its own over its opener's workspace.
class AccountingScope {
public:
    explicit AccountingScope(AccountingWorkspace& workspace) : workspace_(&workspace) {}

    AccountingWorkspace& workspace() const noexcept { return *workspace_; }

private:
    AccountingWorkspace* workspace_;
};

}  // namespace tovera
