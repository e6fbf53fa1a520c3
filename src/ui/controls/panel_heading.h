#pragma once

#include <QWidget>

class QHBoxLayout;

namespace tovera {

class TextView;

// A panel's title with an optional subtitle under it and an optional element
// at its end.
class PanelHeading : public QWidget {
    Q_OBJECT
public:
    explicit PanelHeading(const QString& title, const QString& subtitle = {}, QWidget* trailing = nullptr,
                          QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // An empty subtitle shows no second line.
    void setSubtitle(const QString& subtitle);
    // Takes ownership; the previous element is deleted.
    void setTrailing(QWidget* trailing);


private:
    QHBoxLayout* layout_;
    TextView* title_;
    TextView* subtitle_;
    QWidget* trailing_ = nullptr;
};

}  // namespace tovera
