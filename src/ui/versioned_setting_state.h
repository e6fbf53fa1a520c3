#pragma once

#include <QObject>

#include <optional>

#include "ui/tovera_language.h"

class QWidget;

namespace tovera {

// What a panel that edits one row-versioned cloud setting shows besides the
// setting: whether a read or save runs, whether the last save ended well, and
// the failure text. VersionedSettingPanel drives it.
class VersionedSettingState : public QObject {
    Q_OBJECT
public:
    bool busy() const noexcept { return busy_; }
    bool saved() const noexcept { return saved_; }
    const std::optional<Words>& error() const noexcept { return error_; }

    // The notice to place under the panel's control, 12 px below it: the
    // error, else `savedText` after a save, else none (nullptr).
    QWidget* settingNotices(const Words& savedText) const;

signals:
    void changed();

protected:
    using QObject::QObject;

    void startBusy();
    void setError(Words error) { error_ = std::move(error); }
    void clearSaved() { saved_ = false; }
    void endBusy();
    void markSaved();

private:
    bool busy_ = false;
    bool saved_ = false;
    std::optional<Words> error_;
};

}  // namespace tovera
