#pragma once

#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "frames/main_section.h"
#include "frames/shell_frame.h"

namespace tovera {

class AppPreferences;
class MainFrameSource;
class NearExpiryWatch;

// The frame of the Main workspace: the thirteen sections in the sidebar
// shell, the Main's status as chips in the top bar and as lines under the
// sidebar. Before sign-in it shows the page alone. Only "Sync and recovery"
// opens while no runtime runs, and nothing while the controller is busy.
// It follows the runtime's near-expiry watch: a badge on "Expiry write-offs"
// and a chip leading there count the lots not shown yet.
class MainFrame : public ShellFrame {
    Q_OBJECT
public:
    MainFrame(MainFrameSource& source, AppPreferences& preferences, std::function<void(const QString&)> navigate,
              QWidget* parent = nullptr);

    // `section` is a MainSection member's name.
    void present(const QString& section, QWidget* page) override;

    MainSection section() const noexcept { return section_; }

private:
    bool framed() const override;
    ShellState shellState() const override;
    // Follows the current watch and asks it to refresh, which it does at most every 300 s,
    // and at once when the Main took in a checkpoint or the server's changes since the last ask.
    void followNearExpiry();
    int nearExpiryCount() const;

    MainFrameSource& source_;
    MainSection section_ = MainSection::sync;
    QPointer<NearExpiryWatch> watched_;
    QMetaObject::Connection watching_;
    // The checkpoint and applied revision the watched lots were last asked for.
    std::optional<std::pair<std::string, std::string>> watchedData_;
};

}  // namespace tovera
