#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "protocol/identity/user_identity.h"

class QListView;

namespace tovera {

class StatusChip;
class TextView;
class TvButton;

// The accounts of the page, one row each. The same accounts read again in the
// same order change only the rows whose account changed.
class UserAccountsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // "user-account-<username>".
    static constexpr int kKeyRole = Qt::UserRole + 1;
    // Whether "Change" answers: never for the owner, not while the page is busy.
    static constexpr int kEditableRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // The display role is the row's words, read out for assistive technology.
    QVariant data(const QModelIndex& index, int role) const override;

    const UserAccount& account(int row) const { return accounts_.at(static_cast<std::size_t>(row)); }
    const std::vector<OwnerBranch>& branches() const noexcept { return branches_; }
    bool busy() const noexcept { return busy_; }
    std::optional<int> rowKeyed(const QString& key) const;

    void setAccounts(const std::vector<UserAccount>& accounts);
    void setBranches(std::vector<OwnerBranch> branches);
    void setBusy(bool busy);
    // Every row's words are made again (a language change).
    void refreshWords();

private:
    void changedAll(const QList<int>& roles = {});

    std::vector<UserAccount> accounts_;
    std::vector<OwnerBranch> branches_;
    bool busy_ = false;
};

// One row drawn by a single set of widgets, filled anew for each row it
// paints. Every row is as high. "Change" is a real button over the row, so the
// drawing only makes room for it.
class UserAccountRowDrawing {
public:
    explicit UserAccountRowDrawing(bool table);
    ~UserAccountRowDrawing();

    // The height the row needs at `width`.
    int rowHeight(const UserAccountsModel& model, int row, int width, Qt::LayoutDirection direction);
    void arrange(const UserAccountsModel& model, int row, QSize size, Qt::LayoutDirection direction);
    // Where "Change" goes in the row last arranged; empty for the owner.
    QRect editRect() const;
    void paint(QPainter* painter, const QRect& target) const;

private:
    void fill(const UserAccountsModel& model, int row);
    // Places the texts at `width`, at least `height` high; returns the height they need.
    int layOut(int width, int height, Qt::LayoutDirection direction);
    int layOutTable(int width, int height, bool rightToLeft);
    int layOutNarrow(int width, bool rightToLeft);

    bool table_;
    std::unique_ptr<QWidget> row_;
    TextView* name_;
    TextView* username_;
    TextView* sections_;
    TextView* branches_;
    StatusChip* state_;
    // Never shown: it only gives "Change" its size.
    TvButton* edit_;
    bool editable_ = false;
    bool divided_ = false;
};

// Paints the rows through one drawing and puts each row's "Change" in its place.
class UserAccountRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    UserAccountRowDelegate(UserAccountsModel& model, bool table, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The rows' heights added up at `width`.
    int rowsHeight(int width, Qt::LayoutDirection direction) const;

private:
    // Each row as high as its own texts need, "Change" at its end.
    struct Measured {
        int width;
        Qt::LayoutDirection direction;
        std::vector<int> heights;
    };

    const std::vector<int>& heights(int width, Qt::LayoutDirection direction) const;

    UserAccountsModel& model_;
    mutable UserAccountRowDrawing drawing_;
    mutable std::optional<Measured> measured_;
};

// The accounts as a table under its column header, or as the narrow list, with
// a "Change" button on every row but the owner's. It is as high as its rows up
// to about the window's height and scrolls them past that: the panel around it
// draws a shadow of its whole height.
class UserAccountsList : public QWidget {
    Q_OBJECT
public:
    UserAccountsList(UserAccountsModel& model, bool table, QWidget* parent = nullptr);

    std::optional<int> rowKeyed(const QString& key) const { return model_.rowKeyed(key); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void editRequested(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int headerHeight(int width) const;
    int rowsCap() const;
    // Rows changed in place keep their buttons; only their key and state follow.
    void syncEditButtons(int first, int last);

    UserAccountsModel& model_;
    UserAccountRowDelegate* delegate_;
    QWidget* header_ = nullptr;
    QListView* view_;
};

}  // namespace tovera
