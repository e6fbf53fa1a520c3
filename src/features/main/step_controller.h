#pragma once

#include <QObject>

namespace tovera {

// A page's controller that runs one step at a time. Its page disposes it on
// leaving, so nobody is told of changes any more, and releases it: it goes
// once no step runs.
class StepController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool busy() const noexcept { return busy_; }
    bool disposed() const noexcept { return disposed_; }

    // New operations stop starting and nobody is told of changes any more.
    void dispose();
    // Disposes and deletes the controller once no operation runs.
    void release();

signals:
    void changed();

protected:
    // Tells of a change, unless disposed.
    void notify();
    // A step starts or ends, and is told of; a released controller goes with its last step.
    void setBusy(bool busy);

private:
    bool busy_ = false;
    bool disposed_ = false;
    bool deleteWhenIdle_ = false;
};

}  // namespace tovera
