#pragma once

#include "core/platform/channel_preferences_backend.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class Messenger;
class PreferencesStore;
class QLabel;
class QWidget;

// App's start-up, run once by the entry: limits the image cache, loads the
// environment file, opens the preferences through the host and shows the first
// screen in the root view. It lives in the root view, as long as App runs.
class AppMain : public QObject {
    Q_OBJECT

public:
    static inline const QString environmentFilePath = QStringLiteral(":/assets/env");
    static constexpr int imageCacheLimitKb = 150 * 1024;

    // Starts App in the root view; the start-up runs on the event loop.
    static void start(Messenger& messenger, QWidget& rootView);
    ~AppMain() override;

    // Null until the start-up has opened the store.
    PreferencesStore* preferences() const;

private:
    AppMain(Messenger& messenger, QWidget& rootView);

    QCoro::Task<> _run();
    static void _limitImageCache();
    static void _loadEnvironment();
    void _showFirstScreen(const QString& text);

    ChannelPreferencesBackend _preferencesBackend;
    std::unique_ptr<PreferencesStore> _preferences;
    QWidget& _rootView;
};
