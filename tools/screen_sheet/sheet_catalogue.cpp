/*
 * Gathers the pages of each group into one list on construction, then serves that list whole or by
 * name. Builders such as the sign-in ones keep references to the catalogue's sessions and clock,
 * so build a page only while its catalogue lives.
 */
#include "sheet_catalogue.h"

#include "orders_pages.h"
#include "printer_failure_pages.h"
#include "printer_pages.h"
#include "register_pages.h"
#include "snack_bar_pages.h"
#include "till_pages.h"

#include <stdexcept>

SheetCatalogue::SheetCatalogue()
{
    _pages = {SheetPages::controls()};
    _pages += SheetPages::prompts(_collaborators);
    _pages += SheetPages::signIn(_sessions, _clock);
    _pages += SheetPages::customers(_sessions);
    _pages += PrinterPages::all(_sessions);
    _pages += SheetPages::till(_sessions);
    _pages += SheetPages::printerFailure(_clock);
    _pages += SheetPages::snackBars(_clock);
    _pages += SheetPages::checkout(_sessions, _clock);
    _pages += SheetPages::registerPages(_sessions);
    _pages += SheetPages::orders(_sessions);
}

SheetCatalogue::~SheetCatalogue() = default;

QStringList SheetCatalogue::pageNames()
{
    QStringList names;
    // A whole catalogue is made for its names and goes when the call ends, so this needs the same
    // set-up as a lasting one.
    const SheetCatalogue catalogue;
    for (const SheetPage& page : catalogue.pages()) {
        names.append(page.name);
    }
    return names;
}

const QList<SheetPage>& SheetCatalogue::pages() const
{
    return _pages;
}

const SheetPage& SheetCatalogue::page(const QString& name) const
{
    // The first match wins: a second page of the same name could not be reached here.
    for (const SheetPage& page : _pages) {
        if (page.name == name) {
            return page;
        }
    }
    throw std::out_of_range("no page " + name.toStdString() + " in the screen sheet");
}
