#pragma once

#include <QObject>

class QApplication;

namespace tovera {

// How every modal dialog of the app stands over its window: it fits inside
// the window, 24 from each edge, centred on it, and a scrim dims the window
// (or the dialog it opened from) while it shows.
class DialogHost : public QObject {
    Q_OBJECT
public:
    static constexpr int margin = 24;

    // Hosts the dialogs of `application` from now on; once is enough.
    static void install(QApplication& application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace tovera
