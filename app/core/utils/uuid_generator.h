#pragma once

#include <QString>

// Random client keys for rows created on the terminal.
class UuidGenerator {
public:
    // A version 4 UUID in lower-case hex, 8-4-4-4-12, from a cryptographically
    // secure source. Throws std::runtime_error when no such source can be opened.
    static QString v4();
};
