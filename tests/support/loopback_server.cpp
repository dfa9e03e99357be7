#include "tests/support/loopback_server.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>

namespace {

// Only for the status line; a code not listed gets "Status", and clients go by the number.
QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Compact form, so the body has no line breaks or indentation.
QByteArray jsonBytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A request being read from one connection.
struct Incoming {
    // Everything read from the connection so far, header included; the body is cut from it at
    // bodyStart.
    QByteArray buffer;
    bool headerRead = false;
    bool continued = false;  // "100 Continue" sent
    // Set once the body is whole; bytes that come later are still appended but never parsed, so
    // one connection yields at most one request.
    bool complete = false;
    // Offset just past the blank line that ends the header.
    qsizetype bodyStart = 0;
    qsizetype bodyLength = 0;
    LoopbackServer::Request request;
};

}  // namespace

// For example "/a?b=1" gives "/a"; a target without '?' is returned whole.
QByteArray LoopbackServer::Request::path() const {
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

// Linear search, so with repeated headers the first one wins.
QByteArray LoopbackServer::Request::header(const QByteArray& name) const {
    for (const Header& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

bool LoopbackServer::Request::hasHeader(const QByteArray& name) const {
    for (const Header& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QJsonDocument LoopbackServer::Request::json() const {
    return QJsonDocument::fromJson(body);
}

LoopbackServer::Reply LoopbackServer::Reply::text(int status, const QByteArray& body,
                                                  const QByteArray& contentType) {
    Reply r;
    r.status = status;
    r.body = body;
    // An empty contentType adds no Content-Type header at all.
    if (!contentType.isEmpty()) r.headers.append({"Content-Type", contentType});
    return r;
}

// No body; answer() adds "Content-Length: 0".
LoopbackServer::Reply LoopbackServer::Reply::redirect(const QByteArray& location, int status) {
    Reply r;
    r.status = status;
    r.headers.append({"Location", location});
    return r;
}

// Built on text(200, {}), so it carries the plain-text Content-Type; stream() makes the body and
// the framing header.
LoopbackServer::Reply LoopbackServer::Reply::streamed(qint64 bytes, Framing framing) {
    Reply r = text(200, {});
    r.mode = Mode::Stream;
    r.streamBytes = bytes;
    r.framing = framing;
    return r;
}

LoopbackServer::Reply LoopbackServer::Reply::never() {
    Reply r;
    r.mode = Mode::Never;
    return r;
}

LoopbackServer::Reply LoopbackServer::Reply::closeWithoutReply() {
    Reply r;
    r.mode = Mode::Close;
    return r;
}

// Trickle writes body as raw bytes with no status line, so body holds the whole response head plus
// "{". The promised length of 1000000 keeps the client waiting while one space comes each
// interval.
LoopbackServer::Reply LoopbackServer::Reply::trickled(int intervalMs) {
    Reply r;
    r.mode = Mode::Trickle;
    r.body =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n"
        "Connection: close\r\n\r\n{";
    r.piece = " ";
    r.intervalMs = intervalMs;
    return r;
}

// With an empty body, only pieces are sent: a new interim "100 Continue" each interval and never a
// final status.
LoopbackServer::Reply LoopbackServer::Reply::continuedForever(int intervalMs) {
    Reply r;
    r.mode = Mode::Trickle;
    r.piece = "HTTP/1.1 100 Continue\r\n\r\n";
    r.intervalMs = intervalMs;
    return r;
}

LoopbackServer::Reply LoopbackServer::Reply::gemini(const QString& answer) {
    return geminiParts({{answer, false}});
}

// Each part becomes {"text": ...}, plus "thought": true only when marked; the usage numbers are
// fixed.
LoopbackServer::Reply LoopbackServer::Reply::geminiParts(const std::vector<Part>& parts) {
    QJsonArray partArray;
    for (const Part& p : parts) {
        QJsonObject part{{"text", p.text}};
        if (p.thought) part.insert("thought", true);
        partArray.append(part);
    }
    const QJsonObject candidate{{"content", QJsonObject{{"parts", partArray}, {"role", "model"}}},
                                {"finishReason", "STOP"},
                                {"index", 0}};
    const QJsonObject reply{{"candidates", QJsonArray{candidate}},
                            {"usageMetadata", QJsonObject{{"promptTokenCount", 1290},
                                                          {"candidatesTokenCount", 180},
                                                          {"totalTokenCount", 1470}}},
                            {"modelVersion", "gemini-3-flash-preview"},
                            {"responseId", "loopback"}};
    return text(200, jsonBytes(reply), "application/json; charset=UTF-8");
}

LoopbackServer::Reply LoopbackServer::Reply::geminiBlocked() {
    const QJsonObject reply{
        {"promptFeedback", QJsonObject{{"blockReason", "PROHIBITED_CONTENT"}}},
        {"usageMetadata", QJsonObject{{"promptTokenCount", 1290}, {"totalTokenCount", 1290}}},
        {"modelVersion", "gemini-3-flash-preview"}};
    return text(200, jsonBytes(reply), "application/json; charset=UTF-8");
}

// Codes other than 429, 503 and 400 get "INTERNAL"; for example 404 is reported as INTERNAL with
// status 404.
LoopbackServer::Reply LoopbackServer::Reply::geminiError(int status, const QString& message) {
    const char* name = status == 429   ? "RESOURCE_EXHAUSTED"
                       : status == 503 ? "UNAVAILABLE"
                       : status == 400 ? "INVALID_ARGUMENT"
                                       : "INTERNAL";
    const QJsonObject reply{
        {"error", QJsonObject{{"code", status}, {"message", message}, {"status", name}}}};
    return text(status, jsonBytes(reply), "application/json; charset=UTF-8");
}

// The adjusters return *this, so they chain on a temporary from a factory.
LoopbackServer::Reply& LoopbackServer::Reply::delayed(int ms) {
    delayMs = ms;
    return *this;
}

LoopbackServer::Reply& LoopbackServer::Reply::heldUntil(int requests) {
    heldUntilRequests = requests;
    return *this;
}

LoopbackServer::Reply& LoopbackServer::Reply::cutShort(int bytes) {
    cutAfter = bytes;
    return *this;
}

LoopbackServer::Reply& LoopbackServer::Reply::withHeader(const QByteArray& name,
                                                         const QByteArray& value) {
    headers.append({name, value});
    return *this;
}

struct LoopbackServer::Impl {
    QThread thread;
    QObject* home = nullptr;  // lives on thread: parent of the listener and the connections
    QTcpServer* listener = nullptr;
    // Stays 0 unless listen succeeds; the constructor checks it.
    quint16 port = 0;

    mutable std::mutex mutex;  // guards the script and the record
    // Each queued reply is used once, in order; a byPath reply serves every matching request.
    std::deque<Reply> queued;
    std::map<QByteArray, Reply> byPath;
    std::vector<Request> recorded;
    std::atomic<qint64> streamedBytes{0};  // body bytes of streamed replies handed to sockets

    // Replies held back until enough requests have arrived (on the server's thread only).
    struct Held {
        int requests;
        QPointer<QTcpSocket> socket;
        Reply reply;
    };
    // Touched only on the server thread, so it is not under the mutex.
    std::vector<Held> held;

    // Drains every pending connection. Each socket gets its own Incoming, owned by the readyRead
    // lambda, which lives as long as the socket because the socket is the connection's context;
    // deleteLater ends both on disconnect.
    void accept() {
        while (QTcpSocket* socket = listener->nextPendingConnection()) {
            auto incoming = std::make_shared<Incoming>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket, incoming] { read(socket, *incoming); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // The header is parsed once, when the blank line "\r\n\r\n" appears; lines are split on '\n'
    // and trimmed, which drops the '\r'. Lines without a colon, or starting with one, are skipped.
    // A missing or non-numeric Content-Length gives 0, so the body is empty.
    void read(QTcpSocket* socket, Incoming& in) {
        in.buffer += socket->readAll();
        if (in.complete) return;
        if (!in.headerRead) {
            const qsizetype end = in.buffer.indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> lines = in.buffer.left(end).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            in.request.method = requestLine.value(0);
            in.request.target = requestLine.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0) continue;
                in.request.headers.append(
                    {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            in.headerRead = true;
            in.bodyStart = end + 4;
            in.bodyLength = in.request.header("Content-Length").toLongLong();
        }
        // For example "Content-Length: 5" with "hel" received so far leaves 3 < 5, so it waits for
        // more. A client that asked "Expect: 100-continue" gets the interim reply once.
        if (in.buffer.size() - in.bodyStart < in.bodyLength) {
            if (!in.continued &&
                in.request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0) {
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                in.continued = true;
            }
            return;
        }
        // Bytes beyond Content-Length are ignored.
        in.complete = true;
        in.request.body = in.buffer.mid(in.bodyStart, in.bodyLength);
        const Reply reply = take(in.request);
        // Every reply passes through held; with heldUntilRequests 0 it is due at once, since at
        // least this request has arrived.
        held.push_back({reply.heldUntilRequests, socket, reply});
        releaseHeld();
    }

    // Answers every held reply whose count of requests has come.
    void releaseHeld() {
        // For example heldUntil(2) on the first request: arrived is 1 < 2, so it is parked; when
        // the second comes, arrived is 2 and both go out, the first one first.
        const int arrived = requestCount();
        std::vector<Held> due;
        // Due entries are moved out before answering, so answer() never runs while held is being
        // erased from.
        std::erase_if(held, [&](Held& h) {
            if (h.requests > arrived) return false;
            due.push_back(std::move(h));
            return true;
        });
        // The QPointer is null when the client's socket is already gone; that reply is dropped.
        for (const Held& h : due)
            if (h.socket) answer(h.socket, h.reply, &streamedBytes);
    }

    int requestCount() const {
        const std::lock_guard lock(mutex);
        return int(recorded.size());
    }

    // Records the request and picks its reply.
    Reply take(const Request& request) {
        // The request is recorded before a reply is chosen, so requests() shows even those that
        // are never answered.
        const std::lock_guard lock(mutex);
        recorded.push_back(request);
        if (!queued.empty()) {
            Reply reply = queued.front();
            queued.pop_front();
            return reply;
        }
        // Exact match on the path bytes; the query does not take part.
        const auto found = byPath.find(request.path());
        if (found != byPath.end()) return found->second;
        return Reply::text(404, "not found");
    }

    // Status line and scripted headers only, without the closing blank line; callers add framing
    // headers and "\r\n".
    static QByteArray statusAndHeaders(const Reply& reply) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                         reasonPhrase(reply.status) + "\r\n";
        for (const Header& h : reply.headers) out += h.first + ": " + h.second + "\r\n";
        return out;
    }

    // Sends a streamed body piece by piece, whenever the socket has sent most of what it
    // holds, so that the server never holds much of it.
    static void stream(QTcpSocket* socket, const Reply& reply, std::atomic<qint64>* sent) {
        QByteArray out = statusAndHeaders(reply);
        // UntilClose adds no framing header; closing the connection marks the end.
        const bool chunked = reply.framing == Reply::Framing::Chunked;
        if (chunked)
            out += "Transfer-Encoding: chunked\r\n";
        else if (reply.framing == Reply::Framing::Length)
            out += "Content-Length: " + QByteArray::number(reply.streamBytes) + "\r\n";
        out += "Connection: close\r\n\r\n";
        socket->write(out);
        QByteArray piece;
        // 1024 lines of 63 'x' and a line feed: 65536 bytes.
        for (int i = 0; i < 1024; ++i) piece += QByteArray(63, 'x') + '\n';
        struct State {
            qint64 left;  // -1: without end
            bool done = false;
        };
        // Shared by every copy of pump; left starts at streamBytes, and -1 never reaches 0, so
        // such a body has no end.
        auto state = std::make_shared<State>(State{reply.streamBytes});
        auto pump = [socket, chunked, piece, state, sent] {
            // Writes only while less than 1 MiB waits in the socket; each bytesWritten signal runs
            // pump again to top it up.
            constexpr qint64 kHeld = 1 << 20;
            if (state->done) return;
            while (state->left != 0 && socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < kHeld) {
                // For example streamBytes 100000: the first piece is 65536 bytes, leaving 34464,
                // which the next piece sends whole, leaving 0.
                const qint64 n =
                    state->left < 0 ? piece.size() : qMin<qint64>(state->left, piece.size());
                const QByteArray data = piece.left(n);
                // The chunk size is in hex, as chunked coding wants: 65536 is "10000".
                if (chunked)
                    socket->write(QByteArray::number(n, 16) + "\r\n" + data + "\r\n");
                else
                    socket->write(data);
                *sent += n;
                if (state->left > 0) state->left -= n;
            }
            // After the last piece, the zero-length chunk ends a chunked body; done keeps later
            // bytesWritten signals from ending it twice.
            if (state->left == 0 && socket->state() == QAbstractSocket::ConnectedState) {
                if (chunked) socket->write("0\r\n\r\n");
                socket->disconnectFromHost();
                state->done = true;
            }
        };
        // The socket is the context, so the connection goes with the socket.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
    }

    // Sends the body at once, then the piece again and again until the client goes.
    static void trickle(QTcpSocket* socket, const Reply& reply) {
        if (!reply.body.isEmpty()) socket->write(reply.body);
        auto* timer = new QTimer(socket);  // ends with the connection
        // The timer is a child of the socket, so it stops when the connection is deleted.
        QObject::connect(timer, &QTimer::timeout, socket, [socket, piece = reply.piece] {
            if (socket->state() == QAbstractSocket::ConnectedState) socket->write(piece);
        });
        timer->start(reply.intervalMs);
    }

    // act captures reply by value, so a delayed answer outlives the caller's copy. Never returns
    // with the connection open; Stream and Trickle leave it open for their own writes; Answer and
    // Close fall through to the close, Close having written nothing.
    static void answer(QTcpSocket* socket, const Reply& reply, std::atomic<qint64>* streamed) {
        auto act = [socket, reply, streamed] {
            if (reply.mode == Reply::Mode::Never) return;
            if (reply.mode == Reply::Mode::Stream) {
                stream(socket, reply, streamed);
                return;
            }
            if (reply.mode == Reply::Mode::Trickle) {
                trickle(socket, reply);
                return;
            }
            if (reply.mode == Reply::Mode::Answer) {
                QByteArray out = statusAndHeaders(reply);
                out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
                out += "Connection: close\r\n\r\n";
                out += reply.body;
                // cutAfter counts from the start of the whole response, head included:
                // cutShort(10) sends "HTTP/1.1 2".
                if (reply.cutAfter >= 0) out.truncate(reply.cutAfter);
                socket->write(out);
            }
            socket->disconnectFromHost();
        };
        // With the socket as context, a delayed act never runs if the socket is deleted first.
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, socket, act);
        else
            act();
    }
};

// home has no parent and is moved to the thread; the listener is made there by a blocking call, so
// it belongs to that thread and port is set before the constructor returns. Port 0 lets the system
// pick a free one.
LoopbackServer::LoopbackServer() : d(std::make_unique<Impl>()) {
    d->home = new QObject;
    d->home->moveToThread(&d->thread);
    d->thread.start();
    Impl* impl = d.get();
    QMetaObject::invokeMethod(
        d->home,
        [impl] {
            impl->listener = new QTcpServer(impl->home);
            if (!impl->listener->listen(QHostAddress::LocalHost, 0)) return;
            impl->port = impl->listener->serverPort();
            QObject::connect(impl->listener, &QTcpServer::newConnection, impl->home,
                             [impl] { impl->accept(); });
        },
        Qt::BlockingQueuedConnection);
    // port is still 0 when listen failed; qFatal aborts the test program.
    if (d->port == 0) qFatal("LoopbackServer: cannot listen on 127.0.0.1");
}

// Deleting home's children on their own thread removes the listener and, with it, the sockets it
// accepted and their timers. Only after the thread has stopped is home itself deleted, here.
LoopbackServer::~LoopbackServer() {
    QObject* home = d->home;
    // The listener and every connection end on their own thread.
    QMetaObject::invokeMethod(
        home,
        [home] {
            const QObjectList children = home->children();
            qDeleteAll(children);
        },
        Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
    delete home;
}

quint16 LoopbackServer::port() const {
    return d->port;
}

QString LoopbackServer::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

QString LoopbackServer::url(const QString& path) const {
    return base() + path;
}

// Replaces any reply set earlier for the same path.
void LoopbackServer::on(const QByteArray& path, const Reply& reply) {
    const std::lock_guard lock(d->mutex);
    d->byPath[path] = reply;
}

void LoopbackServer::queue(const Reply& reply) {
    const std::lock_guard lock(d->mutex);
    d->queued.push_back(reply);
}

// Returns a copy taken under the lock.
std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    const std::lock_guard lock(d->mutex);
    return d->recorded;
}

int LoopbackServer::requestCount() const {
    return d->requestCount();
}

qint64 LoopbackServer::streamedBytes() const {
    return d->streamedBytes;
}

// qWaitFor runs the calling thread's events between checks and returns false on time-out; each
// check takes the lock.
bool LoopbackServer::waitForRequests(int count, int timeoutMs) const {
    return QTest::qWaitFor([&] { return requestCount() >= count; }, timeoutMs);
}
