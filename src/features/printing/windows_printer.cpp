/*
 * Searches for local printers and sends bytes to them through a blocking transport, without
 * holding up the calling thread. Both operations pack copies of their inputs into a job for a
 * worker thread and await its outcome. What the job throws is carried back and thrown again in the
 * awaiting coroutine, where some results are turned into printer failures with a code.
 */
#include "features/printing/windows_printer.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>
#include <variant>

#include "platform/printer_transport.h"

namespace tovera {
namespace {

// A worker's result, or what it threw, carried back unchanged.
template <typename T>
using Outcome = std::variant<T, std::exception_ptr>;

// The exception travels as a value because QtConcurrent would replace one that isn't a QException
// by its own unhandled-exception type, and the caller's catch by type would no longer match.
template <typename T, typename Work>
QCoro::Task<T> onWorker(Work work) {
    QFuture<Outcome<T>> running = QtConcurrent::run([work = std::move(work)]() -> Outcome<T> {
        try {
            return work();
        } catch (...) {
            return std::current_exception();
        }
    });
    Outcome<T> outcome = co_await running;
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*failure);
    co_return std::get<T>(std::move(outcome));
}

// bluetooth and lan both end at the last return. There is no default label, so a compiler can warn
// when a new PrinterKind isn't listed.
LocalPrinterKind localKind(PrinterKind kind) {
    switch (kind) {
        case PrinterKind::usb: return LocalPrinterKind::usb;
        case PrinterKind::windows: return LocalPrinterKind::spooler;
        case PrinterKind::bluetooth:
        case PrinterKind::lan: break;
    }
    return LocalPrinterKind::bluetooth;
}

}  // namespace

QCoro::Task<std::vector<PrinterChoice>> WindowsPrinterLink::paired() {
    std::vector<FoundPrinter> found;
    try {
        auto searching = onWorker<std::vector<FoundPrinter>>([transport = transport_] { return transport->findAll(); });
        found = co_await std::move(searching);
    } catch (const PrinterTransportUnavailable&) {
        // Just this exception type gets a code; others thrown by the search reach the caller
        // unchanged.
        throw PrinterFailure(QStringLiteral("UNAVAILABLE"));
    }
    std::vector<PrinterChoice> printers;
    for (const FoundPrinter& printer : found) {
        // The kind is carried over by number, so the two enums must keep equal values for the same
        // kind.
        printers.push_back({printer.name, printer.address, 384, static_cast<PrinterKind>(static_cast<int>(printer.kind))});
    }
    co_return printers;
}

QCoro::Task<void> WindowsPrinterLink::send(PrinterChoice choice, QByteArray bytes) {
    // The job shares ownership of the transport, which therefore lives until the send ends even if
    // this link is gone by then.
    auto sending = onWorker<bool>([transport = transport_, kind = localKind(choice.kind), address = choice.address,
                                   bytes = std::move(bytes)] { return transport->send(kind, address, bytes); });
    const bool sent = co_await std::move(sending);
    if (!sent) throw PrinterFailure(QStringLiteral("CONNECT_FAILED"));
}

}  // namespace tovera
