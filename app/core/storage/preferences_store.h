#pragma once

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class PreferencesBackend;

// The key-value preferences of the terminal. Every value is loaded once when the
// store opens, so reads are synchronous; writes update memory at once and are
// written through to the backend.
class PreferencesStore {
public:
    static QCoro::Task<std::unique_ptr<PreferencesStore>> open(PreferencesBackend& backend);

    bool containsKey(const QString& key) const;
    QStringList keys() const;

    // A value of another kind than asked for reads as absent.
    std::optional<QString> getString(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    QCoro::Task<> setString(QString key, QString value);
    QCoro::Task<> setInt(QString key, qint64 value);
    QCoro::Task<> setDouble(QString key, double value);
    QCoro::Task<> setBool(QString key, bool value);
    QCoro::Task<> setStringList(QString key, QStringList value);
    QCoro::Task<> remove(QString key);

private:
    PreferencesStore(PreferencesBackend& backend, Json values);

    const Json* _find(const QString& key) const;
    QCoro::Task<> _set(QString key, Json value);

    PreferencesBackend& _backend;
    Json _values;
};
