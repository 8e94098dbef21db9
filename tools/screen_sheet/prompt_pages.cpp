/*
 * Makes the pictures of the two update prompts, the display preferences and the damaged data
 * warning. Each page is a name with a builder that runs later; all builders but the banner's get a
 * navigator from screenWith() and push one route on it. Those builders hold the collaborators by
 * reference, so the collaborators must live until the last page is drawn. The banner page instead
 * puts a whole screen under the banner in a widget of its own.
 */
#include "sheet_pages.h"

#include "sheet_backdrop.h"

#include "core/services/app_version_manifest.h"
#include "pos/presentation/components/damaged_data_banner.h"
#include "pos/presentation/screens/register/display_preferences_sheet.h"
#include "pos/presentation/screens/update/force_update_barrier_screen.h"
#include "pos/presentation/screens/update/update_available_dialog.h"
#include "ui/dialog_route.h"
#include "ui/page_route.h"
#include "ui/sheet_route.h"

#include <QVBoxLayout>

namespace {

const QString releaseNotes = QStringLiteral("• Split bills by seat from the ticket panel.\n"
                                            "• Kitchen dockets print table and round in large type.\n"
                                            "• Card terminal pairing survives a restart.\n"
                                            "• Faster catalogue search on large menus.\n"
                                            "• The till report shows paid-outs by reason.\n"
                                            "• Fixes a rare freeze when the printer is offline.");

AppVersionManifest manifest(bool isMandatory, bool hasNotes)
{
    // The minimum version and the force flag move together: a mandatory update has minimum 2.5.0
    // and the flag set, an optional one 2.0.0 and the flag clear, both with 2.6.0 as the latest.
    // Without notes the field is an empty string.
    AppVersionManifest policy;
    policy.latestVersion = QStringLiteral("2.6.0");
    policy.minSupportedVersion = isMandatory ? QStringLiteral("2.5.0") : QStringLiteral("2.0.0");
    policy.downloadUrl = QStringLiteral("https://downloads.kestro.test/pos/2.6.0");
    policy.releaseNotes = hasNotes ? releaseNotes : QString();
    policy.forceUpdate = isMandatory;
    return policy;
}

QCoro::Task<int> threeWaiting()
{
    // Finishes without suspending, so the barrier can have its count of 3 as soon as it asks.
    co_return 3;
}

SheetPage updateAvailable(SheetCollaborators& collaborators, bool hasNotes)
{
    // The name depends on the notes, so the two variants do not share one.
    return {hasNotes ? QStringLiteral("update_available") : QStringLiteral("update_available_no_notes"),
            [&collaborators, hasNotes](const AppTheme& theme, QSize window) -> std::unique_ptr<QWidget> {
                return screenWith(theme, window, [&collaborators, hasNotes](Navigator& navigator) {
                    navigator.push(new DialogRoute(new UpdateAvailableDialog(
                        manifest(false, hasNotes), collaborators.opener, collaborators.versions)));
                });
            }};
}

SheetPage forceUpdate(SheetCollaborators& collaborators, bool hasNotes)
{
    return {hasNotes ? QStringLiteral("force_update") : QStringLiteral("force_update_no_notes"),
            [&collaborators, hasNotes](const AppTheme& theme, QSize window) -> std::unique_ptr<QWidget> {
                return screenWith(theme, window, [&collaborators, hasNotes](Navigator& navigator) {
                    // The barrier takes the place of every route, where the optional dialog is
                    // pushed over the screen.
                    navigator.pushAndRemoveAll(new PageRoute(new ForceUpdateBarrierScreen(
                        manifest(true, hasNotes), collaborators.opener, [] { return threeWaiting(); },
                        collaborators.clock)));
                });
            }};
}

SheetPage displayPreferences(SheetCollaborators& collaborators)
{
    return {QStringLiteral("display_preferences"),
            [&collaborators](const AppTheme& theme, QSize window) -> std::unique_ptr<QWidget> {
                return screenWith(theme, window, [&collaborators](Navigator& navigator) {
                    // The sheet's own options() are passed to the route, so the picture follows
                    // what the class declares.
                    navigator.push(new SheetRoute(new DisplayPreferencesSheet(collaborators.scale),
                                                  DisplayPreferencesSheet::options()));
                });
            }};
}

// The warning over a screen as the root places it: above everything the
// navigator shows.
SheetPage damagedDataBanner()
{
    return {QStringLiteral("damaged_data_banner"), [](const AppTheme& theme, QSize window) -> std::unique_ptr<QWidget> {
                auto root = std::make_unique<QWidget>();
                auto* layout = new QVBoxLayout(root.get());
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(0);
                // The page is a top-level window here: a size limit on it is a
                // hint the offscreen platform cannot pass on, and warns.
                layout->setSizeConstraint(QLayout::SetNoConstraint);
                layout->addWidget(new DamagedDataBanner(root.get()));
                // release() gives up the pointer because the layout hands the screen to `root`,
                // which then deletes it. Stretch 1 gives the screen all the height the banner
                // leaves.
                layout->addWidget(screenWith(theme, window, [](Navigator&) {}).release(), 1);
                root->resize(window);
                return root;
            }};
}

} // namespace

QList<SheetPage> SheetPages::prompts(SheetCollaborators& collaborators)
{
    return {
        updateAvailable(collaborators, true), updateAvailable(collaborators, false), forceUpdate(collaborators, true),
        forceUpdate(collaborators, false),    displayPreferences(collaborators),     damagedDataBanner(),
    };
}
