#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tovera {

// Starts other programs and ends this one: what an update needs to hand over
// to its installer or to a fresh start of the app.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Starts `program` with exactly these arguments as a process of its own,
    // which outlives this one. Throws when it could not be started.
    virtual void startDetached(const QString& program, const QStringList& arguments) = 0;
    // Ends this app's event loop with the exit code.
    virtual void quitApp(int exitCode) = 0;
};

// This computer's launcher. The installers it is asked to start are Windows
// programs, so only on Windows does it start anything; elsewhere
// startDetached refuses with UnsupportedError.
std::unique_ptr<ProcessLauncher> systemProcessLauncher();

}  // namespace tovera
