#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "features/warehouse/warehouse_lines.h"

namespace tovera {

class TvButton;
struct TvRowData;

// The lines panel of the stock page: the heading with the count, one row
// per line with its remove button, the save button and under it how the last
// save ended.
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
        // Shown under the save button: how the last save ended.
        QWidget* outcome = nullptr;
    };

    explicit WarehouseLinesPanel(Setup setup, QWidget* parent = nullptr);

    TvButton* saveButton() const { return saveButton_; }

private:
    TvRowData lineRow(std::size_t index) const;

    Setup setup_;
    TvButton* saveButton_ = nullptr;
};

}  // namespace tovera
