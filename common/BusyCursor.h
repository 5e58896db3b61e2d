#pragma once

/// Shows the busy (hourglass) cursor for its lifetime and restores the
/// previous cursor when it goes out of scope, also when an exception leaves
/// the scope. Nests.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();

    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
