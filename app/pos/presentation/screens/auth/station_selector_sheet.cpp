/*
 * Shows the station selector as a sheet with a fixed header and a body that displays one of three
 * pages: spinner, error or lists. StationSelectorController holds the state and the texts; each
 * changed signal leads to _render, which picks the page and, for the lists, builds all cards anew.
 * Taps go back to the controller by index, so a card's index must match the position in the
 * controller's current lists. A successful switch or the close button completes the route, which
 * ends the wait in show.
 */
#include "pos/presentation/screens/auth/station_selector_sheet.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_choice_card.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_spinner.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/themed_label.h"
#include "core/state/provider_container.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/station_coordinator.h"
#include "ui/route.h"
#include "ui/sheet_route.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString source = QStringLiteral("StationSelectorSheet");

// The values double as page indexes in the stacked widget, so their order must match the order in
// which the constructor inserts the pages.
enum BodyPage { loadingPage, errorPage, listsPage };

} // namespace

// The controller is a child of the sheet and starts loading while it is being constructed. The
// list layout is built on _lists, and since members are initialised in the order of their
// declaration, _lists has to be declared before it.
StationSelectorSheet::StationSelectorSheet(AuthNotifier& auth, StationCoordinator& stations,
                                           const TerminalConfigService& config, QWidget* parent)
    : QWidget(parent)
    , _controller(new StationSelectorController(auth, stations, config, this))
    , _current(new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, this))
    , _body(new QStackedWidget(this))
    , _lists(new QWidget(this))
    , _listsLayout(new QVBoxLayout(_lists))
{
    setObjectName(QStringLiteral("stationSelectorSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    auto* header = new QHBoxLayout();
    header->addWidget(new IconView(QStringLiteral("storefront"), 28, &KestroColorsExtension::accentStrong, this));
    auto* titles = new QVBoxLayout();
    titles->addWidget(new ThemedLabel(QStringLiteral("Switch Station"), AppTypography::titleLarge(),
                                      &KestroColorsExtension::textPrimary, this));
    _current->setObjectName(QStringLiteral("stationCurrentLine"));
    titles->addWidget(_current);
    header->addLayout(titles, 1);
    auto* close = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("stationCloseButton"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        // The sheet may not be inside a route, so the lookup is tested first. Completing without a
        // value is enough, as show drops the result.
        if (Route* route = Route::of(this)) {
            route->complete();
        }
    });
    header->addWidget(close);
    column->addLayout(header);

    auto* loading = new QWidget(_body);
    loading->setObjectName(QStringLiteral("stationLoading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new KestroSpinner(32, &KestroColorsExtension::accentStrong, loading), 0, Qt::AlignCenter);
    // Inserted in rising order, since an index beyond the current count would only append the
    // page.
    _body->insertWidget(loadingPage, loading);
    _body->insertWidget(errorPage, _buildError());
    _body->insertWidget(listsPage, pageScrollArea(_lists, _body));
    column->addWidget(_body, 1);

    connect(_controller, &NotifierBase::changed, this, &StationSelectorSheet::_render);
    // The controller began its load before the signal was connected, so the state it has reached
    // by now is drawn by hand.
    _render();
}

// Also sets _error, which _render writes to, so the error page has to be built before the first
// render.
QWidget* StationSelectorSheet::_buildError()
{
    auto* box = new QWidget(_body);
    auto* column = new QVBoxLayout(box);
    column->addStretch();
    _error = new ThemedLabel(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::danger, box);
    _error->setObjectName(QStringLiteral("stationErrorText"));
    _error->setWordWrap(true);
    _error->setAlignment(Qt::AlignCenter);
    column->addWidget(_error);
    auto* retry = new KestroTextButton(QStringLiteral("Retry"), &KestroColorsExtension::accentStrong,
                                       QStringLiteral("refresh"), box);
    retry->setOutlined(true);
    retry->setObjectName(QStringLiteral("stationRetryButton"));
    // Retry always reloads the locations, also after a failed switch; the user then picks the
    // terminal again from the fresh list.
    connect(retry, &QAbstractButton::clicked, this, [this] { runDetached(_controller->loadLocations(), source); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

// Builds the common look of location and terminal cards. The mark sets the chosen state, the
// icon's colour and the title's style together, so they cannot disagree.
KestroChoiceCard* StationSelectorSheet::_card(const QString& objectName, const QString& icon, const QString& title,
                                              const QString& line, bool isMarked, QWidget* trailing, QWidget* parent)
{
    auto* card = new KestroChoiceCard(parent);
    card->setObjectName(objectName);
    card->setText(title);
    card->setChosen(isMarked);
    card->setMinimumHeight(64);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->addWidget(new IconView(
        icon, 24, isMarked ? &KestroColorsExtension::accentStrong : &KestroColorsExtension::textSecondary, card));
    auto* texts = new QVBoxLayout();
    auto* name = new ThemedLabel(title, isMarked ? AppTypography::titleSmall() : AppTypography::bodyMedium(),
                                 &KestroColorsExtension::textPrimary, card);
    // Lets the mouse through to the card, so a press on the text counts as a press on the card.
    // The detail line below needs the same.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(name);
    auto* detail = new ThemedLabel(line, AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, card);
    detail->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    if (trailing != nullptr) {
        // Adding it to the card's layout makes the card its parent, so the badge or button is
        // deleted together with the card. Null leaves the row without one.
        row->addWidget(trailing);
    }
    return card;
}

void StationSelectorSheet::_render()
{
    const StationSelectorState& state = _controller->state();
    _current->setText(_controller->currentLine());
    // Loading is tested first, then the error, and both return before the lists are touched. The
    // old cards therefore stay alive behind the other page during a switch, including the button
    // whose handler is still waiting for the result.
    if (state.isLoading) {
        _body->setCurrentIndex(loadingPage);
        return;
    }
    if (state.errorText) {
        _error->setText(*state.errorText);
        _body->setCurrentIndex(errorPage);
        return;
    }
    // takeAt returns null once the layout is empty, which ends the loop. It hands over only the
    // layout item, so the widget has to be disposed of separately; the closing stretch is an item
    // without a widget.
    while (QLayoutItem* item = _listsLayout->takeAt(0)) {
        // Later: the tap that asked for this render may come from one of them.
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, and a widget out of the layout keeps its old
            // place until then, so it is hidden to not show among the new cards.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    _listsLayout->addWidget(new ThemedLabel(QStringLiteral("SELECT BRANCH LOCATION"), AppTypography::labelMedium(),
                                            &KestroColorsExtension::textSecondary, _lists));
    const QList<LocationCardView> locations = _controller->locationCards();
    for (int index = 0; index < locations.size(); ++index) {
        const LocationCardView& location = locations.at(index);
        // Created only for the stored location; for the others _card gets null and adds nothing at
        // the end of the row.
        KestroBadge* active = nullptr;
        if (location.isActive) {
            active = new KestroBadge(QStringLiteral("ACTIVE"), KestroBadgeVariant::success, _lists);
        }
        KestroChoiceCard* card = _card(QStringLiteral("stationLocation_%1").arg(index), QStringLiteral("store"),
                                       location.name, location.subtitle, location.isSelected, active, _lists);
        card->setShowsRadio(true);
        // The index is captured by value, because the loop variable is gone by the time of a tap.
        // Selecting changes the state and so leads back into _render, which replaces this very
        // card.
        connect(card, &QAbstractButton::clicked, this, [this, index] { _controller->selectLocation(index); });
        _listsLayout->addWidget(card);
    }
    if (const std::optional<QString> heading = _controller->terminalHeading()) {
        _listsLayout->addWidget(
            new ThemedLabel(*heading, AppTypography::labelMedium(), &KestroColorsExtension::textSecondary, _lists));
    }
    // Notice and terminal cards exclude each other, so when this block runs the loop below finds
    // nothing to add.
    if (const std::optional<QString> notice = _controller->terminalNotice()) {
        auto* text = new ThemedLabel(*notice, AppTypography::bodyMedium(), &KestroColorsExtension::danger, _lists);
        text->setObjectName(QStringLiteral("stationTerminalNotice"));
        text->setWordWrap(true);
        _listsLayout->addWidget(text);
        auto* retry = new KestroTextButton(QStringLiteral("Retry"), &KestroColorsExtension::accentStrong,
                                           QStringLiteral("refresh"), _lists);
        retry->setOutlined(true);
        retry->setObjectName(QStringLiteral("stationTerminalRetryButton"));
        connect(retry, &QAbstractButton::clicked, this, [this] { runDetached(_controller->loadLocations(), source); });
        _listsLayout->addWidget(retry, 0, Qt::AlignLeft);
    }
    const QList<TerminalCardView> terminals = _controller->terminalCards();
    for (int index = 0; index < terminals.size(); ++index) {
        const TerminalCardView& terminal = terminals.at(index);
        QWidget* trailing = nullptr;
        // The current terminal gets a badge in the place where the others have their switch
        // button.
        if (terminal.isCurrent) {
            auto* current = new KestroBadge(QStringLiteral("CURRENT"), KestroBadgeVariant::success, _lists);
            current->setIcon(AppIcons::icon(QStringLiteral("check")));
            trailing = current;
        } else {
            auto* here = new KestroAsyncButton(QStringLiteral("Switch Here"), _lists);
            here->setObjectName(QStringLiteral("stationSwitchHere_%1").arg(index));
            // The task is returned to the button and not detached, so the button can follow the
            // switch until it ends.
            here->setOnPressed([this, index] { return _switchTo(index); });
            trailing = here;
        }
        KestroChoiceCard* card = _card(QStringLiteral("stationTerminal_%1").arg(index), QStringLiteral("point_of_sale"),
                                       terminal.name, terminal.subtitle, terminal.isCurrent, trailing, _lists);
        // A tap on the card starts the same switch as its button, but detached, as a clicked
        // signal takes no task. Should both be triggered, the controller turns the second away
        // while the first is loading.
        connect(card, &QAbstractButton::clicked, this, [this, index] { runDetached(_switchTo(index), source); });
        _listsLayout->addWidget(card);
    }
    // Takes up the spare height below the last card, so a short list stays at the top.
    _listsLayout->addStretch();
    _body->setCurrentIndex(listsPage);
}

QCoro::Task<> StationSelectorSheet::_switchTo(int terminal)
{
    // The sheet can be closed and destroyed during the wait, so it is looked at only through the
    // guarded pointer afterwards. If the switch fails, the route is left open and the controller's
    // error appears in the sheet.
    const QPointer<StationSelectorSheet> self(this);
    const bool isSwitched = co_await _controller->switchTo(terminal);
    if (isSwitched && self) {
        if (Route* route = Route::of(self)) {
            route->complete();
        }
    }
}

QCoro::Task<> StationSelectorSheet::show(QWidget* context, AuthNotifier& auth, StationCoordinator& stations,
                                         const TerminalConfigService& config)
{
    SheetOptions options;
    options.maxHeightFraction = 0.85;
    // Waits until the sheet is closed. The result is discarded, so the caller is not told whether
    // the station was switched or the sheet merely dismissed.
    co_await showSheet<bool>(context, new StationSelectorSheet(auth, stations, config), options);
}

SheetEntry stationSelectorSheetEntryFor(ProviderContainer& container)
{
    // The providers are read once, when the entry is made, and not at each opening. The objects
    // behind these pointers must therefore live as long as the entry can be used.
    AuthNotifier* auth = &container.read(authProvider);
    StationCoordinator* stations = &container.read(stationCoordinatorProvider);
    const TerminalConfigService* config = &container.read(terminalConfigServiceProvider);
    // The lambda is no coroutine itself: it passes the objects on by reference and returns the
    // task of show, so the running task does not depend on the captures.
    return SheetEntry{[auth, stations, config](QWidget* context) {
        return StationSelectorSheet::show(context, *auth, *stations, *config);
    }};
}
