#pragma once

#include <QAbstractListModel>
#include <QCoro/QCoroTask>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/identity/user_identity.h"
#include "ui/controls/tv_dialogs.h"

class QCheckBox;
class QLineEdit;
class QListView;
class QSortFilterProxyModel;
class QWidget;

namespace tovera {

class TextView;

// The branches a branch dialog offers, in display order, with which are
// picked. The dialog shows them through a filter on the name.
class BranchChoicesModel : public QAbstractListModel {
    Q_OBJECT
public:
    // "report-branch-" and the branch code.
    static constexpr int kKeyRole = Qt::UserRole + 1;
    static constexpr int kIdRole = Qt::UserRole + 2;

    BranchChoicesModel(std::vector<OwnerBranch> branches, const std::vector<std::string>& selectedIds, bool single,
                       QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Checkboxes only when several may be picked; a picked row of the
    // one-branch form is drawn in the brand colour.
    QVariant data(const QModelIndex& index, int role) const override;

    const std::vector<OwnerBranch>& branches() const noexcept { return branches_; }
    std::size_t pickedCount() const noexcept { return picked_.size(); }
    bool allPicked() const noexcept { return picked_.size() == branches_.size(); }
    // The picked identifiers in the order the branches are offered.
    std::vector<std::string> picked() const;

    void toggle(int row);
    // Every branch offered, whatever the filter shows; or none.
    void pickAll(bool all);

signals:
    void pickedChanged();

private:
    std::vector<OwnerBranch> branches_;
    std::set<std::string> picked_;
    bool single_;
};

// The branch dialog: a search field over the branches offered, then either
// checkbox rows with "Select all" and "Done" (several branches) or plain rows
// of which a tap is the answer (one branch). Closes accepted with `picked`.
class BranchDialog : public TvFormDialog {
    Q_OBJECT
public:
    BranchDialog(std::vector<OwnerBranch> branches, const std::vector<std::string>& selectedIds, bool single,
                 QWidget* parent = nullptr);

    BranchChoicesModel& choices() noexcept { return *model_; }
    // The picked identifiers, in the order offered.
    std::vector<std::string> picked() const { return model_->picked(); }

    QLineEdit* searchField() const noexcept { return search_; }
    // Null in the one-branch form.
    QCheckBox* selectAll() const noexcept { return all_; }
    QListView* list() const noexcept { return list_; }
    // The index of the view's row keyed "report-branch-<code>", invalid when not shown.
    QModelIndex shownRow(const QString& key) const;
    // What a tap on a shown row does.
    void tap(const QModelIndex& shown);

private:
    BranchDialog(std::vector<OwnerBranch> branches, const std::vector<std::string>& selectedIds, bool single,
                 QWidget* parent, QWidget* content);
    void refresh();

    BranchChoicesModel* model_;
    QSortFilterProxyModel* filter_;
    QLineEdit* search_;
    QCheckBox* all_ = nullptr;
    QListView* list_;
    TextView* count_ = nullptr;
    bool single_;
};

// Shows the branch dialog over the context's window: the picked branch
// identifiers, or none when it is dismissed.
QCoro::Task<std::optional<std::vector<std::string>>> pickBranches(QWidget* context, std::vector<OwnerBranch> branches,
                                                                   std::vector<std::string> selectedIds, bool single);

}  // namespace tovera
