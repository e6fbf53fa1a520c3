#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace tovera::test {

// Runs the current test again in a child process whose desktop folders all
// point into a temporary home, so the user's own keyring is never touched. The
// child finds out which body to run from childSecretServiceMode().
struct SecretServiceChild {
    int exitCode = -1;
    std::string output;
    // Set when the child could not be started as asked; the reason is in `output`.
    bool unavailable = false;

    bool passed() const;
};

// The mode the child was started in; empty in the parent.
QString childSecretServiceMode();

// A child on its own session bus with an unlocked throwaway gnome-keyring.
SecretServiceChild runWithThrowawayKeyring(const char* mode);
// A child whose session bus address leads nowhere: no Secret Service at all.
SecretServiceChild runWithoutSecretService(const char* mode);

// In a child of runWithThrowawayKeyring: locks the keyring's login collection,
// as the desktop does when the session is locked.
void lockThrowawayKeyring();

}  // namespace tovera::test
