#pragma once

#include "engine/app_entry_point.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

// App's shared library, found beside the program or in ../lib of its folder and
// loaded for the rest of the process (it is never unloaded: its objects live
// until the process ends).
class AppLibrary {
public:
    // Throws AppLibrary::LoadError with a message naming what is wrong.
    static AppLibrary load(const QString& programFolder);

    const QString& path() const;
    AppEntryPoint entryPoint() const;

    class LoadError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

private:
    AppLibrary(QString path, AppEntryPoint entry);

    static QStringList _candidatePaths(const QString& programFolder);

    QString _path;
    AppEntryPoint _entryPoint;
};
