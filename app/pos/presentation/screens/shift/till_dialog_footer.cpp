/*
 * Supplies the closing and footer parts that till dialogs share. Cancel goes through the same
 * route lookup as any other close, with an empty result.
 */
#include "pos/presentation/screens/shift/till_dialog_footer.h"

#include "core/controls/kestro_text_button.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QPointer>

void closeRouteOf(QWidget* content, std::any result)
{
    if (Route* route = Route::of(content)) {
        route->complete(std::move(result));
    }
}

KestroTextButton* makeCancelButton(QWidget* content, const QString& objectName)
{
    auto* cancel = new KestroTextButton(QStringLiteral("Cancel"), &KestroColorsExtension::textSecondary);
    cancel->setObjectName(objectName);
    // With the content as context, the connection ends when it is destroyed, so the captured
    // pointer is not used afterwards.
    QObject::connect(cancel, &QAbstractButton::clicked, content, [content] { closeRouteOf(content); });
    return cancel;
}

QWidget* makeTillFooter(QWidget* leading, const QList<QWidget*>& trailing)
{
    // Created without a parent; the caller must place it in a layout or own it.
    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    if (leading != nullptr) {
        row->addWidget(leading);
    }
    row->addStretch(1);
    for (QWidget* button : trailing) {
        row->addWidget(button);
    }
    return footer;
}
