#pragma once

#include <QWidget>

namespace tovera {

class TextView;

// The one-line notice under every page: at least 24 high, on the surface
// with a line along its top, the line centred in muted 13 px text.
class StickyFooter : public QWidget {
    Q_OBJECT
public:
    explicit StickyFooter(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();

    TextView* line_;
};

}  // namespace tovera
