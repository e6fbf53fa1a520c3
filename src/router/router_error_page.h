#pragma once

#include <QWidget>

#include <functional>

namespace tovera {

class TextView;
class TvButton;

// What a location that matches no route shows: the location and a button
// ("router-error-home") that leads back to the workspace chooser.
class RouterErrorPage : public QWidget {
    Q_OBJECT
public:
    RouterErrorPage(const QString& location, std::function<void()> home, QWidget* parent = nullptr);

private:
    void retranslate();

    QString location_;
    TextView* title_;
    TextView* detail_;
    TvButton* home_;
};

}  // namespace tovera
