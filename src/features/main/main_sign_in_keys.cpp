/*
 * Names the secure-storage entries of a Main sign-in per server origin, and carries entries kept
 * under the plain names over to the scoped ones. forOrigin() and unscoped() build the two sets of
 * names that moveUnscopedMainSignIn() copies between. MainSignInReady::moving() starts that copy
 * at once and shares its outcome through a QPromise, so many wait() calls can follow one move and
 * see the same success or failure.
 */
#include "features/main/main_sign_in_keys.h"

#include <QPromise>
#include <QUrl>

#include <QCoro/QCoroFuture>

#include <memory>
#include <optional>
#include <utility>

#include "platform/secure_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/sha256.h"

namespace tovera {
namespace {

constexpr std::string_view kAcquisitionKey = "tovera.main.acquisition.v1";
constexpr std::string_view kSessionKey = "tovera.main.session.v2";
constexpr std::string_view kPharmacyTimeKey = "tovera.main.pharmacy-time.v1";

// The "origin" text of an unscoped session record, when it is one that parses.
std::optional<std::string> sessionOrigin(const std::string& sessionText) {
    try {
        const Json session = parseJsonText(sessionText);
        if (!session.is_object()) return std::nullopt;
        const std::string* origin = textMember(session, "origin");
        if (origin == nullptr || !QUrl(QString::fromStdString(*origin), QUrl::StrictMode).isValid()) {
            return std::nullopt;
        }
        // Returned exactly as recorded, with no normalising, because forOrigin() hashes the text
        // as it stands.
        return *origin;
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

QCoro::Task<void> settle(QCoro::Task<void> move, std::shared_ptr<QPromise<void>> promise) {
    try {
        co_await std::move(move);
    } catch (...) {
        promise->setException(std::current_exception());
    }
    // Reached on success and after setException() alike; without it the coroutines waiting on the
    // future would stay suspended.
    promise->finish();
}

}  // namespace

MainSignInKeys MainSignInKeys::forOrigin(std::string_view originText) {
    const std::string scope = "." + sha256Hex(originText);
    return {std::string(kAcquisitionKey) + scope, std::string(kSessionKey) + scope, std::string(kPharmacyTimeKey) + scope};
}

MainSignInKeys MainSignInKeys::unscoped() {
    return {std::string(kAcquisitionKey), std::string(kSessionKey), std::string(kPharmacyTimeKey)};
}

QCoro::Task<void> moveUnscopedMainSignIn(SecureStore* store, std::string originText) {
    const MainSignInKeys unscoped = MainSignInKeys::unscoped();
    // Acquisition and session are the two records that move; an unscoped pharmacy time stays where
    // it is.
    const std::optional<std::string> acquisition = co_await store->read(unscoped.acquisition);
    const std::optional<std::string> session = co_await store->read(unscoped.session);
    if (!acquisition && !session) co_return;
    const std::optional<std::string> recorded = session ? sessionOrigin(*session) : std::nullopt;
    const MainSignInKeys scoped = MainSignInKeys::forOrigin(recorded.value_or(originText));
    if (co_await store->read(scoped.acquisition)) co_return;
    if (co_await store->read(scoped.session)) co_return;
    // Written before anything is deleted, so a failure part-way loses nothing.
    if (acquisition) co_await store->write(scoped.acquisition, *acquisition);
    if (session) co_await store->write(scoped.session, *session);
    co_await store->remove(unscoped.session);
    co_await store->remove(unscoped.acquisition);
}

MainSignInReady::MainSignInReady() : move_(QtFuture::makeReadyFuture()) {}

MainSignInReady MainSignInReady::moving(SecureStore* store, std::string originText) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    MainSignInReady ready(promise->future());
    // The returned task is dropped. A QCoro task runs on without its handle, and the coroutine's
    // own copy of the shared pointer keeps the promise alive until it finishes.
    settle(moveUnscopedMainSignIn(store, std::move(originText)), promise);
    return ready;
}

QCoro::Task<void> MainSignInReady::wait() const {
    // The copy lives in the coroutine's frame, so a suspended wait does not depend on this object
    // still existing.
    QFuture<void> move = move_;
    co_await move;
}

}  // namespace tovera
