/*
 * Guards a read, check and write cycle over the single stored acquisition. Each changing method
 * takes a turn from the queue and holds it in a local until its coroutine ends, so no other change
 * slips between its read and its write. The private helpers take no turn themselves, because their
 * callers may already hold one and would then wait on themselves. Arguments are taken by value
 * since they must outlive suspension.
 */
#include "features/main/main_acquisition_repository.h"

#include <utility>

#include "features/main/main_acquisition_store.h"
#include "protocol/core/decode.h"

namespace tovera {
namespace {

constexpr std::string_view kAbsent = "Original acquisition is absent";
constexpr std::string_view kOtherRelease = "Release is for another acquisition";

// Text that is not JSON, or not an object, fails here with one message; an object of the wrong
// shape fails in fromJson with another.
MainAcquisition decodeStored(const std::string& text) {
    Json object;
    try {
        object = parseJsonText(text);
    } catch (const FormatException&) {
        throw FormatException("Invalid Main acquisition record");
    }
    if (!object.is_object()) throw FormatException("Invalid Main acquisition record");
    return MainAcquisition::fromJson(object);
}

}  // namespace

MainAcquisitionRepository::MainAcquisitionRepository(MainAcquisitionStore& store, IdMaker newId)
    : store_(&store), newId_(std::move(newId)) {}

QCoro::Task<std::optional<MainAcquisition>> MainAcquisitionRepository::stored() {
    const std::optional<std::string> text = co_await store_->read();
    // Only a missing text counts as no acquisition. A damaged one throws, so prepare() does not
    // replace it with new identifiers.
    if (!text) co_return std::nullopt;
    co_return decodeStored(*text);
}

QCoro::Task<MainAcquisition> MainAcquisitionRepository::storedForRelease() {
    std::optional<MainAcquisition> acquisition = co_await stored();
    if (!acquisition) throw StateError(std::string(kAbsent));
    co_return std::move(*acquisition);
}

// Returns only after the write has finished, so a caller never gets an identifier that failed to
// be stored.
QCoro::Task<MainAcquisition> MainAcquisitionRepository::kept(MainAcquisition acquisition) {
    co_await store_->write(acquisition.storedText());
    co_return acquisition;
}

QCoro::Task<MainAcquisition> MainAcquisitionRepository::prepare(std::string accountNumber, std::string username) {
    // Normalizing before the turn lets blank input fail without waiting, and puts the names in the
    // form the stored record has.
    const std::string account = mainAccountNumber(accountNumber);
    const std::string terminalUsername = mainTerminalUsername(username);
    const OwnerQueue::Turn turn = co_await queue_.next();
    std::optional<MainAcquisition> acquisition = co_await stored();
    if (!acquisition) {
        std::string deviceId = newId_();
        std::string requestId = newId_();
        co_return co_await kept(MainAcquisition(account, terminalUsername, std::move(deviceId), std::move(requestId)));
    }
    // Both names must match. The conflict carries the stored names, not the typed ones.
    if (acquisition->accountNumber() != account || acquisition->terminalUsername() != terminalUsername) {
        throw MainAcquisitionConflict(acquisition->accountNumber(), acquisition->terminalUsername());
    }
    co_return std::move(*acquisition);
}

QCoro::Task<std::optional<MainAcquisition>> MainAcquisitionRepository::retained() {
    {
        // The turn ends with this block, before the read: earlier changes are done by then, and
        // later ones need not wait for it.
        const OwnerQueue::Turn turn = co_await queue_.next();
    }
    co_return co_await stored();
}

QCoro::Task<MainAcquisition> MainAcquisitionRepository::afterServerRelease(MainAcquisition acquisition) {
    const OwnerQueue::Turn turn = co_await queue_.next();
    const MainAcquisition current = co_await storedForRelease();
    // Equality covers the request identifier as well, so an acquisition from before an earlier
    // release is refused.
    if (!(current == acquisition)) throw StateError(std::string(kOtherRelease));
    co_return co_await kept(current.withRequestId(newId_()));
}

QCoro::Task<MainAcquisition> MainAcquisitionRepository::afterVerifiedRelease(VerifiedMainRelease release) {
    const OwnerQueue::Turn turn = co_await queue_.next();
    MainAcquisition current = co_await storedForRelease();
    const bool sameDevice = current.deviceId() == release.deviceId;
    // Makes a repeated release harmless. With request A stored, a release from A to B writes B;
    // the same release again finds B and returns it without writing. This must come before the
    // next test, which would refuse B for not being A.
    if (sameDevice && current.requestId() == release.nextRequestId) co_return current;
    if (!sameDevice || current.requestId() != release.previousRequestId) {
        throw StateError(std::string(kOtherRelease));
    }
    co_return co_await kept(current.withRequestId(release.nextRequestId));
}

QCoro::Task<void> MainAcquisitionRepository::discardRefused(MainAcquisition acquisition) {
    const OwnerQueue::Turn turn = co_await queue_.next();
    const std::optional<MainAcquisition> current = co_await stored();
    // A record that is absent or has changed since the refused login is left as it is, without a
    // failure.
    if (current && *current == acquisition) co_await store_->remove();
}

}  // namespace tovera
