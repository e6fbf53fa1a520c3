#pragma once

#include <QObject>
#include <QString>

#include <vector>

#include "frames/user_section.h"
#include "protocol/identity/user_identity.h"

namespace tovera {

// The command journals the user-account controller holds.
struct UserJournals {
    bool transfers = false;
    bool saleSetup = false;
    bool waste = false;
    bool recall = false;
    bool countReview = false;
};

// What the user-account and warehouse frames read of the user-account
// session; `changed` on every change of any of it.
class UserFrameSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool signedIn() const = 0;
    // The signed-in user's display name; empty without one.
    virtual QString userName() const = 0;
    virtual bool busy() const = 0;
    // Whether the frame lists the section for the signed-in account.
    virtual bool listed(UserSection section) const = 0;
    virtual bool hasClient() const = 0;
    virtual UserJournals journals() const = 0;
    virtual const std::vector<OwnerBranch>& branches() const = 0;
    virtual int inboxUnread() const = 0;
    // Asks for a fresh unread count; the source decides whether to read again.
    virtual void refreshInbox() = 0;

signals:
    void changed();
};

}  // namespace tovera
