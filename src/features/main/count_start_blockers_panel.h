#pragma once

#include "protocol/counts/count_start_blockers.h"
#include "ui/controls/tovera_panel.h"

namespace tovera {

// "count-start-blockers": the transfers and stock holds that keep the Count
// from starting, listed under the Main's failure notice so that the staff know
// what to finish or cancel first. It only shows; it has no controls.
class CountStartBlockersPanel : public ToveraPanel {
    Q_OBJECT
public:
    explicit CountStartBlockersPanel(CountStartBlockers blockers, QWidget* parent = nullptr);

private:
    void rebuild();

    CountStartBlockers blockers_;
};

}  // namespace tovera
