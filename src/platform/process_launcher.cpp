#include "platform/process_launcher.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSysInfo>

#include "protocol/core/failures.h"

namespace tovera {
namespace {

class SystemProcessLauncher final : public ProcessLauncher {
public:
    void startDetached(const QString& program, const QStringList& arguments) override {
#ifdef _WIN32
        if (!QProcess::startDetached(program, arguments)) throw StateError("The program could not be started");
#else
        Q_UNUSED(program);
        Q_UNUSED(arguments);
        throw UnsupportedError("Starting programs is not available on " + QSysInfo::kernelType().toStdString());
#endif
    }

    void quitApp(int exitCode) override { QCoreApplication::exit(exitCode); }
};

}  // namespace

std::unique_ptr<ProcessLauncher> systemProcessLauncher() { return std::make_unique<SystemProcessLauncher>(); }

}  // namespace tovera
