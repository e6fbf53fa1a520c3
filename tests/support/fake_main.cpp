/*
 * Runs a scripted HTTPS server under a self-signed certificate made at construction; a swap
 * replaces certificate and key together, so the fingerprint, computed afresh on each call, follows
 * the one being served.
 */
#include "support/fake_main.h"

#include "protocol/core/json.h"
#include "protocol/core/sha256.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {

FakeMain::FakeMain() { swapCertificate(); }

std::string FakeMain::fingerprint() const { return sha256Hex(identity_.certificate.toDer().toStdString()); }

void FakeMain::swapCertificate() {
    identity_ = makeSelfSignedTls();
    server_.serveCertificate(identity_.certificate, identity_.key);
}

void FakeMain::refuse(int status, const std::string& code, const std::string& detail) {
    const Json problem = {{"status", status}, {"code", code}, {"detail", detail}};
    answer(FakeAnswer::json(status, WireJson::javascript(problem)));
}

}  // namespace tovera::test
