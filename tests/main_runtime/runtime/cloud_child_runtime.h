/*
 * Gives a child process a working Main runtime built straight from its command line. The sign-in
 * answer supplies the login and, through its terminal, the store scope under which the database is
 * opened; storage, login and cloud client then go into one attach, which the constructor runs to
 * its end. Clock and scheduler are manual, so nothing in here moves time forward. An unreadable
 * sign-in file throws out of the constructor.
 */
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage_child.h"
#include "main_runtime/sync/full_sync_requests.h"
#include "protocol/core/decode.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/manual_transport_clock.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {

// A runtime attached to a crash-test child's database file that reaches the
// test's fake cloud. The child's first four arguments are
//   <file> <cloud origin> <cloud authority PEM> <sign-in answer JSON file>
// and its database key arrives in TOVERA_TEST_DATABASE_KEY.
class CloudChildRuntime {
public:
    // `prepare` sees the opened database before the runtime attaches to it.
    CloudChildRuntime(char** argv, const std::string& now, const std::function<void(MainStorage&)>& prepare = {},
                      const CheckpointSchemas& schemas = mainCheckpointSchemas())
        : login_(MainLoginResponse::fromJson(parseJsonText(fileText(QString::fromLocal8Bit(argv[4]))))),
          client_(argv[2], {std::make_shared<ManualTransportClock>(), tlsTrusting(QString::fromLocal8Bit(argv[3]))}) {
        const MainTerminal& terminal = login_.terminal();
        storage_ = openChildStorage(QString::fromLocal8Bit(argv[1]),
                                    MainStoreScope(terminal.pharmacyId(), terminal.branchId(), terminal.id()), store_);
        if (prepare) prepare(*storage_);
        // Clock and scheduler pointers are built with an empty owner: they point at members of
        // this object and never delete them, so the runtime must not outlive it.
        const MainRuntimeEnvironment environment{
            .clock = std::make_shared<SetMainClock>(now),
            .utcClock = std::shared_ptr<const Clock>(std::shared_ptr<const Clock>{}, &utc_),
            .scheduler = std::shared_ptr<Scheduler>(std::shared_ptr<Scheduler>{}, &scheduler_),
            .newId = newId};
        runtime_ = runTask(MainRuntime::attach(storage_, login_, client_, schemas, environment));
    }

    MainRuntime& runtime() { return *runtime_; }

private:
    static std::string fileText(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
        return file.readAll().toStdString();
    }
    static QSslConfiguration tlsTrusting(const QString& authorityPem) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the default authorities instead of adding to them, so only certificates that
        // chain to this PEM are accepted.
        tls.setCaCertificates(QSslCertificate::fromPath(authorityPem));
        return tls;
    }

    MainLoginResponse login_;
    MainCloudClient client_;
    MemorySecureStore store_;
    std::shared_ptr<MainStorage> storage_;
    ManualClock utc_;
    ManualScheduler scheduler_{utc_};
    // Declared last and so destroyed first, while the storage, client, clock and scheduler it was
    // attached with still exist.
    std::unique_ptr<MainRuntime> runtime_;
};

}  // namespace tovera::test
