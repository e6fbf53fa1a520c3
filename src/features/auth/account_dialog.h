#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frames/user_section.h"
#include "protocol/identity/user_identity.h"
#include "ui/tovera_language.h"

class QCheckBox;
class QLineEdit;

namespace tovera {

class NoticeBanner;

// One tick of the reports or accounting blocks.
struct CodeTick {
    std::string code;
    Words label;
};

// The sections an account can be given, in section order: every section but the owner's own.
const std::vector<UserSectionInfo>& tickableSections();
const std::vector<CodeTick>& reportTicks();
const std::vector<CodeTick>& accountingTicks();

// What the account dialog hands back on save.
struct UserAccountForm {
    std::string username;
    std::string displayName;
    std::string password;
    std::vector<std::string> sections;
    std::vector<std::string> branchIds;
    bool active = true;
};

// The dialog's state: typed texts, ticked codes and branches, and the last
// failed check. Ticking keeps every report code with "reports", drops
// "reports" with its last report code, and every accounting code with "accounting".
class AccountDraft {
public:
    AccountDraft(std::optional<UserAccount> account, std::vector<OwnerBranch> branches);

    bool isNew() const noexcept { return !account_; }
    bool holds(const std::string& code) const { return sections_.count(code) != 0; }
    bool holdsBranch(const std::string& id) const { return branchIds_.count(id) != 0; }
    bool active() const noexcept { return active_; }
    const std::optional<Words>& problem() const noexcept { return problem_; }

    void tick(const std::string& code, bool ticked);
    void tickBranch(const std::string& id, bool ticked);
    void setActive(bool active) { active_ = active; }

    // The form, or none with the first failed check in `problem`.
    std::optional<UserAccountForm> save(const QString& name, const QString& username, const QString& password);

private:
    std::optional<UserAccount> account_;
    std::vector<OwnerBranch> branches_;
    std::set<std::string> sections_;
    std::set<std::string> branchIds_;
    bool active_ = true;
    std::optional<Words> problem_;
};

// The dialog's content: the fields, the ticks and the switch over a draft.
class AccountForm : public QWidget {
    Q_OBJECT
public:
    AccountForm(std::optional<UserAccount> account, std::vector<OwnerBranch> branches, QWidget* parent = nullptr);

    QString title() const;
    QString saveLabel() const;
    std::optional<UserAccountForm> save();

private:
    QCheckBox* tick(const QString& key, const QString& label, const QString& subtitle, int width,
                    std::function<void(bool)> changed);
    void redraw();

    AccountDraft draft_;
    std::optional<UserAccount> account_;
    QLineEdit* name_;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_;
    NoticeBanner* problem_;
    std::map<std::string, QCheckBox*> sectionTicks_;
    std::map<std::string, QCheckBox*> branchTicks_;
    QCheckBox* active_ = nullptr;
};

// Shows the account dialog over the context's window; none when it was cancelled or dismissed.
QCoro::Task<std::optional<UserAccountForm>> showAccountDialog(QWidget* context, std::optional<UserAccount> account,
                                                              std::vector<OwnerBranch> branches);

}  // namespace tovera
