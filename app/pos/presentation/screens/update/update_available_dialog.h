#pragma once

#include "core/controls/kestro_dialog_frame.h"
#include "core/services/app_version_manifest.h"
#include "pos/presentation/screens/update/update_available_controller.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AppVersionService;
class UrlOpenerClient;

// The offer of an optional update: an update symbol, "Update Available", the
// version, the release notes when there are any, and "Remind Me Tomorrow" and
// "Update Now". At most 440 wide, in the update prompts' fixed dark palette.
class UpdateAvailableDialog : public KestroDialogFrame {
    Q_OBJECT

public:
    static constexpr int maxWidth = 440;
    static constexpr int notesMaxHeight = 140;

    UpdateAvailableDialog(AppVersionManifest manifest, UrlOpenerClient& opener, AppVersionService& versions,
                          QWidget* parent = nullptr);

    // Opens the dialog over the root navigator of `context`; a tap beside it
    // closes it without snoozing. Completes when it has closed.
    static QCoro::Task<> show(QWidget* context, AppVersionManifest manifest, UrlOpenerClient& opener,
                              AppVersionService& versions);

    QSize sizeHint() const override;

private:
    QWidget* _buildHeader();
    QWidget* _buildButtons();
    QCoro::Task<> _launchDownloadUrl();
    QCoro::Task<> _snooze();
    void _closeIfShown();

    UpdateAvailableController _controller;
};
