#pragma once

#include "sheet_pages.h"

#include "core/theme/app_theme.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

// One picture of the sheet: a page in one theme, for one counter window (or
// at the page's own size).
struct SheetPicture {
    const SheetPage* page = nullptr;
    QString themeName; // "light" or "dark"
    AppTheme theme;
    std::optional<QSize> window; // none: the page's own size

    // "<page>_<theme>", and "_<width>x<height>" for a window.
    QString name() const;
    // The page built, themed and laid out as if shown, without a window on
    // any screen.
    std::unique_ptr<QWidget> show() const;
};

// Every picture of `page`: both themes, each counter window unless the page
// has a size of its own.
QList<SheetPicture> picturesOf(const SheetPage& page);
