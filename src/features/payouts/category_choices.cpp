/*
 * Turns category records into labelled choices and shows them as a grid of toggle buttons.
 * `categoryChoices` makes the list; `show` rebuilds the grid only when the choices, columns or
 * height differ from the last call, and otherwise just updates the buttons it has. `buttons_` and
 * `choices_` run in step, so one index serves both.
 */
#include "features/payouts/category_choices.h"

#include <QGridLayout>

#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"

namespace tovera {

std::vector<CategoryChoice> categoryChoices(const std::vector<Json>& categories,
                                            const std::function<std::optional<Words>(const Json*)>& categoryName) {
    std::vector<CategoryChoice> shown;
    for (const Json& category : categories) {
        const Json* id = findMember(category, "id");
        // An entry without a name is left out. `categoryName` may give a name only for a string
        // id, because the id is then read with no further check.
        const std::optional<Words> name = categoryName(id);
        if (name) shown.push_back({id->get<std::string>(), ToveraLanguage::tr(*name)});
    }
    return shown;
}

CategoryChoices::CategoryChoices(QString keyPrefix, std::function<void(const std::string&)> onPressed, QWidget* parent)
    : QWidget(parent), keyPrefix_(std::move(keyPrefix)), onPressed_(std::move(onPressed)), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(8);
}

void CategoryChoices::show(const std::vector<CategoryChoice>& choices, const std::optional<std::string>& selected,
                           int perRow, int height, bool enabled) {
    if (choices != choices_ || perRow != perRow_ || height != height_) {
        for (ToggleButton* button : buttons_) delete button;
        buttons_.clear();
        // A grid layout keeps its column count after its buttons are gone. Going from 3 to 2 per
        // row, the third column would otherwise keep its stretch and take a share of the width.
        for (int column = 0; column < grid_->columnCount(); ++column) grid_->setColumnStretch(column, 0);
        choices_ = choices;
        perRow_ = perRow;
        height_ = height;
        for (std::size_t at = 0; at < choices_.size(); ++at) {
            const std::string id = choices_[at].id;
            auto* button = new ToggleButton(false, keyPrefix_ + QString::fromStdString(id), choices_[at].label,
                                            [this, id] { onPressed_(id); }, ToggleButton::Size{height, 0, {}});
            button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            // With 3 per row, the fifth choice (`at` 4) lands in row 1, column 1. `perRow` must be
            // above zero whenever there are choices.
            const int row = static_cast<int>(at) / perRow;
            const int column = static_cast<int>(at) % perRow;
            grid_->addWidget(button, row, column);
            buttons_.push_back(button);
        }
        for (int column = 0; column < perRow; ++column) grid_->setColumnStretch(column, 1);
    }
    for (std::size_t at = 0; at < buttons_.size(); ++at) {
        const bool chosen = selected && *selected == choices_[at].id;
        if (buttons_[at]->selected() != chosen) buttons_[at]->setSelected(chosen);
        buttons_[at]->setEnabled(enabled);
    }
}

}  // namespace tovera
