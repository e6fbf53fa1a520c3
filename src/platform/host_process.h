#pragma once

#ifdef _WIN32
#include <QStringList>
#endif

namespace tovera {

// Gives the host program a console where Windows starts a GUI program without
// one: the parent's console when it has one, a new console under a debugger.
// Elsewhere the standard streams are already the terminal's: nothing to do.
void attachHostConsole();

// The thread's COM single-threaded apartment for the life of the object
// (Windows); nothing elsewhere.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool entered_ = false;
};

#ifdef _WIN32
// The process's wide command line split by the shell's rules, the program path
// first; empty when it cannot be split.
QStringList wideCommandLine();
#endif

}  // namespace tovera
