/*
 * Checks how a Main sign-in is kept in secure storage: the acquisition, which fixes the device and
 * request identifiers before login, and the credential, which binds that acquisition to the login
 * answer and its origin. The repository prepares, renews and discards acquisitions through a
 * store, while the move carries entries from unscoped keys to keys scoped by origin before the
 * stores use them. An in-memory secure store with switchable read and write failures stands under
 * these tests, which look at its raw entries to see what was really written. Corrupt records must
 * be refused with a set message, never treated as absent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "features/main/main_acquisition.h"
#include "features/main/main_acquisition_repository.h"
#include "features/main/main_acquisition_store.h"
#include "features/main/main_credential.h"
#include "features/main/main_credential_store.h"
#include "features/main/main_sign_in_keys.h"
#include "protocol/core/new_id.h"
#include "protocol/core/sha256.h"
#include "protocol/core/text.h"
#include "support/memory_secure_store.h"
#include "support/pharmacy_clock_sample.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::MemorySecureStore;
using test::NamedMutation;
using test::runTask;

// The identifiers all differ, so a field filled from the wrong source shows up as a mismatch.
// Tests also borrow one in another's place when they need a valid but wrong UUID.
constexpr const char* kOrigin = "https://api.tovera.example";
constexpr const char* kDevice = "66666666-6666-4666-8666-666666666666";
constexpr const char* kRequest = "55555555-5555-4555-8555-555555555555";
constexpr const char* kNextRequest = "77777777-7777-4777-8777-777777777777";
constexpr const char* kTerminal = "33333333-3333-4333-8333-333333333333";
constexpr const char* kPharmacy = "11111111-1111-4111-8111-111111111111";
constexpr const char* kBranch = "22222222-2222-4222-8222-22222222222a";

// The username is already trimmed and in lower case, the form prepare produces, so it equals
// usernameNormalized in the login answer.
MainAcquisition acquisition() { return MainAcquisition("A-1001", "till one", kDevice, kRequest); }

// Request id, device id and username agree with acquisition(); a credential in which one of them
// differs is refused on decoding. Change these helpers together.
Json loginAnswer() {
    const Json terminal = {{"id", kTerminal},           {"pharmacyId", kPharmacy},
                           {"branchId", kBranch},       {"role", "MAIN"},
                           {"mainTerminalId", nullptr}, {"branchLocationType", "RETAIL_BRANCH"},
                           {"usernameNormalized", "till one"}};
    const Json session = {{"id", "44444444-4444-4444-8444-444444444444"},
                          {"request_id", kRequest},
                          {"terminal_id", kTerminal},
                          {"pharmacy_id", kPharmacy},
                          {"branch_id", kBranch},
                          {"device_id", kDevice},
                          {"state", "ACTIVE"},
                          {"bootstrap_state", "READY"},
                          {"bootstrap_run_id", nullptr},
                          {"created_at", "2024-05-01T08:00:00Z"},
                          {"committed_local_sequence", "3"},
                          {"terminal_role", "MAIN"}};
    // expiresIn belongs to the answer only; the stored credential must leave it out.
    return {{"token", "secret-token"}, {"terminal", terminal}, {"session", session}, {"expiresIn", 3600}};
}

MainCredentialRecord credential() {
    return MainCredentialRecord(acquisition(), MainLoginResponse::fromJson(loginAnswer()), kOrigin);
}

// Counted identifiers, so the tests can tell which one a record got.
IdMaker countedIds() {
    // The counter lives in the returned closure, so each call of countedIds starts again at 1 and
    // every fixture sees the same sequence.
    return [count = 0]() mutable {
        // 24 fixed characters and 12 digits make the 36 of a UUID, and one more byte holds the
        // terminating null.
        char id[37];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", ++count);
        return std::string(id);
    };
}

// The origin is hashed as text, without normalizing it, so two spellings of one server have
// separate entries. Each kind of record has its own prefix and version, and the unscoped key is
// that prefix without the hash.
TEST(MainSignInKeys, AreScopedByTheHashOfTheOriginTextAsWritten) {
    const MainSignInKeys keys = MainSignInKeys::forOrigin(kOrigin);
    EXPECT_EQ(keys.acquisition, "tovera.main.acquisition.v1." + sha256Hex(kOrigin));
    EXPECT_EQ(keys.session, "tovera.main.session.v2." + sha256Hex(kOrigin));
    // A SHA-256 hash in hexadecimal is 64 characters long, whatever the length of the origin.
    EXPECT_EQ(keys.session.size(), std::string("tovera.main.session.v2.").size() + 64);
    // A trailing slash is another text and so another scope.
    EXPECT_NE(MainSignInKeys::forOrigin("https://api.tovera.example/").session, keys.session);
    EXPECT_EQ(MainSignInKeys::unscoped().acquisition, "tovera.main.acquisition.v1");
    EXPECT_EQ(MainSignInKeys::unscoped().session, "tovera.main.session.v2");
    EXPECT_EQ(keys.pharmacyTime, "tovera.main.pharmacy-time.v1." + sha256Hex(kOrigin));
    EXPECT_EQ(MainSignInKeys::unscoped().pharmacyTime, "tovera.main.pharmacy-time.v1");
}

// The comparison is on the exact text, so key order and the absence of spaces count as part of the
// stored form.
TEST(MainAcquisition, IsStoredAsCompactVersionOneJsonAndReadBack) {
    EXPECT_EQ(acquisition().storedText(),
              R"({"version":1,"accountNumber":"A-1001","terminalUsername":"till one",)"
              R"("deviceId":"66666666-6666-4666-8666-666666666666","requestId":"55555555-5555-4555-8555-555555555555"})");
    EXPECT_TRUE(MainAcquisition::fromJson(acquisition().toJson()) == acquisition());
    // The request id takes part in equality; the repository relies on this to tell a renewed
    // acquisition from the one before it.
    EXPECT_FALSE(acquisition().withRequestId(kNextRequest) == acquisition());
}

TEST(MainAcquisition, RefusesRecordsOfAnotherShape) {
    // Each row spoils one thing in a good record. Version and key set come first and share one
    // message, so a missing requestId is reported as a corrupt record and not as a missing field.
    // Only then are the fields checked by type and UUID form, where upper-case hexadecimal digits
    // pass.
    const std::vector<NamedMutation> rows = {
        {"unchanged", [](Json&) {}, "accepted"},
        {"version 2", [](Json& o) { o["version"] = 2; }, "Unsupported or corrupt Main acquisition record"},
        {"version as text", [](Json& o) { o["version"] = "1"; }, "Unsupported or corrupt Main acquisition record"},
        {"a sixth key", [](Json& o) { o["extra"] = true; }, "Unsupported or corrupt Main acquisition record"},
        {"no request id", [](Json& o) { o.erase("requestId"); }, "Unsupported or corrupt Main acquisition record"},
        {"number as account", [](Json& o) { o["accountNumber"] = 1001; }, "Expected string accountNumber"},
        {"device id not a UUID", [](Json& o) { o["deviceId"] = "device"; }, "Expected UUID deviceId"},
        {"upper-case request id", [](Json& o) { o["requestId"] = "55555555-5555-4555-8555-55555555555A"; },
         "accepted"},
    };
    for (const NamedMutation& row : rows) {
        // A fresh copy for each row, so that one row's damage cannot cause the refusal expected of
        // the next.
        Json object = acquisition().toJson();
        row.mutate(object);
        EXPECT_EQ(formatRefusal([&] { MainAcquisition::fromJson(object); }), row.expected) << row.fault;
    }
}

TEST(MainAcquisition, GivesTheLoginBodyWithItsIdentifiers) {
    // The spaces around the password must survive: unlike the account number and username, which
    // prepare trims, a password is sent exactly as typed.
    const Json body = acquisition().loginRequest(" p@ss ").toJson();
    EXPECT_EQ(body.dump(), R"({"accountNumber":"A-1001","username":"till one","password":" p@ss ",)"
                           R"("deviceId":"66666666-6666-4666-8666-666666666666",)"
                           R"("requestId":"55555555-5555-4555-8555-555555555555"})");
}

TEST(MainCredentialRecord, KeepsOnlyTheBindingAndReadsItsOwnTextBack) {
    const std::string text = credential().encode();
    const Json stored = Json::parse(text);
    // Parsing and dumping gives the same text, which shows that the record is written compactly
    // and lets other tests compare entries as strings.
    EXPECT_EQ(stored.dump(), text);
    EXPECT_EQ(stored["version"], 2);
    EXPECT_EQ(stored["origin"], kOrigin);
    EXPECT_EQ(stored["acquisition"], acquisition().toJson());
    // The three are token, terminal and session.
    EXPECT_EQ(stored["binding"].size(), 3u);
    EXPECT_FALSE(stored["binding"].contains("expiresIn"));
    EXPECT_EQ(stored["binding"]["terminal"], loginAnswer()["terminal"]);
    const MainCredentialRecord back = MainCredentialRecord::decode(text);
    EXPECT_EQ(back.encode(), text);
    EXPECT_EQ(back.binding().token(), "secret-token");
}

TEST(MainCredentialRecord, RefusesCorruptRecordsWithTheStepThatFailed) {
    const std::string corrupt = "Unsupported or corrupt Main credential record";
    const std::string differs = "Credential acquisition differs from actual binding";
    const std::string origin = "Invalid credential origin";
    // The rows follow the layers of decoding. The outer record needs version 2, exactly four keys
    // and the right kinds of value; the nested acquisition and binding then refuse with their own
    // messages; after that both must name the same request, device and username, compared exactly,
    // so "Till One" differs from "till one". The origin may be http or https with a port and a
    // bare trailing slash, but not carry user information, a path, a query or a fragment.
    const std::vector<NamedMutation> rows = {
        {"unchanged", [](Json&) {}, "accepted"},
        {"version 1", [](Json& r) { r["version"] = 1; }, corrupt},
        {"a fifth key", [](Json& r) { r["token"] = "t"; }, corrupt},
        {"origin not text", [](Json& r) { r["origin"] = 1; }, corrupt},
        {"acquisition not an object", [](Json& r) { r["acquisition"] = "x"; }, corrupt},
        {"binding not an object", [](Json& r) { r["binding"] = Json::array(); }, corrupt},
        {"acquisition of another version", [](Json& r) { r["acquisition"]["version"] = 3; },
         "Unsupported or corrupt Main acquisition record"},
        {"binding without token", [](Json& r) { r["binding"].erase("token"); }, "Expected string token"},
        {"another request id", [](Json& r) { r["binding"]["session"]["request_id"] = kNextRequest; }, differs},
        {"another device", [](Json& r) { r["binding"]["session"]["device_id"] = kNextRequest; }, differs},
        {"another username", [](Json& r) { r["binding"]["terminal"]["usernameNormalized"] = "Till One"; }, differs},
        {"no username", [](Json& r) { r["binding"]["terminal"].erase("usernameNormalized"); }, differs},
        {"plain http with port", [](Json& r) { r["origin"] = "http://192.168.1.10:8080/"; }, "accepted"},
        {"ftp scheme", [](Json& r) { r["origin"] = "ftp://api.tovera.example"; }, origin},
        {"user information", [](Json& r) { r["origin"] = "https://me:pw@api.tovera.example"; }, origin},
        {"a path", [](Json& r) { r["origin"] = "https://api.tovera.example/v1"; }, origin},
        {"a query", [](Json& r) { r["origin"] = "https://api.tovera.example?x=1"; }, origin},
        {"a fragment", [](Json& r) { r["origin"] = "https://api.tovera.example#top"; }, origin},
        {"no authority", [](Json& r) { r["origin"] = "https:"; }, origin},
        {"not a URI", [](Json& r) { r["origin"] = "https://api tovera"; }, origin},
    };
    for (const NamedMutation& row : rows) {
        Json record = Json::parse(credential().encode());
        row.mutate(record);
        EXPECT_EQ(formatRefusal([&] { MainCredentialRecord::decode(record.dump()); }), row.expected) << row.fault;
    }
    // Text that does not parse gets the same refusal as a record of the wrong shape, so a caller
    // has one message to expect for both.
    EXPECT_EQ(formatRefusal([] { MainCredentialRecord::decode("not json"); }), corrupt);
}

TEST(NewId, MakesLowerCaseVersionFourIdentifiers) {
    // Repeated because one identifier can pass by luck: a random hexadecimal digit falls in 8, 9,
    // a or b one time in four.
    for (int i = 0; i < 64; ++i) {
        const std::string id = newId();
        // Must stop the test on failure, since the lines below index into the string.
        ASSERT_EQ(id.size(), 36u);
        // Index 14 opens the third group and holds the version; index 19 opens the fourth and
        // holds the variant, which is 8, 9, a or b for standard UUIDs.
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        EXPECT_EQ(id, lowerAscii(id));
    }
}

// Members are built in declaration order, and each uses the ones above it: the store takes the
// secure store and the key, and the repository takes the store. Reordering them would hand over
// objects not yet constructed.
class MainAcquisitionRepositoryTest : public ::testing::Test {
protected:
    MemorySecureStore secure;
    std::string key = MainSignInKeys::forOrigin(kOrigin).acquisition;
    SecureMainAcquisitionStore store{secure, key};
    MainAcquisitionRepository repository{store, countedIds()};

    // Reads the entry straight from the secure store, past the repository and its store, so a test
    // sees what was kept and not what a call returned.
    std::optional<std::string> storedText() const { return secure.entry(key); }
};

TEST_F(MainAcquisitionRepositoryTest, PreparesOnceAndReusesTheSameIdentifiersForTheSameScope) {
    // Both values are trimmed, but only the username is lowered. The device id is drawn before the
    // request id, which gives them counts 1 and 2.
    const MainAcquisition first = runTask(repository.prepare("  A-1001 ", " Till ONE\t"));
    EXPECT_EQ(first.accountNumber(), "A-1001");
    EXPECT_EQ(first.terminalUsername(), "till one");
    EXPECT_EQ(first.deviceId(), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(first.requestId(), "00000000-0000-4000-8000-000000000002");
    EXPECT_EQ(storedText(), first.storedText());
    // Equality covers the identifiers, so it shows that a repeated sign-in, for instance after a
    // lost answer, goes out under the same request id.
    const MainAcquisition again = runTask(repository.prepare("A-1001", "till one"));
    EXPECT_TRUE(again == first);
    EXPECT_TRUE(runTask(repository.retained()) == first);
}

TEST_F(MainAcquisitionRepositoryTest, RefusesAnotherScopeAndAnEmptyOne) {
    const MainAcquisition first = runTask(repository.prepare("A-1001", "till one"));
    try {
        // Account numbers keep their case, so "a-1001" is another scope than "A-1001". The
        // conflict carries the retained scope, not the one just asked for, so the user can be told
        // which sign-in is still open.
        runTask(repository.prepare("a-1001", "till one"));
        FAIL() << "another account number was accepted";
    } catch (const MainAcquisitionConflict& conflict) {
        EXPECT_EQ(conflict.message(), "An unresolved Main acquisition exists for another login scope");
        EXPECT_EQ(conflict.accountNumber(), "A-1001");
        EXPECT_EQ(conflict.terminalUsername(), "till one");
    }
    EXPECT_THROW(runTask(repository.prepare("A-1001", "till two")), MainAcquisitionConflict);
    EXPECT_EQ(storedText(), first.storedText());
    // An acquisition is stored at this point, yet the blank scope gets its own message: it is
    // refused before any comparison with the stored one.
    EXPECT_EQ(formatRefusal([&] { runTask(repository.prepare(" ", "till one")); }), "Main login scope is required");
    // A no-break space counts as blank too, so a username made of nothing else is empty after
    // trimming.
    EXPECT_EQ(formatRefusal([&] { runTask(repository.prepare("A-1001", "\u00a0")); }),
              "Main login scope is required");
}

TEST_F(MainAcquisitionRepositoryTest, RefusesAStoredTextThatIsNoObject) {
    // Covers valid JSON that is an array or a string as well as text that is no JSON at all; all
    // three give the same refusal. prepare must refuse as well, because starting afresh would
    // replace the entry and lose its identifiers.
    for (const char* text : {"[1]", "garbage", "\"text\""}) {
        secure.setEntry(key, text);
        EXPECT_EQ(formatRefusal([&] { runTask(repository.retained()); }), "Invalid Main acquisition record") << text;
        EXPECT_EQ(formatRefusal([&] { runTask(repository.prepare("A-1001", "till one")); }),
                  "Invalid Main acquisition record")
            << text;
    }
}

TEST_F(MainAcquisitionRepositoryTest, ServerReleaseRenewsOnlyTheRequestIdentifier) {
    const MainAcquisition first = runTask(repository.prepare("A-1001", "till one"));
    // prepare used counts 1 and 2, so the renewed request id is count 3. The device id stays, as
    // the release ends a request and not the device.
    const MainAcquisition renewed = runTask(repository.afterServerRelease(first));
    EXPECT_EQ(renewed.deviceId(), first.deviceId());
    EXPECT_EQ(renewed.requestId(), "00000000-0000-4000-8000-000000000003");
    EXPECT_EQ(storedText(), renewed.storedText());
    // The old acquisition is no longer the stored one.
    try {
        // The stored acquisition now has request id 3 while first still has 2, so a release that
        // arrives late or twice cannot renew the identifier again.
        runTask(repository.afterServerRelease(first));
        FAIL() << "a stale release was accepted";
    } catch (const StateError& failure) {
        EXPECT_EQ(failure.message(), "Release is for another acquisition");
    }
    EXPECT_EQ(storedText(), renewed.storedText());
}

TEST_F(MainAcquisitionRepositoryTest, VerifiedReleaseAdvancesOnceAndRefusesAnotherDevice) {
    secure.setEntry(key, acquisition().storedText());
    // Names the device, the released request and the request to go on with. Here the next id comes
    // from the release and not from the id maker.
    const VerifiedMainRelease release{kDevice, kRequest, kNextRequest};
    EXPECT_EQ(runTask(repository.afterVerifiedRelease(release)).requestId(), kNextRequest);
    secure.setWritesFail(true);  // the second call must write nothing
    // The stored request is already the next one, so the call returns it unchanged. This makes a
    // repeat harmless after an interruption, and a write would throw here.
    EXPECT_EQ(runTask(repository.afterVerifiedRelease(release)).requestId(), kNextRequest);
    secure.setWritesFail(false);
    EXPECT_EQ(storedText(), acquisition().withRequestId(kNextRequest).storedText());

    const VerifiedMainRelease otherDevice{kTerminal, kRequest, kNextRequest};
    EXPECT_THROW(runTask(repository.afterVerifiedRelease(otherDevice)), StateError);
    // The device matches, but the stored request is now kNextRequest, which is neither the
    // released nor the next request of this release. Such a release says nothing about the stored
    // acquisition and is refused.
    const VerifiedMainRelease otherRequest{kDevice, kTerminal, kPharmacy};
    EXPECT_THROW(runTask(repository.afterVerifiedRelease(otherRequest)), StateError);
}

TEST_F(MainAcquisitionRepositoryTest, ReleaseStepsWithoutAStoredAcquisitionFail) {
    try {
        runTask(repository.afterServerRelease(acquisition()));
        FAIL() << "released nothing";
    } catch (const StateError& failure) {
        EXPECT_EQ(failure.message(), "Original acquisition is absent");
    }
    EXPECT_THROW(runTask(repository.afterVerifiedRelease({kDevice, kRequest, kNextRequest})), StateError);
    // The failed steps must not create an entry from the acquisition they were given.
    EXPECT_EQ(storedText(), std::nullopt);
}

TEST_F(MainAcquisitionRepositoryTest, DiscardsOnlyTheSameAcquisition) {
    const MainAcquisition first = runTask(repository.prepare("A-1001", "till one"));
    // Only the request id differs, and that is enough to keep the entry: a refusal of one request
    // must not delete another that may still be open.
    runTask(repository.discardRefused(first.withRequestId(kNextRequest)));
    EXPECT_EQ(storedText(), first.storedText());
    runTask(repository.discardRefused(first));
    EXPECT_EQ(storedText(), std::nullopt);
    // Nothing is stored any more, and discarding again must pass quietly.
    runTask(repository.discardRefused(first));
}

TEST_F(MainAcquisitionRepositoryTest, AFailedChangeDoesNotStopTheQueue) {
    secure.setWritesFail(true);
    // The error belongs to this call alone. The next prepare has to run normally and neither wait
    // for the failed one nor inherit its failure.
    EXPECT_THROW(runTask(repository.prepare("A-1001", "till one")), SecureStoreFailure);
    secure.setWritesFail(false);
    EXPECT_EQ(runTask(repository.prepare("A-1001", "till one")).terminalUsername(), "till one");
}

TEST_F(MainAcquisitionRepositoryTest, AFailingSecureStoreIsAFailureNotAnAbsentRecord) {
    secure.setReadsFail(true);
    // If a failed read passed for an empty store, prepare would draw new identifiers over an
    // acquisition that still exists.
    EXPECT_THROW(runTask(repository.retained()), SecureStoreFailure);
    EXPECT_THROW(runTask(repository.prepare("A-1001", "till one")), SecureStoreFailure);
}

class MainSignInMoveTest : public ::testing::Test {
protected:
    MemorySecureStore secure;
    const MainSignInKeys unscoped = MainSignInKeys::unscoped();
    const MainSignInKeys scoped = MainSignInKeys::forOrigin(kOrigin);

    // Runs the move to its end, so the entries can be inspected right after the call.
    void move() { runTask(moveUnscopedMainSignIn(&secure, kOrigin)); }
};

TEST_F(MainSignInMoveTest, CarriesUnscopedEntriesToTheOriginOfTheirSession) {
    secure.setEntry(unscoped.acquisition, acquisition().storedText());
    secure.setEntry(unscoped.session, credential().encode());
    move();
    EXPECT_EQ(secure.entry(scoped.acquisition), acquisition().storedText());
    EXPECT_EQ(secure.entry(scoped.session), credential().encode());
    // Two entries in all means the unscoped ones were removed after being copied, not left beside
    // the scoped ones.
    EXPECT_EQ(secure.size(), 2u);
}

TEST_F(MainSignInMoveTest, ASessionOfAnotherServerMovesUnderThatServersKeys) {
    Json session = Json::parse(credential().encode());
    // The origin written in the session decides the target keys, not the configured origin passed
    // to the move. Otherwise a token issued by one server would be read as a sign-in to another.
    session["origin"] = "https://old.tovera.example";
    secure.setEntry(unscoped.session, session.dump());
    move();
    const MainSignInKeys old = MainSignInKeys::forOrigin("https://old.tovera.example");
    EXPECT_EQ(secure.entry(old.session), session.dump());
    EXPECT_EQ(secure.entry(scoped.session), std::nullopt);
    SecureMainCredentialStore credentials(secure, scoped);
    EXPECT_EQ(runTask(credentials.read()), std::nullopt);
}

TEST_F(MainSignInMoveTest, AnUnreadableSessionMovesUnderTheConfiguredOrigin) {
    // Neither text is a valid record. The move carries both unchanged and leaves judging them to
    // the later read; with no readable origin in the session it falls back to the configured one.
    secure.setEntry(unscoped.acquisition, "a");
    secure.setEntry(unscoped.session, "not json");
    move();
    EXPECT_EQ(secure.entry(scoped.acquisition), "a");
    EXPECT_EQ(secure.entry(scoped.session), "not json");
    EXPECT_EQ(secure.size(), 2u);
}

TEST_F(MainSignInMoveTest, LeavesEverythingWhenScopedEntriesExist) {
    // Either scoped entry alone blocks the whole move. Moving just the other one could pair an
    // acquisition and a session from different sign-ins.
    for (const std::string& present : {scoped.acquisition, scoped.session}) {
        // A new store for each round, because an entry left from the first would block the move in
        // the second for the wrong reason.
        MemorySecureStore fresh;
        fresh.setEntry(unscoped.acquisition, "old acquisition");
        fresh.setEntry(unscoped.session, "old session");
        fresh.setEntry(present, "scoped");
        runTask(moveUnscopedMainSignIn(&fresh, kOrigin));
        EXPECT_EQ(fresh.entry(unscoped.acquisition), "old acquisition") << present;
        EXPECT_EQ(fresh.entry(unscoped.session), "old session") << present;
        EXPECT_EQ(fresh.entry(present), "scoped") << present;
        // Two unscoped entries and the one scoped entry: nothing was added or removed.
        EXPECT_EQ(fresh.size(), 3u) << present;
    }
}

TEST_F(MainSignInMoveTest, AFailedMoveFailsEveryStoreOperationAndDeletesNothing) {
    secure.setEntry(unscoped.session, credential().encode());
    // Writes fail only while the move is made. They work again before the stores are used, so the
    // failures below can come only from the outcome that ready holds.
    secure.setWritesFail(true);
    const MainSignInReady ready = MainSignInReady::moving(&secure, kOrigin);
    secure.setWritesFail(false);
    SecureMainCredentialStore credentials(secure, scoped, ready);
    SecureMainAcquisitionStore acquisitions(secure, scoped.acquisition, ready);
    EXPECT_THROW(runTask(credentials.read()), SecureStoreFailure);
    EXPECT_THROW(runTask(credentials.store(credential())), SecureStoreFailure);
    // Clearing has to fail too. Reporting success would suggest a sign-out while the unscoped
    // session is still there to be moved on a later start.
    EXPECT_THROW(runTask(credentials.clear()), SecureStoreFailure);
    EXPECT_THROW(runTask(acquisitions.read()), SecureStoreFailure);
    EXPECT_THROW(runTask(acquisitions.write("x")), SecureStoreFailure);
    EXPECT_THROW(runTask(acquisitions.remove()), SecureStoreFailure);
    // The source entry may go only after its copy is written; after a failed write it is the sole
    // copy of the sign-in.
    EXPECT_EQ(secure.entry(unscoped.session), credential().encode());
    EXPECT_EQ(secure.size(), 1u);
}

TEST_F(MainSignInMoveTest, StoresReadWhatTheMoveCarried) {
    secure.setEntry(unscoped.session, credential().encode());
    const MainSignInReady ready = MainSignInReady::moving(&secure, kOrigin);
    SecureMainCredentialStore credentials(secure, scoped, ready);
    const std::optional<MainCredentialRecord> read = runTask(credentials.read());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->encode(), credential().encode());
    // Clearing after a completed move leaves nothing to read, so the old unscoped session does not
    // come back.
    runTask(credentials.clear());
    EXPECT_EQ(runTask(credentials.read()), std::nullopt);
}

TEST(SecureMainCredentialStore, FailsOnACorruptEntryAndOnAFailingStore) {
    MemorySecureStore secure;
    const MainSignInKeys keys = MainSignInKeys::forOrigin(kOrigin);
    const std::string& key = keys.session;
    SecureMainCredentialStore credentials(secure, keys);
    secure.setEntry(key, R"({"version":1})");
    EXPECT_EQ(formatRefusal([&] { runTask(credentials.read()); }), "Unsupported or corrupt Main credential record");
    secure.setReadsFail(true);
    EXPECT_THROW(runTask(credentials.read()), SecureStoreFailure);
    secure.setReadsFail(false);
    // Storing replaces the corrupt entry without needing to read it, so a new sign-in gets past a
    // record that can no longer be decoded.
    runTask(credentials.store(credential()));
    EXPECT_EQ(secure.entry(key), credential().encode());
}

// The pharmacy time lives beside the credential and outlives it: the next session is of the same pharmacy.
TEST(SecureMainCredentialStore, KeepsThePharmacyTimeBesideTheCredentialAndPastItsClear) {
    MemorySecureStore secure;
    const MainSignInKeys keys = MainSignInKeys::forOrigin(kOrigin);
    SecureMainCredentialStore credentials(secure, keys);
    // No kept time is an ordinary state and gives an empty result, unlike the unreadable entries
    // further down, which are refused.
    EXPECT_EQ(runTask(credentials.pharmacyTime()), std::nullopt);
    runTask(credentials.store(credential()));
    runTask(credentials.keepPharmacyTime(KeptPharmacyTime("p-1", test::threeHoursAheadClock())));
    runTask(credentials.clear());
    EXPECT_EQ(secure.entry(keys.session), std::nullopt);
    const std::optional<KeptPharmacyTime> kept = runTask(credentials.pharmacyTime());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->pharmacyId(), "p-1");
    EXPECT_EQ(kept->clock().configuration(), test::threeHoursAheadClockRow());
    // Compares by value, so two separately built objects are the same if pharmacy and clock agree;
    // another pharmacy id with an equal clock is not.
    EXPECT_TRUE(kept->sameAs(KeptPharmacyTime("p-1", test::threeHoursAheadClock())));
    EXPECT_FALSE(kept->sameAs(KeptPharmacyTime("p-2", test::threeHoursAheadClock())));

    // The wrapper is checked before the time inside it: version 2 or a fourth key is refused as a
    // corrupt record although the time is empty as well. The last row has a correct wrapper, so
    // the refusal of the clock configuration comes through instead.
    const struct {
        const char* stored;
        const char* refusal;
    } cases[] = {
        {"not json", "Unsupported or corrupt kept pharmacy time"},
        {R"({"version":2,"pharmacyId":"p-1","time":{}})", "Unsupported or corrupt kept pharmacy time"},
        {R"({"version":1,"pharmacyId":"p-1","time":{},"more":1})", "Unsupported or corrupt kept pharmacy time"},
        {R"({"version":1,"pharmacyId":"p-1","time":{"country_code":"TR","business_day_start_time":"06:00","dst_enabled":false}})",
         "Unsupported pharmacy time configuration"},
    };
    for (const auto& row : cases) {
        secure.setEntry(keys.pharmacyTime, row.stored);
        EXPECT_EQ(formatRefusal([&] { runTask(credentials.pharmacyTime()); }), row.refusal) << row.stored;
    }
}

}  // namespace
}  // namespace tovera
