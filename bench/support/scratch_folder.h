#pragma once

#include <QTemporaryDir>

namespace bench {

// Points the application-support folder at a fresh temporary folder for the
// object's lifetime, so a benchmark starts from an empty database.
class ScratchFolder {
public:
    ScratchFolder();

private:
    QTemporaryDir _dir;
};

} // namespace bench
