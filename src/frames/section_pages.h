#pragma once

#include <QWidget>

#include <functional>

#include "frames/user_section.h"

namespace tovera {

// Shown in place of a page whose section the signed-in account may not open.
// With `retry`, the account's sections could not be read: it says so and
// offers "Try again" ("human-sections-retry"), which runs `retry`.
class SectionClosedPage : public QWidget {
    Q_OBJECT
public:
    explicit SectionClosedPage(UserSection section, std::function<void()> retry = {}, QWidget* parent = nullptr);
};

// The user-account home of an account that opens no section at all.
class NoSectionsPage : public QWidget {
    Q_OBJECT
public:
    explicit NoSectionsPage(QWidget* parent = nullptr);
};

}  // namespace tovera
