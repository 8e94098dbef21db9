#include "ui/launch_screen.h"

#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QLabel>
#include <QVBoxLayout>

LaunchScreen::LaunchScreen(QWidget* parent)
    : QWidget(parent)
    , _message(new QLabel(QStringLiteral("Kestro POS"), this))
{
    _message->setObjectName(QStringLiteral("startupScreen"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    // The layout keeps the margins: a label's own are dropped when the style
    // polishes it at a size smaller than they are.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sideMargin, sideMargin, sideMargin, sideMargin);
    column->addWidget(_message);
}

void LaunchScreen::showFailure(const QString& message)
{
    _message->setFont(AppTypography::bodyLarge().font());
    // Before the theme is applied only the palette colours text; after, the
    // theme's own style gives labels the same primary text colour.
    QPalette palette = _message->palette();
    palette.setColor(QPalette::WindowText, KestroColorsBuildContext::colors(this).textPrimary);
    _message->setPalette(palette);
    _message->setText(message);
    show();
}
