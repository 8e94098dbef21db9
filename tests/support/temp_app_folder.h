#pragma once

#include <QString>
#include <QTemporaryDir>

namespace test {

// Points the application-data, config and cache locations at a fresh folder for
// the lifetime of the object, so no test touches the user's real files.
class TempAppFolder {
public:
    TempAppFolder();
    ~TempAppFolder();
    TempAppFolder(const TempAppFolder&) = delete;
    TempAppFolder& operator=(const TempAppFolder&) = delete;

    QString path() const;
    QString appDataPath() const;

private:
    QTemporaryDir _dir;
    QByteArray _previousDataHome;
    QByteArray _previousConfigHome;
    QByteArray _previousCacheHome;
};

} // namespace test
