#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/accounting/common/accounting_failure.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/core/json.h"

namespace tovera {
class ScheduledTimer;
class Scheduler;
}  // namespace tovera

namespace tovera::assets {

// The service's preview of the asset being typed: asked 400 ms after the body
// last changed, never twice for the same body, and kept only for the body
// last asked; an answer for an older body is dropped.
class AssetPreviewAsker : public QObject {
    Q_OBJECT
public:
    using Ask = std::function<QCoro::Task<AssetPreview>(Json body)>;
    static constexpr std::chrono::milliseconds kPause{400};

    AssetPreviewAsker(Ask ask, Scheduler& scheduler, QObject* parent = nullptr);
    ~AssetPreviewAsker() override;

    // The body the form would save, or none while it is not ready.
    void want(const std::optional<Json>& body);

    const std::optional<AssetPreview>& preview() const noexcept { return preview_; }
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }
    bool working() const noexcept { return working_; }
    // How many answers were kept; a new one means the preview or failure changed.
    int answers() const noexcept { return answers_; }
    // A preview is held for a body older than the one last asked.
    bool stale() const { return preview_ && answeredFor_ != lastAsked_; }

signals:
    void changed();

private:
    QCoro::Task<void> send(std::string text, Json body);

    Ask ask_;
    Scheduler& scheduler_;
    std::unique_ptr<ScheduledTimer> timer_;
    std::optional<std::string> lastAsked_;
    std::optional<std::string> answeredFor_;
    std::optional<AssetPreview> preview_;
    std::optional<AccountingFailure> failure_;
    bool working_ = false;
    int answers_ = 0;
};

// Where asset forms time their previews: the event loop's timers, unless a
// test hands its own (none: back to the event loop's).
Scheduler& previewScheduler();
void usePreviewScheduler(Scheduler* scheduler);

}  // namespace tovera::assets
