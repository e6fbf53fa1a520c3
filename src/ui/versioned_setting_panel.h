#pragma once

#include <QPointer>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "ui/versioned_setting_state.h"

namespace tovera {

// The state of a panel that edits one row-versioned cloud setting: read it
// when first shown, save it, and after a 409 (someone changed it first) show
// the newer setting at once so that the user decides again on fresh data.
// Failures never escape: they become the error text under the control. Once
// the panel is gone nothing of it is touched; a running action runs to its end.
template <typename Setting>
class VersionedSettingPanel : public VersionedSettingState {
public:
    using Action = std::function<QCoro::Task<Setting>()>;

    static inline const Words kFailedText = {"The setting could not be read or saved.", "تعذر قراءة الإعداد أو حفظه."};
    static inline const Words kChangedFirstText = {
        "Someone changed it first. Here is the newer setting; choose again.",
        "غيّره شخص آخر أولًا. هذا هو الإعداد الأحدث؛ اختر مجددًا."};

    explicit VersionedSettingPanel(Action readSetting, Words failedText = kFailedText,
                                   Words changedFirstText = kChangedFirstText, QObject* parent = nullptr)
        : VersionedSettingState(parent),
          readSetting_(std::move(readSetting)),
          failedText_(std::move(failedText)),
          changedFirstText_(std::move(changedFirstText)) {}

    // The last setting read or saved; none until the first read succeeds.
    const std::optional<Setting>& setting() const noexcept { return setting_; }

    // The first read, started without waiting, when the panel is first shown.
    void start() { runSetting(readSetting_); }

    // Runs a read or a save with the busy state and the failure handling.
    QCoro::Task<void> runSetting(Action action) {
        const QPointer<VersionedSettingState> shown(this);
        const Action reread = readSetting_;
        startBusy();
        std::exception_ptr failure;
        std::optional<int> problemStatus;
        try {
            Setting setting = co_await action();
            if (shown) setting_ = std::move(setting);
        } catch (const ProblemFailure& problem) {
            failure = std::current_exception();
            problemStatus = problem.problem().status();
        } catch (...) {
            failure = std::current_exception();
        }
        if (problemStatus) {
            const bool changedFirst = *problemStatus == 409;
            if (shown) setError(changedFirst ? changedFirstText_ : failedText_);
            if (changedFirst) co_await showNewer(reread, shown);
        } else if (failure) {
            logFailure(kLogChannel, failure);
            if (shown) setError(failedText_);
        }
        if (shown) endBusy();
    }

    // Runs a save and marks it saved when it ended without failure.
    QCoro::Task<void> saveSetting(Action action) {
        const QPointer<VersionedSettingState> shown(this);
        clearSaved();
        co_await runSetting(std::move(action));
        if (shown && !error()) markSaved();
    }

private:
    static constexpr std::string_view kLogChannel = "versioned_setting";

    // After a 409: the newer setting, or the old one kept when it cannot be read.
    QCoro::Task<void> showNewer(Action reread, QPointer<VersionedSettingState> shown) {
        try {
            Setting newer = co_await reread();
            if (shown) setting_ = std::move(newer);
        } catch (...) {
            logFailure(kLogChannel, std::current_exception());
        }
    }

    Action readSetting_;
    Words failedText_;
    Words changedFirstText_;
    std::optional<Setting> setting_;
};

}  // namespace tovera
