#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "ui/tovera_language.h"

class QGridLayout;

namespace tovera {

class ToggleButton;

// One expense category as a choice: its id and its label in the language in force.
struct CategoryChoice {
    std::string id;
    QString label;
    friend bool operator==(const CategoryChoice&, const CategoryChoice&) = default;
};

// The choices of the categories that have an id, labelled by `categoryName`.
std::vector<CategoryChoice> categoryChoices(const std::vector<Json>& categories,
                                            const std::function<std::optional<Words>(const Json*)>& categoryName);

// The on/off choices of the expense categories, `perRow` to a row, 8 px
// apart both ways, sharing the row's width; keyed `keyPrefix` + the id.
// Pressing one reports its id; the selection stays with the owner.
class CategoryChoices : public QWidget {
    Q_OBJECT
public:
    CategoryChoices(QString keyPrefix, std::function<void(const std::string&)> onPressed, QWidget* parent = nullptr);

    // Lays the buttons out again only when something they show changed.
    void show(const std::vector<CategoryChoice>& choices, const std::optional<std::string>& selected, int perRow,
              int height, bool enabled);

private:
    QString keyPrefix_;
    std::function<void(const std::string&)> onPressed_;
    QGridLayout* grid_;
    std::vector<CategoryChoice> choices_;
    std::vector<ToggleButton*> buttons_;
    int perRow_ = 0;
    int height_ = 0;
};

}  // namespace tovera
