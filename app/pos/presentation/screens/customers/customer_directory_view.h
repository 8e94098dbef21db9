#pragma once

#include "core/models/customer_model.h"

#include <QList>
#include <QWidget>

class CustomerHubController;
class CustomerTileList;
class KestroTextField;
class QStackedWidget;
class KestroIconButton;
class ThemedLabel;

// The hub's directory: the search field and the customers it finds, or a
// progress ring while a search runs, or an invitation to register one.
class CustomerDirectoryView : public QWidget {
    Q_OBJECT

public:
    explicit CustomerDirectoryView(CustomerHubController& hub, QWidget* parent = nullptr);

    CustomerTileList* list() const { return _list; }
    void render();

signals:
    void registerTapped();

private:
    QWidget* _buildSearch();
    QWidget* _buildEmpty();

    CustomerHubController& _hub;
    KestroTextField* _search;
    KestroIconButton* _clear;
    QStackedWidget* _body;
    QWidget* _busy;
    QWidget* _empty;
    ThemedLabel* _emptyText;
    CustomerTileList* _list;
    QList<CustomerModel> _shown;
    bool _shownWithHouseCredit = false;
};
