#pragma once

#include "core/services/app_version_manifest.h"
#include "pos/presentation/screens/update/force_update_barrier_controller.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class Clock;
class UrlOpenerClient;

// The full page a register below the required version shows instead of every
// other screen: it names the version to install, the release notes, how many
// offline orders stay safe on the device, and offers the download. It cannot be
// left: it has no close control and ignores Escape and Back.
class ForceUpdateBarrierScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxContentWidth = 580;
    static constexpr int notesMaxHeight = 180;

    ForceUpdateBarrierScreen(AppVersionManifest manifest, UrlOpenerClient& opener,
                             ForceUpdateBarrierController::PendingCount pendingCount, const Clock& clock,
                             QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildContent();
    QWidget* _buildPendingPill(QWidget* parent);
    void _render(const ForceUpdateBarrierState& state);
    QCoro::Task<> _launchDownloadUrl();

    ForceUpdateBarrierController* _controller;
    const Clock& _clock; // how long a notice stays
    QLabel* _pendingText = nullptr;
};
