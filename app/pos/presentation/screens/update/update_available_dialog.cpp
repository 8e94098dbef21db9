/*
 * Builds the prompt for an optional update and closes it once the user's choice has been carried
 * out. show() is the way in: it creates the dialog and waits for the dialog's route to end. The
 * constructor stacks header, notes and buttons in one column, taking the version and notes from
 * the controller. Both buttons run a coroutine that awaits the controller and then goes through
 * _closeIfShown(), which completes the route and so lets show() return.
 */
#include "pos/presentation/screens/update/update_available_dialog.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/screens/update/update_prompt_style.h"
#include "ui/dialog_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int padding = 24;
constexpr int symbolSize = 28;
constexpr double cornerRadius = 16;

} // namespace

UpdateAvailableDialog::UpdateAvailableDialog(AppVersionManifest manifest, UrlOpenerClient& opener,
                                             AppVersionService& versions, QWidget* parent)
    : KestroDialogFrame({.radius = cornerRadius}, parent)
    , _controller(std::move(manifest), opener, versions)
{
    setObjectName(QStringLiteral("updateAvailableDialog"));
    setMaximumWidth(maxWidth);
    UpdatePromptStyle::apply(*this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(16);
    column->addWidget(_buildHeader());
    // Without notes the panel is left out altogether, so the column has no empty box between
    // header and buttons. The notes get no heading here, hence the nullopt.
    if (const std::optional<QString> notes = _controller.releaseNotes()) {
        column->addWidget(UpdatePromptStyle::notesPanel(*notes, notesMaxHeight, std::nullopt, this));
    }
    column->addWidget(_buildButtons());
}

QCoro::Task<> UpdateAvailableDialog::show(QWidget* context, AppVersionManifest manifest, UrlOpenerClient& opener,
                                          AppVersionService& versions)
{
    auto* dialog = new UpdateAvailableDialog(std::move(manifest), opener, versions);
    // Named first: a braced temporary inside a co_await is destroyed twice under GCC 12.
    DialogOptions options{.barrierDismissible = true, .barrierColor = std::nullopt};
    // The answer is dropped: a button and a tap on the barrier both just end the wait, and what
    // the user chose has been handled by the controller.
    co_await showDialog<bool>(context, dialog, std::move(options));
}

QSize UpdateAvailableDialog::sizeHint() const
{
    // The height is asked for at the full width because the labels wrap: at a narrower width they
    // would need more lines and the hint would come out too high.
    return {maxWidth, heightForWidth(maxWidth)};
}

QWidget* UpdateAvailableDialog::_buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new IconView(QStringLiteral("system_update"), symbolSize, &KestroColorsExtension::accent, header), 0,
                   Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* title = UpdatePromptStyle::label(UpdateAvailableController::title, AppTypography::titleLarge(),
                                           &KestroColorsExtension::textPrimary, header);
    title->setObjectName(QStringLiteral("updateTitle"));
    texts->addWidget(title);
    auto* version = UpdatePromptStyle::label(_controller.versionText(), AppTypography::bodyMedium(),
                                             &KestroColorsExtension::textSecondary, header);
    version->setObjectName(QStringLiteral("updateVersion"));
    texts->addWidget(version);
    // The stretch of 1 gives the texts all the width the symbol leaves, so long lines wrap there.
    row->addLayout(texts, 1);
    return header;
}

QWidget* UpdateAvailableDialog::_buildButtons()
{
    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(12);
    row->addStretch();
    auto* remind = new KestroAsyncButton(UpdateAvailableController::remindLaterLabel, buttons);
    remind->setObjectName(QStringLiteral("remindLaterButton"));
    remind->setVariant(KestroButtonVariant::outline);
    // Capturing this works because the button is a descendant of the dialog and is destroyed with
    // it.
    remind->setOnPressed([this] { return _snooze(); });
    row->addWidget(remind);
    auto* update = new KestroAsyncButton(UpdateAvailableController::updateNowLabel, buttons);
    update->setObjectName(QStringLiteral("updateNowButton"));
    update->setIcon(AppIcons::icon(QStringLiteral("download")));
    update->setOnPressed([this] { return _launchDownloadUrl(); });
    row->addWidget(update);
    return buttons;
}

QCoro::Task<> UpdateAvailableDialog::_launchDownloadUrl()
{
    // The dialog can be destroyed while the launch is awaited, for instance when its route is
    // removed. The guarded pointer is then null, and nothing after the await may touch this
    // without checking it.
    const QPointer<UpdateAvailableDialog> self(this);
    const bool closes = co_await _controller.launchDownload();
    // A false answer from the controller leaves the dialog open, so the user can try again or put
    // the update off.
    if (closes && self) {
        self->_closeIfShown();
    }
}

QCoro::Task<> UpdateAvailableDialog::_snooze()
{
    const QPointer<UpdateAvailableDialog> self(this);
    co_await _controller.snooze();
    if (self) {
        self->_closeIfShown();
    }
}

void UpdateAvailableDialog::_closeIfShown()
{
    // The dialog may already have been closed by a tap beside it while the coroutine waited, so
    // the route is completed just when there is one and the dialog is still mounted.
    if (Route* route = Route::of(this); route != nullptr && Route::isMounted(this)) {
        route->complete();
    }
}
