#pragma once

#include "sheet_pages.h"

#include "core/platform/url_opener_client.h"
#include "core/services/app_version_service.h"
#include "core/utils/clock.h"
#include "pos/providers/ui_scale_notifier.h"

#include "engine/messenger.h"

#include <QList>
#include <QObject>
#include <QStringList>

// Every page of the sheet and what the pages are built with. What a page
// starts (a sign-in, a count read from the database) runs in sessions kept
// until the catalogue goes, so make it after the application and let it go
// before. Pages keep a database and preferences: point the data folders at a
// place of their own first.
class SheetCatalogue {
public:
    SheetCatalogue();
    ~SheetCatalogue();
    SheetCatalogue(const SheetCatalogue&) = delete;
    SheetCatalogue& operator=(const SheetCatalogue&) = delete;

    // The names of every page, in the sheet's order.
    static QStringList pageNames();

    const QList<SheetPage>& pages() const;
    // The page of that name; throws std::out_of_range when there is none.
    const SheetPage& page(const QString& name) const;

private:
    // Nothing answers the platform channels: no button is pressed here.
    Messenger _messenger;
    UrlOpenerClient _opener{_messenger};
    AppVersionService _versions;
    // Held in memory: nothing the sheet taps is stored.
    UiScaleNotifier _scale{nullptr, nullptr};
    const SystemClock _clock;
    SheetCollaborators _collaborators{_opener, _versions, _scale, _clock};
    QObject _sessions;
    QList<SheetPage> _pages;
};
