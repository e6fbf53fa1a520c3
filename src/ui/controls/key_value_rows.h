#pragma once

#include <QWidget>

#include <utility>
#include <vector>

namespace tovera {

class TextView;

// Label and value rows. From `stackBelow` wide each label sits in a box
// `labelWidth` wide with its value beside it; narrower, each label stands
// above its value. A TextView value without a style of its own takes the value
// style (14 px, weight 600, main text).
class KeyValueRows : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString label;
        QWidget* value;
    };

    KeyValueRows(std::vector<Row> rows, int labelWidth, int stackBelow, bool alignTop = false,
                 QWidget* parent = nullptr);

    // Replaces every row; the previous labels and values are deleted.
    void setRows(std::vector<Row> rows);
    TextView* labelAt(int row) const;
};

}  // namespace tovera
