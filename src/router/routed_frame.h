#pragma once

#include <QWidget>

namespace tovera {

// A frame the router puts pages into. The router keeps it while routes of its
// kind follow one another and hands it each new section and page; the frame
// owns the page and deletes the one it replaces.
class RoutedFrame : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void present(const QString& section, QWidget* page) = 0;
};

// The frame of the pages that have no workspace frame: the page alone.
class PlainFrame : public RoutedFrame {
    Q_OBJECT
public:
    explicit PlainFrame(QWidget* parent = nullptr);

    void present(const QString& section, QWidget* page) override;

private:
    QWidget* page_ = nullptr;
};

}  // namespace tovera
