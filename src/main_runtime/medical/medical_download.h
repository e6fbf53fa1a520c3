#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/medical/medical_knowledge.h"

namespace tovera {

class Clock;
class MainStorage;

// What one refresh did; `failure` stopped it before any part.
struct MedicalRefreshResult {
    std::exception_ptr failure;
    std::vector<std::string> applied;
    std::vector<std::string> unchanged;
    std::vector<std::pair<std::string, std::exception_ptr>> failed;

    // Whether a retry after two minutes is worth it: a failure other than a
    // refused login, or a part that got no answer or a server error.
    bool needsRetry() const;
};

// The cloud service's medical snapshot, for the Main's login.
struct MedicalSource {
    // None when the service offers no snapshot.
    std::function<QCoro::Task<std::optional<MedicalManifest>>()> manifest;
    // The part at the version, asked with the held version when there is one.
    std::function<QCoro::Task<MedicalPartReply>(std::string part, std::string version, std::optional<std::string> held)>
        part;
};

// Keeps the Main's copy of the medical knowledge in step with the service:
// each changed part is staged in short turns of the writer queue and made live
// in one; a part that fails keeps the Main's copy.
class MedicalDownload final : public QObject {
    Q_OBJECT

public:
    MedicalDownload(MainStorage& storage, MedicalSource source, const Clock& clock, QObject* parent = nullptr);
    ~MedicalDownload() override;

    // Joins the running refresh, or starts one; the empty result once closed.
    QCoro::Task<MedicalRefreshResult> refresh();
    // After the running refresh, if any, a refresh of its own.
    QCoro::Task<MedicalRefreshResult> refreshAfterCurrent();
    // Refreshes no more: a running one stops before its next part.
    void close();
    // Waits for the running refresh, if any, however it ends.
    QCoro::Task<void> settle();
    bool due() const;

signals:
    // A refresh made at least one part live.
    void changed();

private:
    struct State;
    static QCoro::Task<MedicalRefreshResult> runOnce(std::shared_ptr<State> state, QPointer<MedicalDownload> self);

    std::shared_ptr<State> state_;
};

}  // namespace tovera
