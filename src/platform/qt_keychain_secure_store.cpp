#include "platform/qt_keychain_secure_store.h"

#include <QMetaObject>
#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#endif

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace tovera {

namespace {

// Starts the job from the event loop, so that a backend which finishes inside
// start() cannot emit before the wait below has begun.
// The caller owns the job and keeps it until this has finished.
QCoro::Task<void> runJob(QKeychain::Job* job) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QMetaObject::invokeMethod(job, [job] { job->start(); }, Qt::QueuedConnection);
    co_await qCoro(job, &QKeychain::Job::finished);
}

// Whether anything can answer for the Secret Service on the session bus. The
// keychain reports a bus that leads nowhere as an unnamed error.
bool secretServiceReachable() {
#if defined(Q_OS_LINUX)
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    return bus.interface()->isServiceRegistered(name).value() ||
           bus.interface()->activatableServiceNames().value().contains(name);
#else
    return true;
#endif
}

// The failure of a job that did not succeed, of the kind its error names.
[[noreturn]] void fail(QKeychain::Error error, const char* message) {
    switch (error) {
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            throw SecureStoreUnavailable(message);
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            throw SecureStoreRefused(message);
        default:
            if (!secretServiceReachable()) throw SecureStoreUnavailable(message);
            throw SecureStoreFailure(message);
    }
}

}  // namespace

QtKeychainSecureStore::QtKeychainSecureStore(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<std::string>> QtKeychainSecureStore::read(std::string name) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service_);
    job->setKey(QString::fromStdString(name));
    co_await runJob(job.get());
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) fail(job->error(), "Secure storage read failed");
    co_return job->textData().toStdString();
}

QCoro::Task<void> QtKeychainSecureStore::write(std::string name, std::string value) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(service_);
    job->setKey(QString::fromStdString(name));
    job->setTextData(QString::fromStdString(value));
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError) fail(job->error(), "Secure storage write failed");
}

QCoro::Task<void> QtKeychainSecureStore::remove(std::string name) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(service_);
    job->setKey(QString::fromStdString(name));
    co_await runJob(job.get());
    const auto error = job->error();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
        fail(error, "Secure storage delete failed");
    }
}

}  // namespace tovera
