/*
 * Lets the user pick one or several branches in a dialog and hands the chosen identifiers back to
 * a waiting coroutine. The model holds the branches and the set of picked identifiers, and the
 * list shows it through a filter on the name, so searching never changes what is picked. Taps and
 * the "Select all" box change the model, and its pickedChanged signal makes the dialog bring the
 * box, the count and the submit button up to date. In the one-branch form a tap replaces the pick
 * and accepts the dialog at once, so those controls are left out or hidden.
 */
#include "features/reports/branch_picker.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include <algorithm>

#include "features/reports/accepted_answer.h"
#include "ui/controls/icon_glyph.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr int kContentWidth = 360;
constexpr int kRowHeight = 44;
constexpr int kShownRows = 7;
// Text margin that keeps typed text clear of the icon: the 8 of the layout margin, the 20 of the
// icon and 4 between them.
constexpr int kIconSpace = 32;

QString text(const std::string& value) { return QString::fromStdString(value); }

TvForm branchForm(bool single) {
    return {.title = single ? L::tr(QStringLiteral("Branch"), QStringLiteral("الفرع"))
                            : L::tr(QStringLiteral("Branches"), QStringLiteral("الفروع")),
            .submitLabel = L::tr(QStringLiteral("Done"), QStringLiteral("تم")),
            .width = kContentWidth,
            .submitKey = QStringLiteral("report-branch-done")};
}

// The search field with its icon at the start of the writing direction.
QLineEdit* makeSearchField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("report-branch-search"));
    field->setPlaceholderText(L::tr(QStringLiteral("Search"), QStringLiteral("بحث")));
    auto* inside = new QHBoxLayout(field);
    inside->setContentsMargins(8, 0, 8, 0);
    inside->addWidget(new IconGlyph(QStringLiteral("search"), 20, &ToveraColors::mutedText), 0, Qt::AlignVCenter);
    inside->addStretch(1);
    // The layout puts the icon on the right by itself in a right-to-left direction, but text
    // margins are plain left and right, so their side is chosen here.
    const bool rightToLeft = field->layoutDirection() == Qt::RightToLeft;
    field->setTextMargins(rightToLeft ? 0 : kIconSpace, 0, rightToLeft ? kIconSpace : 0, 0);
    return field;
}

}  // namespace

// Turning the selection into a set collapses duplicate identifiers, so the picked count is a count
// of distinct ones.
BranchChoicesModel::BranchChoicesModel(std::vector<OwnerBranch> branches, const std::vector<std::string>& selectedIds,
                                       bool single, QObject* parent)
    : QAbstractListModel(parent), branches_(std::move(branches)), picked_(selectedIds.begin(), selectedIds.end()),
      single_(single) {}

int BranchChoicesModel::rowCount(const QModelIndex& parent) const {
    // A flat list has rows under the invalid root index only; a valid parent is a branch and has
    // no children.
    return parent.isValid() ? 0 : static_cast<int>(branches_.size());
}

QVariant BranchChoicesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const OwnerBranch& branch = branches_[static_cast<std::size_t>(index.row())];
    const bool isPicked = picked_.count(branch.id()) != 0;
    switch (role) {
        case Qt::DisplayRole: return text(branch.name());
        case kKeyRole: return QStringLiteral("report-branch-") + text(branch.code());
        case kIdRole: return text(branch.id());
        case Qt::CheckStateRole:
            // An empty value, unlike Unchecked, makes the view draw no checkbox at all.
            if (single_) return {};
            return isPicked ? Qt::Checked : Qt::Unchecked;
        case Qt::ForegroundRole: return single_ && isPicked ? ToveraColors::of().brand : ToveraColors::of().text;
        case Qt::FontRole: return TvTextStyle{}.font();
        case Qt::SizeHintRole: return QSize(kContentWidth, kRowHeight);
        default: return {};
    }
}

std::vector<std::string> BranchChoicesModel::picked() const {
    std::vector<std::string> ids;
    // The set is sorted by identifier, so the branches are walked instead: with "b" offered before
    // "a" and both picked, the result is b, a.
    for (const OwnerBranch& branch : branches_) {
        if (picked_.count(branch.id()) != 0) ids.push_back(branch.id());
    }
    return ids;
}

// Takes a row of this model, not a row of the filtered list; `at` throws when it is out of range.
void BranchChoicesModel::toggle(int row) {
    const std::string& id = branches_.at(static_cast<std::size_t>(row)).id();
    // erase returns how many entries it removed, so 0 means the branch was not picked and has to
    // be added.
    if (!picked_.erase(id)) picked_.insert(id);
    emit dataChanged(index(row), index(row), {Qt::CheckStateRole, Qt::ForegroundRole});
    emit pickedChanged();
}

void BranchChoicesModel::pickAll(bool all) {
    picked_.clear();
    if (all) {
        for (const OwnerBranch& branch : branches_) picked_.insert(branch.id());
    }
    // With no branches the last row would be -1 and the range invalid, so only pickedChanged is
    // sent then.
    if (!branches_.empty()) {
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole, Qt::ForegroundRole});
    }
    emit pickedChanged();
}

// Creates the content widget before the base class is built, because the base takes it as an
// argument and the private constructor needs the same pointer to fill it.
BranchDialog::BranchDialog(std::vector<OwnerBranch> branches, const std::vector<std::string>& selectedIds, bool single,
                           QWidget* parent)
    : BranchDialog(std::move(branches), selectedIds, single, parent, new QWidget) {}

BranchDialog::BranchDialog(std::vector<OwnerBranch> branches, const std::vector<std::string>& selectedIds, bool single,
                           QWidget* parent, QWidget* content)
    : TvFormDialog(branchForm(single), content, {}, parent), single_(single) {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    model_ = new BranchChoicesModel(std::move(branches), selectedIds, single, this);
    filter_ = new QSortFilterProxyModel(this);
    filter_->setSourceModel(model_);
    filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filter_->setFilterRole(Qt::DisplayRole);

    search_ = makeSearchField(content);
    column->addWidget(search_);
    column->addSpacing(8);
    if (!single) {
        all_ = new QCheckBox(L::tr(QStringLiteral("Select all"), QStringLiteral("تحديد الكل")), content);
        all_->setObjectName(QStringLiteral("report-branch-all"));
        all_->setMinimumHeight(kRowHeight);
        column->addWidget(all_);
        // `clicked` comes from the user only, not from setChecked, so refresh can set the box
        // without picking or clearing every branch.
        connect(all_, &QCheckBox::clicked, model_, &BranchChoicesModel::pickAll);
    }
    list_ = new QListView(content);
    list_->setObjectName(QStringLiteral("report-branch-list"));
    list_->setModel(filter_);
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // What is picked lives in the model; a selection kept by the view would be a second, competing
    // state.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height comes from the full number of branches and stays fixed while searching: 3
    // branches give 3 * 44 + 2 = 134, 20 give seven rows and scrolling, and none still leaves room
    // for one row.
    const int rows = std::clamp(model_->rowCount(), 1, kShownRows);
    list_->setFixedHeight(rows * kRowHeight + 2);
    column->addWidget(list_);
    // The model does not flag its rows as user-checkable, so a click on a checkbox counts as a tap
    // on the row and toggles it once.
    connect(list_, &QListView::clicked, this, &BranchDialog::tap);
    if (!single) {
        column->addSpacing(8);
        count_ = new TextView(QString(), {.size = 14, .color = &ToveraColors::mutedText}, content);
        count_->setAlignment(Qt::AlignTrailing);
        column->addWidget(count_);
        setOnSubmit([](TvFormDialog& dialog) { dialog.accept(); });
        connect(model_, &BranchChoicesModel::pickedChanged, this, &BranchDialog::refresh);
    } else {
        submitButton()->hide();
    }
    // The typed text is matched literally, so characters such as "(" or "*" have no special
    // meaning.
    connect(search_, &QLineEdit::textChanged, filter_, &QSortFilterProxyModel::setFilterFixedString);
    // The initial selection sends no signal, so the box, count and button are set once by hand.
    refresh();
    adjustSize();
}

QModelIndex BranchDialog::shownRow(const QString& key) const {
    for (int row = 0; row < filter_->rowCount(); ++row) {
        const QModelIndex index = filter_->index(row, 0);
        if (index.data(BranchChoicesModel::kKeyRole).toString() == key) return index;
    }
    return {};
}

void BranchDialog::tap(const QModelIndex& shown) {
    if (!shown.isValid()) return;
    // Filtered rows are numbered anew: when only the fifth branch matches, its shown row 0 maps to
    // row 4 of the model.
    const int row = filter_->mapToSource(shown).row();
    if (single_) {
        // Clearing first leaves exactly one pick, and makes a tap on the branch already picked
        // choose it again instead of removing it.
        model_->pickAll(false);
        model_->toggle(row);
        accept();
        return;
    }
    model_->toggle(row);
}

void BranchDialog::refresh() {
    // The checkbox and the count exist only when several branches may be picked; both pointers are
    // null here.
    if (single_) return;
    const QSignalBlocker quiet(all_);
    all_->setChecked(model_->allPicked());
    const QString n = QString::number(model_->pickedCount());
    count_->setText(L::tr(n + QStringLiteral(" selected"), QStringLiteral("تم تحديد ") + n));
    // An empty pick cannot be submitted in this form.
    submitButton()->setEnabled(model_->pickedCount() > 0);
}

QCoro::Task<std::optional<std::vector<std::string>>> pickBranches(QWidget* context, std::vector<OwnerBranch> branches,
                                                                   std::vector<std::string> selectedIds, bool single) {
    // The context is dereferenced for its window and must not be null. The lambda copies the
    // identifiers out while the dialog still exists, so the result does not depend on its
    // lifetime.
    QCoro::Task<std::optional<std::vector<std::string>>> picking = acceptedAnswer<std::vector<std::string>, BranchDialog>(
        new BranchDialog(std::move(branches), selectedIds, single, context->window()),
        [](BranchDialog& dialog) -> std::optional<std::vector<std::string>> { return dialog.picked(); });
    co_return co_await std::move(picking);
}

}  // namespace tovera
