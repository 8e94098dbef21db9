#include "sheet_picture.h"

#include "ui/fluid_modal_container.h"
#include "ui/route.h"

#include <QApplication>

namespace {

// Where a dialog would put a modal card the page holds outside any route:
// centred at the top, sized by its own rules once the theme has set its fonts.
void placeLooseCards(QWidget& page)
{
    for (auto* card : page.findChildren<FluidModalContainer*>()) {
        if (Route::of(card) == nullptr) {
            const QSize size = card->sizeHint();
            card->setGeometry((card->parentWidget()->width() - size.width()) / 2, 16, size.width(), size.height());
        }
    }
}

} // namespace

QString SheetPicture::name() const
{
    QString text = page->name + QLatin1Char('_') + themeName;
    if (window.has_value()) {
        text += QStringLiteral("_%1x%2").arg(window->width()).arg(window->height());
    }
    return text;
}

std::unique_ptr<QWidget> SheetPicture::show() const
{
    // As the register does: the theme is the whole application's, set before its screens are made.
    theme.applyToApplication();
    std::unique_ptr<QWidget> widget = page->build(theme, window.value_or(QSize()));
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    QApplication::processEvents();
    placeLooseCards(*widget);
    // What the first turns started (a count read from the database, for one)
    // changes widgets, whose layouts then need turns of their own.
    for (int turn = 0; turn < 3; ++turn) {
        QApplication::processEvents();
    }
    return widget;
}

QList<SheetPicture> picturesOf(const SheetPage& page)
{
    QList<SheetPicture> pictures;
    const struct {
        const char* name;
        AppTheme theme;
    } themes[] = {{"light", AppTheme::light()}, {"dark", AppTheme::dark()}};
    for (const auto& theme : themes) {
        const QString themeName = QString::fromLatin1(theme.name);
        if (page.hasOwnSize) {
            pictures.append({&page, themeName, theme.theme, std::nullopt});
            continue;
        }
        for (const QSize window : counterWindows) {
            pictures.append({&page, themeName, theme.theme, window});
        }
    }
    return pictures;
}
