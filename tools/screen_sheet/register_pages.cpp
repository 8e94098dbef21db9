/*
 * Makes the pictures of the register: the whole screen in several states, and its pickers, dialogs
 * and tiles by themselves. A whole-screen page first builds a RegisterSession, which fills the
 * local caches, signs in and loads the catalogue from them; then the scale is set, a Prepare
 * function fills the cart or sets the catalogue filter, and only then is the screen made. The
 * smaller pages need no session and work from fixed data. Builders run after registerPages() has
 * returned, so whatever they capture by reference must still exist.
 */
#include "register_pages.h"

#include "sheet_backdrop.h"
#include "sheet_terminal.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/models/order_detail.h"
#include "core/state/provider_container.h"
#include "core/utils/clock.h"
#include "pos/presentation/screens/register/cart_item_tile.h"
#include "pos/presentation/screens/register/cart_panel_dialogs.h"
#include "pos/presentation/screens/register/catalog_tile_model.h"
#include "pos/presentation/screens/register/catalog_tile_view.h"
#include "pos/presentation/screens/register/category_bar.h"
#include "pos/presentation/screens/register/custom_item_dialog.h"
#include "pos/presentation/screens/register/menu_item_card.h"
#include "pos/presentation/screens/register/menu_picture_cache.h"
#include "pos/presentation/screens/register/modifier_picker_sheet.h"
#include "pos/presentation/screens/register/register_screen_factory.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/ui_scale_notifier.h"
#include "pos/repositories/local_catalog_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "ui/dialog_route.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace {

constexpr QSize narrow(800, 1000);

MenuOptionValue choice(qint64 id, const char* name, double price = 0, bool isDefault = false)
{
    return MenuOptionValue{id, QString::fromUtf8(name), price, isDefault};
}

MenuOption group(qint64 id, const char* name, const char* type, QList<MenuOptionValue> values, bool isRequired)
{
    MenuOption option;
    option.menuOptionId = id;
    option.optionName = QString::fromUtf8(name);
    option.displayType = QString::fromUtf8(type);
    option.isRequired = isRequired;
    option.values = std::move(values);
    return option;
}

// The id doubles as the priority, so the menu's order by priority is its order by id. Each item
// gets exactly one category, which must be an id from sheetCategories().
MenuItem item(qint64 id, const char* name, double price, qint64 category)
{
    MenuItem menu;
    menu.id = id;
    menu.name = QString::fromUtf8(name);
    menu.price = price;
    menu.categoryIds = {category};
    menu.priority = id;
    return menu;
}

MenuItem karahi()
{
    MenuItem menu = item(101, "Chicken Karahi", 1450, 1);
    menu.description = QStringLiteral("Wok-cooked chicken in tomato and green chilli");
    // The two required groups each have a default, Half and Medium; the optional ones have none.
    // pickerPage() takes Extras by its position, 2, and the prepare functions repeat the value ids
    // 1002, 1004 and 1006 in their cart lines, so order and ids must stay in step.
    menu.options = {
        group(201, "Size", "radio", {choice(1001, "Half", 0, true), choice(1002, "Full", 1300)}, true),
        group(202, "Spice Level", "radio", {choice(1003, "Mild"), choice(1004, "Medium", 0, true), choice(1005, "Hot")},
              true),
        group(203, "Extras", "checkbox", {choice(1006, "Raita", 80), choice(1007, "Salad", 60)}, false),
        group(204, "Breads", "quantity", {choice(1008, "Garlic Naan", 150), choice(1009, "Roti", 40)}, false)};
    return menu;
}

// A menu with every stock state: untracked, low, plenty and sold out.
QList<MenuItem> sheetMenu()
{
    // Callers pick items by position in the returned list: 0 is Chicken Karahi, 1 Mutton Handi, 4
    // Garlic Naan, 5 Roti and 6 Mint Lemonade. An item put in before one of these shifts those
    // uses and the tickets in the pictures.
    MenuItem kebab = item(201, "Seekh Kebab (4 pcs)", 950, 2);
    kebab.isTracked = true;
    kebab.stockQty = 4;
    MenuItem tikka = item(202, "Chicken Tikka", 650, 2);
    tikka.isTracked = true;
    // 12.7 is not a whole number, so the tile gets a fractional stock to show.
    tikka.stockQty = 12.7;
    MenuItem roti = item(302, "Roti", 40, 3);
    roti.isAvailable = false;
    MenuItem chai = item(402, "Doodh Patti Chai", 120, 4);
    chai.options = {group(205, "Sugar", "radio", {choice(4001, "Regular", 0, true), choice(4002, "None")}, true)};
    return {karahi(), item(102, "Mutton Handi", 2200, 1), kebab, tikka, item(301, "Garlic Naan", 150, 3),
            roti,     item(401, "Mint Lemonade", 350, 4), chai};
}

QList<CategoryModel> sheetCategories()
{
    QList<CategoryModel> categories;
    // Only the first entry spells out std::pair; it fixes the element type, and the bare braces
    // after it convert to that. The ids match the categories used in sheetMenu().
    for (const auto& [id, name] : {std::pair{1, "Karahi & Handi"}, {2, "BBQ"}, {3, "Breads"}, {4, "Drinks"}}) {
        CategoryModel category;
        category.id = id;
        category.name = QString::fromUtf8(name);
        categories.append(category);
    }
    return categories;
}

// Staff as a terminal that signed in before caches them (PIN 1234).
Json cachedStaff()
{
    // The tenant id equals the 12 that RegisterSession gives its terminal and cacheBootstrap(). A
    // different PIN means changing pin_hash, pin_length and the digits typed in RegisterSession
    // together.
    return Json{{"tenant_id", 12},
                {"staff",
                 Json::array({Json{{"id", 7},
                                   {"name", "Bilal Ahmed"},
                                   {"role", "Cashier"},
                                   {"pin_hash", "6b123b650d9f7cd4eca6f9c5980b0db3cd80935e7d6d379a3a3365d6bbac0777"},
                                   {"pin_length", 4}}})}};
}

// No back end: every call fails at once, so the register runs on its cache;
// the customer directory answers empty. Its link is down too, so its drain
// leaves alone what other pages queued in the sheet's shared data folder.
class OfflineApi : public ApiClient {
public:
    QCoro::Task<Json> send(ApiRequest request) override
    {
        // Matches by prefix, so a search or a single customer below this path also gets a
        // successful empty list and not the connection failure.
        if (request.path.startsWith(QStringLiteral("/customers"))) {
            co_return Json{{"success", true}, {"data", Json::array()}};
        }
        HttpFailure failure;
        failure.kind = HttpFailureKind::connectionFailed;
        throw ApiException::fromHttpError(failure);
        co_return Json();
    }
};

// One terminal for one register picture: signed in offline, the till closed,
// the sheet's menu cached, with the companions that make suggestions.
class RegisterSession : public QObject {
public:
    RegisterSession(bool hasMenu, QObject* owner)
        : QObject(owner)
        , _terminal(Json{{"pos_tenant_id", 12},
                         {"pos_tenant_subdomain", "karahicorner"},
                         {"pos_location_id", 1},
                         {"pos_terminal_id", "1"},
                         {"pos_active_terminal_name", "Front Counter"}},
                    _api, true, SheetTerminal::Link::none)
    {
        // Both caches must be written before the sign-in and the catalogue load below, because
        // OfflineApi refuses those requests and the cache is then the only source.
        QCoro::waitFor(_container.read(localSettingsRepositoryProvider).cacheBootstrap(cachedStaff(), 12));
        // With no menu cached and the back end failing, loadCatalog() below has no source, which
        // gives the catalogue error page its state.
        if (hasMenu) {
            // The key is a menu item and the list holds its companions: Garlic Naan (301) leads to
            // Mint Lemonade (401) with a rate of 0.4. The ids come from sheetMenu().
            const QMap<qint64, QList<Json>> companions{
                {301, {Json{{"menu_id", 401}, {"attach_rate", 0.4}, {"reason", "Often with naan"}}}}};
            QCoro::waitFor(_container.read(localCatalogRepositoryProvider)
                               .cacheCatalog(companions, {Json{{"menu_id", 402}}}, sheetCategories(), sheetMenu()));
        }
        AuthNotifier& auth = _container.read(authProvider);
        QCoro::waitFor(auth.loadStaff());
        for (const StaffUser& member : auth.state().availableStaff) {
            auth.selectStaff(member);
        }
        for (const QChar digit : QStringLiteral("1234")) {
            auth.appendDigit(QString(digit));
        }
        // The sign-in may still be running after the last digit. Each wait ends at the next
        // change, which need not be the end of loading, so the flag is read again; if loading is
        // already over, nothing is waited for.
        while (auth.state().isLoading) {
            QCoro::waitFor(qCoro(&auth, &NotifierBase::changed));
        }
        QCoro::waitFor(_container.read(catalogProvider).loadCatalog());
    }

    ProviderContainer& container() { return _container; }
    template <typename T> T& read(const Provider<T>& provider) { return _container.read(provider); }

private:
    OfflineApi _api;
    SheetTerminal _terminal;
    ProviderContainer& _container = _terminal.container();
};

using Prepare = void (*)(RegisterSession& session);

// The register in the window, or in a narrower window of its own size.
SheetPage registerPage(QObject* sessions, const char* name, std::optional<QSize> narrowWindow, UiScale scale,
                       bool hasMenu, Prepare prepare)
{
    return SheetPage{
        QString::fromLatin1(name),
        [sessions, narrowWindow, scale, hasMenu, prepare](const AppTheme&, QSize window) -> std::unique_ptr<QWidget> {
            // The session belongs to `sessions`, not to the navigator, because the screen works on
            // the session's container and needs it for as long as it is shown.
            auto* session = new RegisterSession(hasMenu, sessions);
            // Scale and ticket are in place before makeRegisterScreen() runs, so the screen is
            // built straight from the finished state.
            QCoro::waitFor(session->read(uiScaleProvider).setScale(scale));
            prepare(*session);
            auto navigator = std::make_unique<Navigator>();
            // A page with its own size ignores the window it is given: with `narrow` it is 800 by
            // 1000 whatever `window` says.
            navigator->resize(narrowWindow.value_or(window));
            navigator->push(new PageRoute(makeRegisterScreen(session->container())));
            return navigator;
        },
        narrowWindow.has_value()};
}

// registerPage() calls its Prepare without a check, so a page that needs no preparation passes
// this and not null.
void nothing(RegisterSession&)
{
}

// Two rounds at the kitchen and two drafts on a dine-in table.
void roundsAndDrafts(RegisterSession& session)
{
    // The order is loaded first and the drafts are added to it. Batch 56 is round 1 with two
    // kebabs and four rotis, batch 57 is round 2 with two teas; the line ids are menu ids from
    // sheetMenu(), and order_menu_id tells the order's own lines apart.
    CartNotifier& cart = session.read(cartProvider);
    cart.loadFromOrderDetail(OrderDetail::fromJson(Json::parse(R"json({"order_id": 1002, "table_number": "5",
        "order_type": "dinein", "cart": [
        {"id": 201, "order_menu_id": 5003, "name": "Seekh Kebab (4 pcs)", "price": 950.0, "quantity": 2,
         "order_batch_id": 56, "batch_number": 1, "comment": "Well done"},
        {"id": 302, "order_menu_id": 5004, "name": "Roti", "price": 40.0, "quantity": 4,
         "order_batch_id": 56, "batch_number": 1},
        {"id": 402, "order_menu_id": 5005, "name": "Doodh Patti Chai", "price": 120.0, "quantity": 2,
         "order_batch_id": 57, "batch_number": 2,
         "selected_options": [{"option_value_id": 4001, "option_name": "Sugar", "name": "Regular", "price": 0}]}]})json")));
    const QList<MenuItem> menu = sheetMenu();
    cart.addItem(menu[0],
                 {SelectedOption{1002, QStringLiteral("Size"), QStringLiteral("Full"), 1300, 1},
                  SelectedOption{1006, QStringLiteral("Extras"), QStringLiteral("Raita"), 80, 1}},
                 QStringLiteral("Less oil"));
    cart.addItem(menu[4], {}, std::nullopt, 3);
}

// A dine-in ticket at a table with a customer whose name is longer than the
// customer chip shows: the ticket's header at its fullest.
void dineInWithCustomer(RegisterSession& session)
{
    CartNotifier& cart = session.read(cartProvider);
    cart.setOrderType(QStringLiteral("dinein"));
    cart.setTableNumber(QStringLiteral("12"));
    cart.attachCustomer(Json{{"id", 41}, {"name", "Muhammad Abdullah Siddiqui"}, {"phone", "0300-7654321"}});
    const QList<MenuItem> menu = sheetMenu();
    cart.addItem(menu[4], {}, std::nullopt, 10);
    cart.addItem(menu[6], {}, std::nullopt, 2);
}

// A tab whose round holds a custom item with a name too long for two lines, a
// draft as long, and a note and a customer typed in Urdu.
void longNamesAndUrdu(RegisterSession& session)
{
    CartNotifier& cart = session.read(cartProvider);
    // The custom item has menu id 0 and a line_id of its own, since it stands for no item of the
    // menu. The table number sits inside the customer object here, where the other orders have it
    // at the top.
    cart.loadFromOrderDetail(OrderDetail::fromJson(Json::parse(R"json({"order_id": 1003, "order_type": "dinein",
        "customer": {"customer_id": 44, "name": "عائشہ ملک", "table_number": "7"}, "cart": [
        {"id": 0, "line_id": "custom_1", "order_menu_id": 5006,
         "name": "Special Birthday Family Platter with Chicken Karahi, Seekh Kebab, Malai Boti and Kheer (Serves 8)",
         "price": 18500.0, "quantity": 1, "order_batch_id": 58, "batch_number": 1}]})json")));
    const QList<MenuItem> menu = sheetMenu();
    cart.addItem(menu[0], {SelectedOption{1004, QStringLiteral("Spice Level"), QStringLiteral("Medium"), 0, 1}},
                 QStringLiteral("کم مرچ، زیادہ پیاز والے بچوں کے لیے"));
    cart.addCustomItem(std::nullopt, QStringLiteral("Extra Large Mixed Grill Sharing Board with Three Dips and Salad"),
                       1, 4200);
}

// A tab recalled to the register, then voided in the orders hub: the register
// shows again with its ticket cleared and says why.
void voidedTab(RegisterSession& session)
{
    CartNotifier& cart = session.read(cartProvider);
    // The order id and client_uuid here are repeated in clearTicketsOf() below, which names the
    // voided order by that pair; change them together.
    cart.loadFromOrderDetail(OrderDetail::fromJson(Json::parse(R"json({"order_id": 1002, "table_number": "5",
        "order_type": "dinein", "client_uuid": "ord_1741497600000_2", "cart": [
        {"id": 201, "order_menu_id": 5003, "name": "Seekh Kebab (4 pcs)", "price": 950.0, "quantity": 2,
         "order_batch_id": 56, "batch_number": 1}]})json")));
    cart.clearTicketsOf({{1002, QStringLiteral("ord_1741497600000_2")}},
                        OrdersNotifier::voidedTicketNotice(QStringLiteral("#1002")));
}

// A takeaway ticket of two lines, settled: the checkout stage in the cart panel.
void atCheckout(RegisterSession& session)
{
    // Only fills the ticket; checkoutPage() presses settle once the screen exists, since a Prepare
    // runs before there is any button to press.
    CartNotifier& cart = session.read(cartProvider);
    const QList<MenuItem> menu = sheetMenu();
    cart.addItem(menu[0],
                 {SelectedOption{1002, QStringLiteral("Size"), QStringLiteral("Full"), 1300, 1},
                  SelectedOption{1004, QStringLiteral("Spice Level"), QStringLiteral("Medium"), 0, 1}},
                 std::nullopt);
    cart.addItem(menu[4], {}, std::nullopt, 2);
}

SheetPage checkoutPage(QObject* sessions)
{
    SheetPage page = registerPage(sessions, "register_checkout", std::nullopt, UiScale::normal, true, atCheckout);
    // The old builder is copied into the capture before page.build is assigned, so the new one
    // calls the old and not itself.
    page.build = [build = page.build](const AppTheme& theme, QSize window) {
        std::unique_ptr<QWidget> navigator = build(theme, window);
        // The cart panel is made once the register knows its width, when shown.
        navigator->setAttribute(Qt::WA_DontShowOnScreen);
        // show() runs the layout as for a visible window, while WA_DontShowOnScreen keeps it off
        // the display. processEvents() then handles what that queued, so that the settle button
        // exists when findChild() looks for it.
        navigator->show();
        QApplication::processEvents();
        navigator->findChild<QAbstractButton*>(QStringLiteral("cartSettle"))->click();
        return navigator;
    };
    return page;
}

void searchedForNothing(RegisterSession& session)
{
    // No name or description in sheetMenu() contains this word, so the search leaves nothing. It
    // works on the menu that the session has already loaded.
    session.read(catalogProvider).setSearchQuery(QStringLiteral("pizza"));
}

void recommendedWithoutSuggestions(RegisterSession& session)
{
    session.read(catalogProvider).selectRecommendedCategory();
}

// The option picker as it opens in a window of `window`'s size, or of a
// narrower window of its own.
SheetPage pickerPage(const char* name, std::optional<QSize> ownWindow, bool isRightHanded, const Clock& clock)
{
    return SheetPage{QString::fromLatin1(name),
                     [ownWindow, isRightHanded, &clock](const AppTheme& theme, QSize window) {
                         // The same size goes to the backdrop and to the picker, which takes it in
                         // its constructor; with two sizes the picker would be made for another
                         // window than the one around it.
                         const QSize shownIn = ownWindow.value_or(window);
                         return screenWith(theme, shownIn, [shownIn, isRightHanded, &clock](Navigator& navigator) {
                             auto* picker = new ModifierPickerSheet(karahi(), clock, shownIn, nullptr);
                             picker->selection().setRightHanded(isRightHanded);
                             // Position 2 in karahi() is Extras and its first value is Raita at
                             // 80. The group is shown first and the value chosen after, so the
                             // picture has the picked choice in view.
                             const MenuOption& extras = picker->selection().item().options[2];
                             picker->selection().showGroup(extras.menuOptionId);
                             picker->selection().select(extras, extras.values[0]);
                             navigator.push(ModifierPickerSheet::routeFor(picker));
                         });
                     },
                     ownWindow.has_value()};
}

// The custom item dialog after a refused price, in the window or in a
// narrower window of its own.
SheetPage customItemPage(const char* name, std::optional<QSize> ownWindow)
{
    return SheetPage{QString::fromLatin1(name),
                     [ownWindow](const AppTheme& theme, QSize window) {
                         const QSize shownIn = ownWindow.value_or(window);
                         return screenWith(theme, shownIn, [shownIn](Navigator& navigator) {
                             auto* dialog = new CustomItemDialog(shownIn.width(), nullptr);
                             navigator.push(new DialogRoute(dialog));
                             // Price -5 is typed and the add button pressed with the name left
                             // untouched, so the dialog's own check runs and the picture shows
                             // what it reports. The text must be set before the click.
                             dialog->findChild<KestroTextField*>(QStringLiteral("customItemPrice"))
                                 ->lineEdit()
                                 ->setText(QStringLiteral("-5"));
                             dialog->findChild<KestroAsyncButton*>(QStringLiteral("customItemAdd"))->click();
                         });
                     },
                     ownWindow.has_value()};
}

// Every tile state, the category bar and ticket lines on one page.
SheetPage partsPage(const Clock& clock)
{
    return SheetPage{QStringLiteral("register_parts"),
                     [&clock](const AppTheme&, QSize) -> std::unique_ptr<QWidget> {
                         auto page = std::make_unique<QWidget>();
                         // Theme and window are both ignored; the page sets its own size, which is
                         // why the last field is true.
                         page->resize(1280, 900);
                         auto* column = new QVBoxLayout(page.get());
                         column->setSizeConstraint(QLayout::SetNoConstraint);
                         column->setContentsMargins(24, 24, 24, 24);
                         column->setSpacing(16);
                         auto* bar = new CategoryBar([](std::optional<qint64>) {}, [] {}, page.get());
                         bar->present({sheetCategories(), sheetMenu(), 2, 3, false});
                         column->addWidget(bar);
                         auto* pictures = new MenuPictureCache(page.get());
                         auto* model = new CatalogTileModel(page.get());
                         QList<CatalogTile> tiles;
                         // One tile for each item in the order of sheetMenu(), so below, index 1
                         // is Mutton Handi and index 5 the sold-out Roti, which thus carries a
                         // suggestion too.
                         for (const MenuItem& menu : sheetMenu()) {
                             tiles.append({menu, {}});
                         }
                         tiles[1].suggestion = {QStringLiteral("Top Pair"), QStringLiteral("Often with naan")};
                         tiles[5].suggestion = {QStringLiteral("Popular"), QStringLiteral("Popular store favorite")};
                         model->setTiles(tiles);
                         auto* view = new CatalogTileView(clock, page.get());
                         // A view does not take ownership of its model or delegate, so the model
                         // is a child of the page and the card a child of the view.
                         view->setModel(model);
                         auto* card = new MenuItemCard(*pictures, view);
                         view->setItemDelegate(card);
                         QObject::connect(view, &CatalogTileView::tileSizeChanged, card, &MenuItemCard::setTileSize);
                         column->addWidget(view, 1);
                         auto* lines = new QWidget(page.get());
                         auto* row = new QHBoxLayout(lines);
                         CartItem draft;
                         draft.lineId = QStringLiteral("draft");
                         draft.name = QStringLiteral("Chicken Karahi");
                         draft.price = 1450;
                         draft.quantity = 1;
                         draft.selectedOptions = {
                             SelectedOption{1002, QStringLiteral("Size"), QStringLiteral("Full"), 1300, 1},
                             SelectedOption{1004, QStringLiteral("Spice Level"), QStringLiteral("Medium"), 0, 1}};
                         draft.comment = QStringLiteral("Less oil");
                         // A copy of the draft, so the two tiles differ only in line id, quantity
                         // and kitchen state. Batch 57 goes with round 2, as in the order of
                         // roundsAndDrafts().
                         CartItem fired = draft;
                         fired.lineId = QStringLiteral("fired");
                         fired.quantity = 3;
                         fired.isFired = true;
                         fired.orderBatchId = 57;
                         row->addWidget(new CartItemTile(
                             {draft, std::nullopt}, [](qint64) {}, lines));
                         row->addWidget(new CartItemTile(
                             {fired, 2}, [](qint64) {}, lines));
                         column->addWidget(lines);
                         return page;
                     },
                     true};
}

// A dialog of the cart panel over the register.
SheetPage cartDialogPage(const char* name, QWidget* (*make)())
{
    // `make` is called inside the builder, so a fresh dialog is made for each drawing and goes to
    // the route. A plain function pointer takes only lambdas without captures that return exactly
    // QWidget*, hence the casts in registerPages().
    return SheetPage{QString::fromLatin1(name), [make](const AppTheme& theme, QSize window) {
                         return screenWith(theme, window,
                                           [make](Navigator& navigator) { navigator.push(new DialogRoute(make())); });
                     }};
}

} // namespace

QList<SheetPage> SheetPages::registerPages(QObject& sessions)
{
    // Static because the picker and parts builders hold it by reference and run after this
    // function has returned; a local would be gone by then.
    static const SystemClock clock;
    // Only the catalogue error page passes false for the cached menu; every other session page
    // runs on sheetMenu().
    return {
        registerPage(&sessions, "register_empty_wide_compact", std::nullopt, UiScale::compact, true, nothing),
        registerPage(&sessions, "register_empty_wide_spacious", std::nullopt, UiScale::spacious, true, nothing),
        registerPage(&sessions, "register_empty_narrow", narrow, UiScale::normal, true, nothing),
        registerPage(&sessions, "register_rounds_wide", std::nullopt, UiScale::normal, true, roundsAndDrafts),
        registerPage(&sessions, "register_rounds_narrow_spacious", narrow, UiScale::spacious, true, roundsAndDrafts),
        registerPage(&sessions, "register_dine_in_customer", std::nullopt, UiScale::normal, true, dineInWithCustomer),
        registerPage(&sessions, "register_voided_tab_notice", std::nullopt, UiScale::normal, true, voidedTab),
        registerPage(&sessions, "register_long_names_urdu_wide", std::nullopt, UiScale::normal, true, longNamesAndUrdu),
        registerPage(&sessions, "register_long_names_urdu_spacious", std::nullopt, UiScale::spacious, true,
                     longNamesAndUrdu),
        registerPage(&sessions, "register_catalog_error", std::nullopt, UiScale::normal, false, nothing),
        registerPage(&sessions, "register_catalog_no_match", std::nullopt, UiScale::normal, true, searchedForNothing),
        registerPage(&sessions, "register_catalog_no_recommendations", std::nullopt, UiScale::normal, true,
                     recommendedWithoutSuggestions),
        checkoutPage(&sessions),
        pickerPage("register_picker_wide_left_two_columns", std::nullopt, false, clock),
        pickerPage("register_picker_wide_right_one_column", QSize(650, 800), true, clock),
        pickerPage("register_picker_narrow", QSize(560, 900), false, clock),
        customItemPage("register_custom_item_errors", std::nullopt),
        customItemPage("register_custom_item_errors_small", QSize(460, 900)),
        partsPage(clock),
        cartDialogPage("register_table_number",
                       [] { return static_cast<QWidget*>(new TableNumberDialog(QStringLiteral("04"))); }),
        cartDialogPage("register_detach_ticket", [] { return static_cast<QWidget*>(new DetachTicketDialog(1002)); }),
    };
}
