#pragma once

namespace tovera {

// What the redirects know of the app's sessions: whether a Main runtime is
// open, whether a user account is signed in, and whether the build has a
// user-account client at all. The root app answers from its controllers.
class RouterSignIn {
public:
    virtual ~RouterSignIn() = default;

    virtual bool mainRuntimeOpen() const = 0;
    virtual bool userSignedIn() const = 0;
    virtual bool userClientPresent() const = 0;
};

}  // namespace tovera
