#pragma once

#include <QObject>
#include <QString>

namespace tovera {

class NearExpiryWatch;
struct MainRuntimeSnapshot;

// What the Main frame reads of the Main session controller; `changed` on
// every change of any of it.
class MainFrameSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The controller holds a sign-in answer.
    virtual bool signedIn() const = 0;
    // The terminal's normalised user name from the sign-in answer; empty without one.
    virtual QString userName() const = 0;
    virtual bool runtimeOpen() const = 0;
    // The latest published snapshot; null until the runtime publishes one.
    virtual const MainRuntimeSnapshot* snapshot() const = 0;
    virtual bool busy() const = 0;
    // The last failure said the cloud paused uploads.
    virtual bool uploadsPaused() const = 0;
    // The open runtime's near-expiry watch; null without a runtime.
    virtual NearExpiryWatch* nearExpiry() const = 0;

signals:
    void changed();
};

}  // namespace tovera
