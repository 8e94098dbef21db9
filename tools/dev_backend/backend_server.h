#pragma once

#include "dev_backend/recorded_request.h"
#include "dev_backend/reply_hold.h"
#include "dev_backend/scripted_reply.h"
#include "dev_backend/seed_routes.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class QTcpSocket;

namespace dev_backend {

// An HTTP server speaking the register's API on loopback. It keeps a log of every
// request, answers scripted replies (faults included) before its seed routes, and
// answers 404 where neither has the route.
class BackendServer : public QAbstractHttpServer {
    Q_OBJECT

public:
    static constexpr QLatin1String apiPrefix{"/api/pos/v1"};

    explicit BackendServer(QObject* parent = nullptr);
    ~BackendServer() override;

    // Listens on a loopback address (port 0: any free port) and returns the port.
    // Throws std::runtime_error for any other address or when the port is taken.
    quint16 listenOnLoopback(const QHostAddress& address, quint16 port = 0);
    quint16 port() const;
    // An outage: the listening socket closes and open connections drop, so
    // requests are refused; every record stays for when it listens again.
    void stopListening();
    // Listens again on the address and port it last listened on. Throws
    // std::runtime_error when the port has been taken meanwhile.
    void resumeListening();
    bool isListening() const;
    QString apiBaseUrl() const;

    // `path` is relative to the API prefix and may hold wildcards ("/orders/*/void").
    void setReply(const QString& method, const QString& path, ScriptedReply reply);
    void queueReply(const QString& method, const QString& path, ScriptedReply reply);
    // The answer to the next request on the route waits until the hold is released.
    std::shared_ptr<ReplyHold> holdNext(const QString& method, const QString& path);
    // The next `count` requests to the API, whatever their route, get `reply`
    // and change nothing (a back end limiting its rate); 0 ends the limit.
    void limitRequests(int count, ScriptedReply reply);
    // A request repeated under its idempotency key is answered 409 instead of
    // with the first answer again; it changes nothing either way.
    void setConflictOnRepeatedKey(bool isConflict);
    // How a batch of offline orders that resends orders already held is
    // answered: "duplicate" (the default), or 409 with or without the list.
    void setResentOrdersAnswer(ResentOrdersAnswer answer);
    // Later bootstraps carry this `auto_lock_timeout` (seconds; 0 turns the lock off).
    void setAutoLockTimeout(int seconds);
    // The seed's printers that listen on `seedPort` listen on `port` instead
    // (capture printers standing in for the seed's loopback ones).
    void moveSeedPrinter(quint16 seedPort, quint16 port);

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QString& method, const QString& path) const;
    void clearRequests();

    // Keeps the books (orders, shifts, customers, ledgers, stock, numbering)
    // in the file at `path`: what it holds is taken now, and it is written
    // anew after every request that may change them. Throws
    // std::runtime_error with the reason when the file is there but holds no
    // books this back end can read. Without it every start is a fresh one.
    void keepBooksIn(const QString& path);

    // Prints one line per request (method and path only: queries and bodies carry PINs).
    void setPrintsRequests(bool printsRequests);

    // Answers the held replies (scripted with isHeld), in arrival order.
    void releaseHeldReplies();

signals:
    // A request has joined the log, before its reply goes out (or is held).
    void requestRecorded(const dev_backend::RecordedRequest& request);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Script {
        QString method;
        QString path;
        ScriptedReply reply;
    };
    struct HeldReply {
        QPointer<QTcpSocket> socket; // null once the peer gave up
        ScriptedReply reply;
    };
    struct Hold {
        QString method;
        QString path;
        std::shared_ptr<ReplyHold> hold;
    };

    static RecordedRequest _record(const QHttpServerRequest& request);
    ScriptedReply _replyFor(const RecordedRequest& request);
    std::optional<ScriptedReply> _takeQueuedReply(const QString& method, const QString& path);
    std::optional<ScriptedReply> _standingReply(const QString& method, const QString& path) const;
    std::shared_ptr<ReplyHold> _takeHold(const RecordedRequest& request);
    static void _send(QTcpSocket* socket, const ScriptedReply& reply);
    static void _answerLater(QTcpSocket* socket, ScriptedReply reply);
    void _writeBooks() const;

    QHostAddress _address;
    quint16 _port = 0;
    bool _printsRequests = false;
    QString _booksPath; // empty: the books live only as long as the server
    QList<RecordedRequest> _requests;
    std::vector<Script> _standingReplies;
    std::deque<Script> _queuedReplies;
    std::vector<HeldReply> _heldReplies;
    std::vector<Hold> _holds; // in the order they were asked for
    int _limitedRequests = 0;
    ScriptedReply _limitReply;
    SeedRoutes _seedRoutes;
};

} // namespace dev_backend
