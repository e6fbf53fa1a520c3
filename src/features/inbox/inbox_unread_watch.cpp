/*
 * Keeps the unread count for the badge in one watch per auth controller, held as its child.
 * refresh() decides whether a read is due, read() asks the server, and setCount() signals real
 * changes. Calls made during a read wait on its shared future instead of sending a second request.
 */
#include "features/inbox/inbox_unread_watch.h"

#include <QPointer>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <algorithm>

#include "platform/clock.h"
#include "protocol/core/failure_log.h"

namespace tovera {

InboxUnreadWatch::InboxUnreadWatch(HumanAuthController& controller, const Clock& clock)
    : QObject(&controller), controller_(controller), clock_(clock) {
    setObjectName(QStringLiteral("inbox-unread-watch"));
}

// Later calls get the watch already there, so the first call's clock stays in use.
InboxUnreadWatch& InboxUnreadWatch::of(HumanAuthController& controller, const Clock& clock) {
    if (auto* watch = controller.findChild<InboxUnreadWatch*>(QString(), Qt::FindDirectChildrenOnly)) return *watch;
    return *new InboxUnreadWatch(controller, clock);
}

void InboxUnreadWatch::setCount(int count) {
    if (count == count_) return;
    count_ = count;
    emit changed();
}

QCoro::Task<void> InboxUnreadWatch::refresh(bool force) {
    const HumanAuthController::Login login = controller_.response();
    if (!login || controller_.client() == nullptr || !controller_.opens("inbox")) {
        setCount(0);
        co_return;
    }
    if (reading_) {
        QFuture<void> shared = *reading_;
        co_await shared;
        co_return;
    }
    // A failed read sets readAt_ as well, so unless forced or under a new login the next try waits
    // for kEvery.
    const bool due = force || login != readFor_ || !readAt_ || clock_.now() - *readAt_ >= kEvery;
    if (!due) co_return;
    QCoro::Task<void> running = read(login);
    co_await std::move(running);
}

QCoro::Task<void> InboxUnreadWatch::read(HumanAuthController::Login login) {
    QPromise<void> done;
    done.start();
    reading_ = done.future();
    // The watch may be destroyed with its parent during the request, so after the co_await no
    // member is touched before self is checked.
    QPointer<InboxUnreadWatch> self(this);
    std::optional<int> unread;
    try {
        QCoro::Task<std::vector<HumanNotification>> asking = controller_.client()->notificationInbox(*login, 200, true);
        const std::vector<HumanNotification> inbox = co_await std::move(asking);
        unread = static_cast<int>(std::count_if(inbox.begin(), inbox.end(), [](const HumanNotification& notification) {
            return notification.readState() != "READ";
        }));
    } catch (...) {
        logFailure("inbox_unread_watch", std::current_exception());
    }
    // Finished before the self check, so waiting callers go on even when the watch is gone.
    done.finish();
    if (!self) co_return;
    reading_.reset();
    readFor_ = login;
    readAt_ = clock_.now();
    // An answer for a session that has ended since counts nothing.
    if (unread && login == controller_.response()) setCount(*unread);
}

}  // namespace tovera
