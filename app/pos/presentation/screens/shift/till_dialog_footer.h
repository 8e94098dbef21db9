#pragma once

#include <QList>
#include <QString>

#include <any>

class QWidget;
class KestroTextButton;

// Closes the dialog or sheet holding `content` with `result` (empty: none);
// nothing when it is no longer shown.
void closeRouteOf(QWidget* content, std::any result = {});

// "Cancel" of a till dialog: closes the dialog holding `content` with none.
KestroTextButton* makeCancelButton(QWidget* content, const QString& objectName);

// The footer bar of a till dialog: `leading` at the left when given, the
// `trailing` buttons at the right, in order.
QWidget* makeTillFooter(QWidget* leading, const QList<QWidget*>& trailing);
