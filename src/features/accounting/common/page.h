#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace tovera {

class AccountingScope;

// The label of an accounting permission: "post", "approve", "setup",
// "close", and "Accounting" for any other name.
QString permissionLabel(const std::string& permission);
// Needs the "<label>" permission. Ask the owner.
QString needsPermissionText(const std::string& permission);
// Who may approve above the limit.
QString whoCanApproveText();

// Nothing while the workspace grants the permission; otherwise one small
// muted line saying who grants it, keyed "accounting-needs-<permission>".
QWidget* needsPermission(const AccountingScope& scope, const std::string& permission);

struct AccountingPageSetup {
    QString title;
    // A line for each the user lacks, in this order.
    std::vector<std::string> permissions;
    std::optional<QString> subtitle;
    QString titleKey;
    std::vector<QWidget*> children;
};

// The scaffold of every accounting page, a scrolling column keyed
// "accounting-page": the title, the subtitle, the missing-permission lines, a
// gap and the children stretched across the width. Narrower than 600 it takes
// the compact sizes; its sides follow the page-side rule.
class AccountingPage : public QWidget {
    Q_OBJECT
public:
    AccountingPage(const AccountingScope& scope, AccountingPageSetup setup, QWidget* parent = nullptr);

    // A title that becomes known with the page's answer.
    void setTitle(const QString& title);
    // A subtitle that follows the page's filters.
    void setSubtitle(const QString& subtitle);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    AccountingPageSetup setup_;
    QVBoxLayout* column_;
    QWidget* heading_ = nullptr;
    std::optional<bool> narrow_;
};

// The page of one record, filling `owner` edge to edge: the setup's heading
// over `content`, a column the owner fills again each time its record loads.
AccountingPage* recordPage(QWidget* owner, const AccountingScope& scope, AccountingPageSetup setup,
                           QVBoxLayout* content);

}  // namespace tovera
