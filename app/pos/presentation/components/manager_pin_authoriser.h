/*
 * Adapts the manager dialog to the ManagerAuthoriser interface, so that code asking for consent
 * through it handles no dialog itself.
 */
#pragma once

#include "pos/presentation/components/manager_pin_dialog.h"
#include "pos/services/manager_authoriser.h"

#include <QPointer>
#include <QWidget>

// A supervisor's consent asked through the manager dialog over one screen.
class ManagerPinAuthoriser : public ManagerAuthoriser {
public:
    ManagerPinAuthoriser(QWidget* context, ManagerPinDialogServices services);

    QCoro::Task<bool> approve(QString description, QString actionType, double impactAmount = 0) override;
    QCoro::Task<std::optional<QString>> pinFor(QString description, QString actionType,
                                               double impactAmount = 0) override;
    QCoro::Task<std::optional<ManagerAuthorizationResult>> authorise(QString description, double impactAmount) override;

private:
    // Turns null by itself when the screen is destroyed.
    QPointer<QWidget> _context;
    // Holds references, so the objects behind them must outlive this one.
    ManagerPinDialogServices _services;
};
