/*
 * Finds the App library near the program, loads it and hands back its path with the resolved entry
 * function. An AppLibrary exists only when both steps worked; each failure leaves load as a
 * LoadError.
 */
#include "engine/app_library.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

static const QString libraryFileName = QStringLiteral("libApp.so");

// The first candidate that exists decides: if it cannot be loaded or lacks the entry, load throws
// without trying the next.
AppLibrary AppLibrary::load(const QString& programFolder)
{
    const QStringList candidates = _candidatePaths(programFolder);
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path)) {
            continue;
        }
        // Destroying a QLibrary does not unload it, so the entry pointer outlives this local.
        QLibrary library(path);
        if (!library.load()) {
            throw LoadError(QStringLiteral("the App library %1 could not be loaded: %2")
                                .arg(path, library.errorString())
                                .toStdString());
        }
        const auto entry = reinterpret_cast<AppEntryPoint>(library.resolve(appEntrySymbol));
        if (entry == nullptr) {
            throw LoadError(QStringLiteral("the App library %1 has no entry %2")
                                .arg(path, QString::fromLatin1(appEntrySymbol))
                                .toStdString());
        }
        return AppLibrary(path, entry);
    }
    throw LoadError(QStringLiteral("the App library %1 was not found (looked in %2)")
                        .arg(libraryFileName, candidates.join(QStringLiteral(", ")))
                        .toStdString());
}

AppLibrary::AppLibrary(QString path, AppEntryPoint entry)
    : _path(std::move(path))
    , _entryPoint(entry)
{
}

const QString& AppLibrary::path() const
{
    return _path;
}

AppEntryPoint AppLibrary::entryPoint() const
{
    return _entryPoint;
}

QStringList AppLibrary::_candidatePaths(const QString& programFolder)
{
    const QDir folder(programFolder);
    // For /opt/pos/bin these are /opt/pos/bin/libApp.so and then /opt/pos/lib/libApp.so.
    return {QDir::cleanPath(folder.filePath(libraryFileName)),
            QDir::cleanPath(folder.filePath(QStringLiteral("../lib/") + libraryFileName))};
}
