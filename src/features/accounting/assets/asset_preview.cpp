/*
 * Turns the bodies of a form being typed into preview requests, one for each pause. want remembers
 * the body's text and starts the wait anew; when the timer fires, send asks and keeps the answer
 * or failure only if that text is still the last one wanted. The remembered text thus both stops
 * repeated requests and drops late answers.
 */
#include "features/accounting/assets/asset_preview.h"

#include <QPointer>

#include "platform/scheduler.h"
#include "protocol/core/wire_json.h"

namespace tovera::assets {
namespace {

Scheduler*& chosenScheduler() {
    static Scheduler* chosen = nullptr;
    return chosen;
}

}  // namespace

Scheduler& previewScheduler() {
    static QtScheduler timers;
    Scheduler* chosen = chosenScheduler();
    return chosen ? *chosen : timers;
}

void usePreviewScheduler(Scheduler* scheduler) { chosenScheduler() = scheduler; }

AssetPreviewAsker::AssetPreviewAsker(Ask ask, Scheduler& scheduler, QObject* parent)
    : QObject(parent), ask_(std::move(ask)), scheduler_(scheduler) {}

AssetPreviewAsker::~AssetPreviewAsker() = default;

void AssetPreviewAsker::want(const std::optional<Json>& body) {
    if (!body) {
        // Listeners hear of the clearing only if there was something to clear, so repeated calls
        // without a body stay silent.
        const bool held = timer_ || lastAsked_ || preview_ || failure_;
        timer_.reset();
        lastAsked_.reset();
        answeredFor_.reset();
        preview_.reset();
        failure_.reset();
        if (held) emit changed();
        return;
    }
    std::string text = WireJson::javascript(*body);
    if (text == lastAsked_) return;
    lastAsked_ = text;
    const QPointer<AssetPreviewAsker> self(this);
    timer_ = scheduler_.once(kPause, [self, text, sent = *body] {
        if (!self) return;
        self->timer_.reset();
        static_cast<void>(self->send(text, sent));
    });
    emit changed();
}

QCoro::Task<void> AssetPreviewAsker::send(std::string text, Json body) {
    const QPointer<AssetPreviewAsker> self(this);
    working_ = true;
    emit changed();
    try {
        QCoro::Task<AssetPreview> asking = ask_(std::move(body));
        AssetPreview answer = co_await std::move(asking);
        // The asker may have been destroyed during the wait, so no member may be touched before
        // this check.
        if (!self) co_return;
        if (lastAsked_ == text) {
            preview_ = std::move(answer);
            answeredFor_ = text;
            failure_.reset();
            ++answers_;
        }
    } catch (const AccountingFailure& failure) {
        if (!self) co_return;
        if (lastAsked_ == text) {
            preview_.reset();
            answeredFor_.reset();
            failure_ = failure;
            ++answers_;
        }
    }
    working_ = false;
    emit changed();
}

}  // namespace tovera::assets
