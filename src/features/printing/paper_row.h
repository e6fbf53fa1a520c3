#pragma once

#include <QWidget>

#include "features/printing/paper_widgets.h"

namespace tovera {

// A label and value line of a printed page: the value at the line's end.
struct PaperRowParts {
    PaperText* label;
    PaperText* value;
    // Between label and value.
    int gap = 0;
    // Label and value start at the top of the line, else they are centred on each other.
    bool alignTop = true;
    // The label's share of the width against the value's 1; 0: the label's own width.
    int labelFlex = 0;
    // The value's own width instead of all that the label leaves.
    bool valueOwnWidth = false;
};

QWidget* paperRow(const PaperRowParts& parts);

}  // namespace tovera
