#pragma once

#include "pos/presentation/screens/register/outbox_activity_controller.h"
#include "pos/presentation/screens/root/screen_entries.h"

#include <QWidget>

class KestroAsyncButton;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// "Offline Sync Queue": the newest outbox rows with their status, how many
// wait and how many were given up, and "Sync All Now". It only reads the
// queue; the sync service sends it.
class OutboxActivitySheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 640;

    OutboxActivitySheet(OutboxRepository& outbox, OutboxSyncService& sync, QWidget* parent = nullptr);

    static QCoro::Task<> show(QWidget* context, OutboxRepository& outbox, OutboxSyncService& sync);

    OutboxActivityController& controller() { return *_controller; }
    // The widgets the modal container puts in its header and footer.
    QWidget* refreshButton() const { return _refresh; }
    QWidget* footer() const { return _footer; }

private:
    QWidget* _buildEmpty();
    QWidget* _buildRow(const OutboxItem& item, QWidget* parent);
    void _render();

    OutboxActivityController* _controller;
    QWidget* _refresh;
    QWidget* _footer;
    KestroAsyncButton* _syncNow;
    QLabel* _subtitle = nullptr;
    QStackedWidget* _body;
    QWidget* _rows;
    QVBoxLayout* _rowsLayout;
};

// The entry the register's top bar opens the sheet through.
SheetEntry outboxActivitySheetEntryFor(ProviderContainer& container);
