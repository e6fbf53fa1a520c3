// tovera_local_cloud: the program against a fake cloud on this computer, with a seeded pharmacy.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <openssl/crypto.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

#include "local_cloud/local_cloud.h"
#include "local_cloud/local_cloud_check.h"
#include "ui/design/embedded_fonts.h"

namespace {

// What the command line asks for. Port 0 means that no port was given, as readArguments refuses an
// explicit 0; main passes the value on to LocalCloud::start either way.
struct Arguments {
    quint16 port = 0;
    bool check = false;
};

// Returns nullopt for anything it doesn't know, which main turns into the usage line and exit code
// 2. Options may come in any order and a repeated --port keeps the last value: "--port 8080
// --check" gives port 8080 with check set. A "--port" at the very end has no value to take, so it
// falls through to the refusal as well.
std::optional<Arguments> readArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QStringLiteral("--check")) {
            arguments.check = true;
        } else if (argument == QStringLiteral("--port") && i + 1 < argc) {
            bool number = false;
            const uint port = QString::fromLocal8Bit(argv[++i]).toUInt(&number);
            // The range is checked before the cast, as quint16 would silently wrap: 70000 would
            // become 4464. Text that is no unsigned number, such as "-1" or "80a", leaves `number`
            // false.
            if (!number || port == 0 || port > 65535) return std::nullopt;
            arguments.port = static_cast<quint16>(port);
        } else {
            return std::nullopt;
        }
    }
    return arguments;
}

// Ctrl+C and the other ending signals end the event loop, so the app shuts down as on a closed window.
int signalPipe[2];

// A signal handler may call only async-signal-safe functions, which QCoreApplication::quit is not.
// The handler therefore only writes a byte to one end of a socket pair, and the notifier on the
// other end reads it in the event loop and quits from there. When no socket pair can be made, the
// signals keep their default action and end the process at once.
void quitOnSignals(QObject* owner) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char signal = 0;
        if (::read(signalPipe[1], &signal, 1) == 1) QCoreApplication::quit();
    });
    struct sigaction action {};
    // A handler is a plain function pointer, so this lambda can capture nothing and reaches the
    // socket through the global signalPipe. Both sockets must exist before sigaction installs it
    // below.
    action.sa_handler = [](int) {
        const char signal = 1;
        [[maybe_unused]] const auto written = ::write(signalPipe[0], &signal, 1);
    };
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where the system allows it, instead of
    // failing with EINTR in code that doesn't expect it.
    action.sa_flags = SA_RESTART;
    for (int each : {SIGINT, SIGTERM, SIGHUP}) sigaction(each, &action, nullptr);
}

// Flushes after each line, because stdout is fully buffered when it goes to a file or pipe and
// progress would otherwise show up late.
void say(const QString& line, FILE* stream = stdout) {
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stream);
}

}  // namespace

// Everything up to the QApplication has to come first, as Qt reads the platform and folder
// variables from the environment when it starts or later. Exit code 2 stands for wrong arguments,
// 1 for no display, a failed start or a failed check; otherwise the event loop's own code is
// returned.
int main(int argc, char** argv) {
    QElapsedTimer started;
    started.start();
    // OpenSSL state of Qt's TLS threads is freed by those threads, not at exit.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    const std::optional<Arguments> arguments = readArguments(argc, argv);
    if (!arguments) {
        say(QStringLiteral("usage: tovera_local_cloud [--port N] [--check]"), stderr);
        return 2;
    }
    if (arguments->check) {
        // The offscreen platform draws without a display, so a check also runs where neither
        // DISPLAY nor WAYLAND_DISPLAY is set.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Stops here with a readable message, since QApplication aborts the process when it can't
        // connect to a display.
        say(QStringLiteral("tovera_local_cloud: no display to open the window on (set DISPLAY or WAYLAND_DISPLAY)"), stderr);
        return 1;
    }
    // Whatever Qt or a library keeps for the user stays beside the program, never in the home or
    // temporary folder; the folder is known before Qt starts, which already makes its runtime folder.
    const QDir folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().isEmpty()
                            ? QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteDir()
                            : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absoluteDir();
    const QString state = folder.filePath(QStringLiteral("state"));
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        // Values the user has set for these are replaced too. With the program in /opt/t,
        // XDG_CACHE_HOME becomes /opt/t/state/home/XDG_CACHE_HOME.
        qputenv(variable, QDir(state).filePath(QStringLiteral("home/") + QString::fromLatin1(variable)).toLocal8Bit());
    }
    // A session's own runtime folder holds its display and bus sockets and stays; without one Qt would make one in
    // the temporary folder. It lies outside the state folder, which every start replaces.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = folder.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        // Only the owner may enter the folder, which is what Qt expects of a runtime folder; it
        // warns about other permissions.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    QApplication application(argc, argv);
    tovera::registerEmbeddedFonts();

    std::unique_ptr<tovera::local::LocalCloud> cloud;
    try {
        cloud = tovera::local::LocalCloud::start({.stateFolder = state, .port = arguments->port});
    } catch (const std::exception& failure) {
        say(QString::fromLocal8Bit(failure.what()), stderr);
        return 1;
    }
    // The Main database is released while the event loop still runs.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &application, [&cloud] {
        // The slot for aboutToQuit must not return before the asynchronous shutDown has finished,
        // so a nested loop keeps events running until then.
        QEventLoop loop;
        bool done = false;
        // The pointers are passed as parameters, not captured: parameters are copied into the
        // coroutine's frame, while the lambda object itself is gone once this statement ends,
        // before a suspended coroutine resumes.
        auto waiting = [](tovera::local::LocalCloud* local, bool* finished, QEventLoop* ending) -> QCoro::Task<void> {
            co_await local->shutDown();
            *finished = true;
            ending->quit();
        }(cloud.get(), &done, &loop);
        // When shutDown finishes without suspending, quit was already called on a loop that wasn't
        // running and had no effect; entering the loop then would wait forever.
        if (!done) loop.exec();
    });
    quitOnSignals(&application);
    for (const QString& line : cloud->consoleLines()) say(line);

    int exitCode = 0;
    if (arguments->check) {
        // Runs as soon as exec starts the event loop, because a quit called before exec would be
        // lost. Capturing main's locals by reference holds, as main stays inside exec meanwhile.
        QTimer::singleShot(0, &application, [&] {
            const auto seconds = [&started] { return QString::number(double(started.elapsed()) / 1000.0, 'f', 1); };
            // Each check returns the failure text, or nothing when it passed. The first failure
            // skips all later checks, which build on the day the earlier ones left behind, so
            // their order matters.
            std::optional<QString> failure = tovera::local::checkWorkspaces(*cloud, [&](const QString& step) {
                if (step == QStringLiteral("accounting-home")) {
                    say(QStringLiteral("Signed in as the owner on the accounting home after %1 s").arg(seconds()));
                }
            });
            if (!failure) {
                failure = tovera::local::checkFirstSale(*cloud, [&](const QString& step) {
                    if (step == QStringLiteral("main")) say(QStringLiteral("Signed in with the pharmacy installed after %1 s").arg(seconds()));
                });
            }
            if (!failure) {
                failure = tovera::local::checkSuppliersLotThroughCount(*cloud, [&](const QString& step) {
                    say(QStringLiteral("Main's Full Count with a supplier's new batch: %1 followed after %2 s").arg(step, seconds()));
                });
            }
            if (!failure) {
                failure = tovera::local::checkMainDay(*cloud, [&](const QString& step) {
                    say(QStringLiteral("Main's day: %1 followed after %2 s").arg(step, seconds()));
                });
            }
            if (!failure) {
                failure = tovera::local::checkUserAccountReachesMain(*cloud, [&](const QString& step) {
                    say(QStringLiteral("User account to the Main: %1 followed after %2 s").arg(step, seconds()));
                });
            }
            if (!failure) {
                failure = tovera::local::checkBooks(*cloud, [&](const QString& step) {
                    say(QStringLiteral("Owner's books: %1 followed after %2 s").arg(step, seconds()));
                });
            }
            // Last, as the pharmacist ends the shift: the new session finds the whole day the steps before it made.
            if (!failure) {
                failure = tovera::local::checkNewSession(*cloud);
                if (!failure) say(QStringLiteral("New Main session: the day followed after %1 s").arg(seconds()));
            }
            if (failure) {
                say(QStringLiteral("tovera_local_cloud --check: ") + *failure, stderr);
                exitCode = 1;
            } else {
                // Reached only when no check failed. The line ends with the first entry of
                // receipts(), so the checks must have left at least one.
                say(QStringLiteral("Check passed: the owner read the accounting home and the income statement with the same "
                                   "sales, approved the waiting expense and found the net profit and the bank down by its "
                                   "amount, found a customer put on account in Credit and insurance and the reconciled "
                                   "statement on Banks and cash, accounting stayed closed to the staff member and leaving it "
                                   "signed her out, the counter warned of two medicines that interact and the order sold "
                                   "for cash, a supplier's new batch was received and partly sent back, a Full Count with a "
                                   "unit short was approved on the user account's count review and applied as the Main "
                                   "opened the day again, which still held the rest of the batch on the counter and on "
                                   "Supplier returns, a box of the sale came back on a "
                                   "return the owner approved and synced, a Waste from the user account was applied on the "
                                   "Main, a transfer from the warehouse of the batch the Main sold was received at Receive "
                                   "transfer and its echo taken in at the next sync, the shift's cash "
                                   "was counted as expected, the Main accepted a call-centre order the owner sent and its "
                                   "counter offered a lot at the discount the owner set, the dismissed attention item let the "
                                   "month be locked, a manual cash entry in Custom mode reached the drawer's ledger and the "
                                   "cash flow, Periods offered to close last year and until then the trial balance of the "
                                   "year to date opened with last year's sales and nothing on retained earnings until December "
                                   "was locked and the year closed there, which moved its result to retained earnings, and after "
                                   "a logout a new Main "
                                   "session found the day's sales report reading as before, the stock as it was left and the next "
                                   "order numbered after the day's last; receipt saved as ") +
                    cloud->receipts().front());
            }
            // Quits after success and failure alike; exec then returns 0, which is why a failure
            // travels in exitCode.
            QCoreApplication::quit();
        });
    } else {
        cloud->window().setQuitWhenClosed(true);
        cloud->window().show();
        say(QStringLiteral("Close the window or press Ctrl+C to stop."));
    }
    const int loopCode = application.exec();
    // The cloud goes while the application object still exists, after aboutToQuit has waited for
    // its shutDown.
    cloud.reset();
    return exitCode != 0 ? exitCode : loopCode;
}
