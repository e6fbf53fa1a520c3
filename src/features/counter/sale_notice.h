#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "platform/scheduler.h"
#include "ui/design/tv_tone.h"

namespace tovera {

// The place of a window's transient notices, with the scheduler that ends them.
// A screen that shows sale notices puts one on its window.
class SaleNotices : public QObject {
    Q_OBJECT
public:
    SaleNotices(QWidget* window, Scheduler& scheduler);
    ~SaleNotices() override;

    // Hides the notice shown now, if any, and shows this one for 5 seconds,
    // with the action after its text when one is given (the notice owns it).
    void show(const QString& text, const std::optional<QString>& key, TvTone tone, QWidget* action = nullptr);
    QWidget* shown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* window_;
    Scheduler& scheduler_;
    QPointer<QWidget> shown_;
    std::unique_ptr<ScheduledTimer> ending_;
};

// Why a scan or a change did not go through, at the bottom of the window of
// `context`, with an optional action it takes; nothing when that window has no
// place for transient notices.
void showSaleNotice(QWidget* context, const QString& text, const std::optional<QString>& key = std::nullopt,
                    TvTone tone = TvTone::warn, QWidget* action = nullptr);

}  // namespace tovera
