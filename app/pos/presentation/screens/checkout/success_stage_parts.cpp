#include "pos/presentation/screens/checkout/success_stage_parts.h"

#include "core/controls/kestro_async_button.h"
#include "core/theme/app_icons.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QWidget>

namespace {

// A band painted in a light tint of one colour role of the theme in force.
class TintedBand : public QWidget {
public:
    TintedBand(KestroColorRole tint, QWidget* parent)
        : QWidget(parent)
        , _tint(tint)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QColor color = KestroColorsBuildContext::colors(this).*_tint;
        color.setAlphaF(0.12);
        QPainter(this).fillRect(rect(), color);
    }

private:
    KestroColorRole _tint;
};

} // namespace

namespace SuccessStageParts {

ThemedLabel* label(const QString& text, TextStyle style, KestroColorRole color, const char* objectName, QWidget* parent)
{
    auto* created = new ThemedLabel(text, std::move(style), color, parent);
    created->setObjectName(QString::fromLatin1(objectName));
    created->setWordWrap(true);
    created->setAlignment(Qt::AlignCenter);
    return created;
}

KestroAsyncButton* button(const QString& text, const QString& icon, KestroButtonVariant variant, const char* objectName,
                          QWidget* parent)
{
    auto* created = new KestroAsyncButton(text, parent);
    created->setObjectName(QString::fromLatin1(objectName));
    created->setVariant(variant);
    created->setExpanded(true);
    created->setIcon(AppIcons::icon(icon,
                                    variant == KestroButtonVariant::outline
                                        ? KestroColorsBuildContext::colors(parent).textPrimary
                                        : QColor(Qt::white)));
    return created;
}

QWidget* headingBand(KestroColorRole tint, QWidget* parent)
{
    return new TintedBand(tint, parent);
}

} // namespace SuccessStageParts
