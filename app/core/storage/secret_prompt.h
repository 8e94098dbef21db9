#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

// A prompt of the Secret Service (to unlock a keyring, say): shown, then waited
// for until the user answers it.
class SecretPrompt : public QObject {
    Q_OBJECT

public:
    // What the prompt made (a keyring's path, say) when the user went through
    // with it; nothing when it was dismissed.
    static QCoro::Task<std::optional<QDBusVariant>> complete(QDBusConnection bus, QDBusObjectPath prompt);

signals:
    void answered();

private slots:
    void _completed(bool isDismissed, const QDBusVariant& result);

private:
    SecretPrompt() = default;

    std::optional<bool> _isDismissed;
    QDBusVariant _result;
};
