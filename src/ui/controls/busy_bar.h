#pragma once

#include <QWidget>

namespace tovera {

// Shows its child; while busy, an indeterminate progress line 2 px high lies
// across the child's top edge.
class BusyBar : public QWidget {
    Q_OBJECT
public:
    explicit BusyBar(QWidget* child, bool busy = false, QWidget* parent = nullptr);

    void setBusy(bool busy);
    // The key of the progress line.
    void setBarKey(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* bar_;
};

}  // namespace tovera
