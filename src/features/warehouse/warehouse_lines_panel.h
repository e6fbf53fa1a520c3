#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "features/warehouse/warehouse_lines.h"

namespace tovera {

class TvButton;

// The lines panel of the stock page: the heading with the count, one card
// per line with its remove button, and the save button.
class WarehouseLinesPanel : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        std::vector<WarehouseLine> lines;
        bool receiving = false;
        bool busy = false;
        QString currency;
        std::function<void(std::size_t)> remove;
        std::function<void()> save;
    };

    explicit WarehouseLinesPanel(Setup setup, QWidget* parent = nullptr);

    TvButton* saveButton() const { return saveButton_; }

private:
    QWidget* lineCard(std::size_t index);

    Setup setup_;
    TvButton* saveButton_ = nullptr;
};

}  // namespace tovera
