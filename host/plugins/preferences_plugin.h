#pragma once

#include "engine/json.h"

#include <QObject>
#include <QSettings>
#include <QString>

#include <qcoro/qcorotask.h>

class Messenger;
class PluginRegistrar;

// The user's preferences in one settings file (by default "preferences.ini" in
// the program's configuration folder). Each value is kept as its compact JSON
// text, so numbers, booleans and lists read back as what was written. Methods:
// "getAll" (every key with its value), "set" ("key", "value") and "remove"
// ("key"). The file is readable by its owner only: it is created that way and
// its permissions are set again at every open and write.
class PreferencesPlugin : public QObject {
    Q_OBJECT

public:
    PreferencesPlugin(Messenger& messenger, QString filePath, QObject* parent = nullptr);

    static void registerWithRegistrar(PluginRegistrar& registrar);
    static QString defaultFilePath();

    QCoro::Task<Json> handleMethodCall(QString method, Json arguments);

private:
    Json _getAll();
    void _set(const Json& arguments);
    void _remove(const Json& arguments);
    void _write();
    void _restrictPermissions();

    QString _filePath;
    QSettings _settings;
};
