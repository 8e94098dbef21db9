/*
 * Shows a version string that arrives later. The constructor starts _load detached; _load then
 * fills in the text and shows the label, or logs a std::exception and leaves it hidden.
 */
#include "core/controls/app_version_text.h"

#include "core/theme/app_typography.h"
#include "core/theme/ui_scale_build_context.h"
#include "core/utils/detached_task.h"

#include <QDebug>
#include <QEvent>
#include <QPointer>

#include <exception>

AppVersionText::AppVersionText(QString prefix, QCoro::Task<QString> version, QWidget* parent)
    : QLabel(parent)
    , _prefix(std::move(prefix))
{
    setObjectName(QStringLiteral("kestroVersionText"));
    setAlignment(Qt::AlignCenter);
    // An explicit hide keeps the label out of sight when its parent is shown, until _load calls
    // show().
    hide();
    runDetached(_load(std::move(version)), QStringLiteral("AppVersionText"));
}

QSize AppVersionText::sizeHint() const
{
    return text().isEmpty() ? QSize(0, 0) : QLabel::sizeHint();
}

QSize AppVersionText::minimumSizeHint() const
{
    return text().isEmpty() ? QSize(0, 0) : QLabel::minimumSizeHint();
}

bool AppVersionText::event(QEvent* event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        setFont(AppTypography::caption().font(UiScaleBuildContext::textScale(this)));
    }
    return QLabel::event(event);
}

QCoro::Task<> AppVersionText::_load(QCoro::Task<QString> version)
{
    // The label may be destroyed while the version is awaited. The guard then reads null, so
    // nothing after the co_await may use this directly.
    const QPointer<AppVersionText> self(this);
    QString text;
    try {
        text = co_await std::move(version);
    } catch (const std::exception& error) {
        qDebug().noquote()
            << QStringLiteral("ℹ️ [AppVersionText]: Version unavailable: %1").arg(QString::fromUtf8(error.what()));
        co_return;
    }
    if (self) {
        self->setText(self->_prefix + text);
        self->show();
    }
}
