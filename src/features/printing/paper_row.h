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
    // The value keeps its own width and the label takes the rest; else the
    // label keeps its own and the value takes the rest.
    bool valueOwnWidth = false;
};

QWidget* paperRow(const PaperRowParts& parts);

}  // namespace tovera
