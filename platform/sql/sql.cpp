/*
 * Wraps SQLite for the program. Connection opens one database file with its parameters, the
 * program's like and any added one-argument text functions. Query runs a statement's text on that
 * connection and reads every result row at once into a compact row store. It fills ":name" markers
 * from values kept by name, moves a current row, and writes edited fields back with an UPDATE by
 * row id. Connection emits disconnecting before it closes its handle, and each Query closes on
 * that signal. copyDatabase copies a database the caller has opened through two connections of its
 * own, then checks the copy; the open hook is installed once per process before the first handle.
 */
#include "platform/sql/sql.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/sql/like.h"

namespace sql {

// ----------------------------------------------------------------------------------------
// Connection

namespace {

// A function added with Connection::addFunction.
struct AddedFunction {
    // The SQL name the function is registered under; the function turns a value's bytes into the
    // text written to out (see callTextFunction).
    QByteArray name;
    Connection::TextFunction function;
};

}  // namespace

// Parameters and functions are kept apart from the handle, so that connect can apply them to every
// new handle it opens.
struct Connection::Impl {
    QString database;
    QStringList parameters;                                 // "Name=Value", in the order added
    // Held by unique_ptr so that each function's address, given to the engine as its user data,
    // stays fixed while the vector grows.
    std::vector<std::unique_ptr<AddedFunction>> functions;  // each where the engine keeps it
    // Null while disconnected; connected() and handle() read it.
    sqlite3* db = nullptr;
};

namespace {

// How long a statement waits for another program's write lock before it fails.
constexpr int kBusyMilliseconds = 2000;
// -1 means no override. It is read whenever a handle opens, so a change only reaches handles
// opened afterwards. With 0, sqlite3_busy_timeout turns the busy handler off and a locked database
// fails at once.
std::atomic<int> busyForTests{-1};

// The atomic is read once into a local, so the test and the result see the same value.
int busyMilliseconds() {
    const int forTests = busyForTests;
    return forTests < 0 ? kBusyMilliseconds : forTests;
}

// sqlite3_open_v2 leaves the handle null only when it cannot allocate one; that is the only null
// case here.
QString engineMessage(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// Runs every statement in the text and ignores their rows. The message sqlite3_exec allocates is
// copied before it is freed, and only then is the error thrown.
void execPlain(sqlite3* db, const QString& statement) {
    char* error = nullptr;
    if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : engineMessage(db);
        sqlite3_free(error);
        throw Error(message);
    }
}

// The PRAGMA a connection parameter stands for, or an empty string.
QString pragmaFor(const QString& nameValue) {
    const int eq = nameValue.indexOf('=');
    if (eq < 0) return {};
    const QString name = nameValue.left(eq).trimmed();
    const QString value = nameValue.mid(eq + 1).trimmed();
    if (name.compare(QLatin1String("LockingMode"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("PRAGMA locking_mode = %1").arg(value.toUpper());
    if (name.compare(QLatin1String("Synchronous"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("PRAGMA synchronous = %1").arg(value.toUpper());
    return {};
}

// SQLite opens its files by their names. A pipe put in a database's place (or in its
// journal's) would make that open wait for a writer for good, and a device would be read as a
// database: every file the engine opens is opened without waiting, and one that is neither a
// regular file nor a folder (the engine opens the folder to flush a rename) is refused, so that
// the statement fails instead.
using SystemOpen = int (*)(const char*, int, int);
// The engine's own open, called by the replacement. It stays null when the default VFS offers no
// system-call override, and then nothing is replaced.
SystemOpen g_systemOpen = nullptr;

// While set on a thread, the first file the engine opens there is described here (see
// copyDatabase).
thread_local struct stat* t_firstOpened = nullptr;

// O_NONBLOCK lets the open of a pipe that has no writer return at once instead of blocking; the
// type check after it then refuses the pipe.
int openWithoutWaiting(const char* path, int flags, int mode) {
    const int fd = g_systemOpen(path, flags | O_NONBLOCK, mode);
    if (fd < 0) return fd;
    struct stat st {};
    // A failed fstat refuses the file too, since its type is unknown.
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        ::close(fd);
        // The engine sees an ordinary failed open, so the statement or open that needed the file
        // fails with an error.
        errno = ENXIO;
        return -1;
    }
    // When the caller did not ask for non-blocking mode, it is cleared again, so reads and writes
    // on the regular file block as the engine expects.
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Only the first accepted open after the pointer is set is recorded. Clearing the pointer
    // keeps later opens, such as a journal's, from overwriting the record.
    if (t_firstOpened) {
        *t_firstOpened = st;
        t_firstOpened = nullptr;
    }
    return fd;
}

// call_once replaces open at most once per process, whichever thread comes first.
// sqlite3_initialize runs first so that the default VFS is registered before sqlite3_vfs_find
// looks for it; xGetSystemCall exists only from VFS version 3.
void openFilesWithoutWaiting() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall) return;
        g_systemOpen = reinterpret_cast<SystemOpen>(vfs->xGetSystemCall(vfs, "open"));
        if (g_systemOpen)
            vfs->xSetSystemCall(vfs, "open",
                                reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutWaiting));
    });
}

// A NULL argument gives NULL without calling the function. A BLOB is passed as its bytes and any
// other type as its text form. sqlite3_value_bytes is read after the blob or text call, so the
// size belongs to that form.
void callTextFunction(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
    sqlite3_value* value = argv[0];
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const void* bytes = type == SQLITE_BLOB ? sqlite3_value_blob(value) : sqlite3_value_text(value);
    const int size = sqlite3_value_bytes(value);
    const auto* function = static_cast<const AddedFunction*>(sqlite3_user_data(context));
    // One buffer per thread is reused across calls. SQLITE_TRANSIENT makes the engine copy the
    // result before the next call overwrites it.
    thread_local std::string out;
    out.clear();
    try {
        // For an empty value the pointer may be null; the size is then 0.
        function->function(QByteArrayView(static_cast<const char*>(bytes), size), out);
    } catch (const std::bad_alloc&) {
        // The result does not fit in memory: the statement fails as the engine's own would.
        sqlite3_result_error_nomem(context);
        return;
    }
    sqlite3_result_text64(context, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The function's address is the user data. const_cast only satisfies the engine's void* parameter.
// No destructor is given, so the engine never frees it, and Impl::functions keeps it alive.
bool registerFunction(sqlite3* db, const AddedFunction& function) {
    return sqlite3_create_function_v2(db, function.name.constData(), 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      const_cast<AddedFunction*>(&function), callTextFunction,
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

void setBusyTimeoutForTests(int milliseconds) {
    busyForTests = milliseconds;
}

// The hook is installed before this object can open any handle.
Connection::Connection(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
    openFilesWithoutWaiting();
}

// Closes the handle directly, without emitting disconnecting.
Connection::~Connection() {
    if (d->db) sqlite3_close_v2(d->db);
}

// A new path closes the current handle first, through disconnect, so open queries close. The next
// connect opens the new file.
void Connection::setDatabase(const QString& path) {
    if (connected()) disconnect();
    d->database = path;
}

QString Connection::database() const {
    return d->database;
}

void Connection::addParameter(const QString& nameValue) {
    const QString name = nameValue.section('=', 0, 0).trimmed();
    for (QString& existing : d->parameters) {
        if (existing.section('=', 0, 0).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            existing = nameValue;
            if (d->db && !pragmaFor(nameValue).isEmpty()) execPlain(d->db, pragmaFor(nameValue));
            return;
        }
    }
    d->parameters << nameValue;
    if (d->db && !pragmaFor(nameValue).isEmpty()) execPlain(d->db, pragmaFor(nameValue));
}

QStringList Connection::parameters() const {
    return d->parameters;
}

// The function is stored before registering, so the engine gets its final address. If registration
// fails it stays in the list and is registered again at every connect.
void Connection::addFunction(const QByteArray& name, TextFunction function) {
    d->functions.push_back(std::make_unique<AddedFunction>(AddedFunction{name, function}));
    if (d->db && !registerFunction(d->db, *d->functions.back())) throw Error(engineMessage(d->db));
}

// NOMUTEX puts the handle in multi-thread mode: the engine does not serialize calls on it, so only
// one thread may use it at a time.
void Connection::connect() {
    if (d->db) return;
    if (d->database.isEmpty())
        throw Error(QStringLiteral("No database file is set for the connection."));
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(d->database.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // On failure sqlite3_open_v2 usually still returns a handle that holds the message; it is
    // closed after the message is read.
    if (rc != SQLITE_OK) {
        const QString message = engineMessage(db);
        sqlite3_close_v2(db);
        throw Error(
            QStringLiteral("Unable to open database file %1: %2").arg(d->database, message));
    }
    sqlite3_extended_result_codes(db, 1);
    // Another program holding a write lock makes a statement wait a moment, then fail.
    sqlite3_busy_timeout(db, busyMilliseconds());
    // like is registered before the added functions, and && stops at the first refusal, so
    // engineMessage names that refusal.
    bool registered = registerLike(db);
    for (const auto& function : d->functions)
        registered = registered && registerFunction(db, *function);
    if (!registered) {
        const QString message = engineMessage(db);
        sqlite3_close_v2(db);
        throw Error(message);
    }
    // The handle is stored in d->db only after every statement below succeeds. Any failure closes
    // it, and the message is prefixed with the file's path.
    try {
        // Reading the schema tells at once whether the file is a database at all.
        execPlain(db, QStringLiteral("PRAGMA schema_version"));
        // Listings of large tables read the file through memory mapping.
        execPlain(db, QStringLiteral("PRAGMA mmap_size = 1073741824"));
        for (const QString& parameter : std::as_const(d->parameters)) {
            const QString pragma = pragmaFor(parameter);
            if (!pragma.isEmpty()) execPlain(db, pragma);
        }
    } catch (const Error& e) {
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("%1: %2").arg(d->database, e.message()));
    }
    d->db = db;
}

// disconnecting is emitted while the handle is still open, so each Query's close runs before the
// handle goes.
void Connection::disconnect() {
    if (!d->db) return;
    emit disconnecting();
    sqlite3_close_v2(d->db);
    d->db = nullptr;
}

bool Connection::connected() const {
    return d->db != nullptr;
}

// Null while disconnected; Query::Impl::db calls connect before it reads the handle.
sqlite3* Connection::handle() const {
    return d->db;
}

// ----------------------------------------------------------------------------------------
// Copies

namespace {

// A connection of its own for a copy, closed with the object.
class OwnConnection {
public:
    // If the open fails, the partly opened handle is closed here, because the destructor does not
    // run when the constructor throws.
    OwnConnection(const QString& path, int flags) {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = engineMessage(m_db);
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            throw Error(message);
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, busyMilliseconds());
    }
    // sqlite3_close_v2 on a null handle does nothing.
    ~OwnConnection() { sqlite3_close_v2(m_db); }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// The first row of "PRAGMA quick_check": "ok" for a whole database.
QString quickCheck(sqlite3* db) {
    // Only the first row is read, and the statement is finalized before any throw. A sound
    // database gives one row, "ok".
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK)
        throw Error(engineMessage(db));
    const int rc = sqlite3_step(stmt);
    const QString first =
        rc == SQLITE_ROW
            ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)))
            : QString();
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) throw Error(engineMessage(db));
    return first;
}

}  // namespace

// The 16 bytes compared are the 15 header characters and their NUL. peek leaves the device's
// position unchanged, and a file shorter than 16 bytes does not match.
bool isDatabaseFile(QIODevice& file) {
    static const QByteArray magic("SQLite format 3", 16);
    return file.peek(magic.size()) == magic;
}

// The fstat of the caller's handle gives the device and inode that the engine's own open of the
// source must match. The source is copied with the backup interface into the destination, which is
// then checked with quick_check.
void copyDatabase(const QString& source, const QFileDevice& opened, const QString& destination) {
    openFilesWithoutWaiting();
    struct stat checked {};
    if (::fstat(opened.handle(), &checked) != 0)
        throw Error(QString::fromLocal8Bit(strerror(errno)));
    // The engine opens the file by its name: it must still be the file the caller opened.
    struct stat read {};
    // Set just before the source opens, so the first file opened on this thread is the database
    // file itself.
    t_firstOpened = &read;
    std::optional<OwnConnection> from;
    {
        // Clears the pointer on every way out. A throw cannot leave it pointing at the local read
        // after this block.
        const auto stopWatching = errors::finally([] { t_firstOpened = nullptr; });
        from.emplace(source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        // A pointer still set means no file passed through the hook. A different device or inode
        // means another file now has that name; either way nothing is copied.
        if (t_firstOpened || read.st_dev != checked.st_dev || read.st_ino != checked.st_ino)
            throw Error(QStringLiteral("the file was replaced while it was being read"));
    }
    // The destination is created when missing; the backup replaces whatever database it held.
    const OwnConnection to(destination,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    // The copy is checked and then read once: it needs no journal and no flush to disk.
    execPlain(to.get(), QStringLiteral("PRAGMA journal_mode = OFF"));
    execPlain(to.get(), QStringLiteral("PRAGMA synchronous = OFF"));
    // "main" on both sides: the whole main database of the source goes into the destination's main
    // database.
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from->get(), "main");
    if (!backup) throw Error(engineMessage(to.get()));
    // One step copies every page under one read transaction of the source: no write of
    // another connection can come between two pages.
    const int step = sqlite3_backup_step(backup, -1);
    // finish runs even after a failed step, so the backup object is always released; its code is
    // reported only when the step succeeded.
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK) {
        const int code = step != SQLITE_DONE ? step : finish;
        throw Error(QString::fromUtf8(sqlite3_errstr(code)));
    }
    // The check runs on the copy, so it judges exactly the pages that were copied.
    const QString check = quickCheck(to.get());
    if (check != QLatin1String("ok")) {
        // The first finding, after the line that names the schema.
        QStringList lines = check.split('\n', Qt::SkipEmptyParts);
        // Example: "*** in database main ***\nPage 5: bad" splits into two lines; the first is
        // dropped and the error reads "the database is damaged (Page 5: bad)".
        if (lines.size() > 1 && lines.front().startsWith(QLatin1String("***"))) lines.removeFirst();
        throw Error(QStringLiteral("the database is damaged (%1)").arg(lines.value(0)));
    }
}

// ----------------------------------------------------------------------------------------
// Query

namespace {

// One value of the row store: 16 bytes. Text and small BLOBs live in the store's byte
// arena, so that a listing of many rows costs few allocations; a large BLOB is kept as
// the row id to read it from when it is asked for.
struct Cell {
    // Kind says how size and value are read.
    enum Kind : std::uint8_t { Null, Integer, Float, Text, Blob, LazyBlob };
    Kind kind = Null;
    std::uint32_t size = 0;  // Text and Blob: bytes in the arena
    // A Float keeps the double's bits as they are, by memcpy, so no value changes on the way
    // through.
    std::int64_t value = 0;  // Integer; Float bits; arena offset; LazyBlob row id
};

// All rows of a result, one row after the other.
class RowStore {
public:
    // Empties the store for a new result; the memory is kept for it, since a listing
    // is usually followed by another one of the same size.
    void reset(int columns) {
        // clear keeps each vector's capacity, so the next result reuses the room.
        m_columns = columns;
        m_cells.clear();
        m_arena.clear();
    }
    // Room for a long listing, so that it never moves while it grows; only the pages
    // that are written take memory. The room is kept for the next result.
    void reserveLarge() {
        // 2^20 cells of 16 bytes take 16 MiB, which is 131072 rows at 8 columns before the vector
        // must grow; the arena gets 128 MiB.
        if (m_cells.capacity() < (1u << 20)) m_cells.reserve(1u << 20);
        if (m_arena.capacity() < (128u << 20)) m_arena.reserve(128u << 20);
    }
    // With no columns there are no rows, which also avoids a division by zero.
    int rows() const { return m_columns ? static_cast<int>(m_cells.size() / m_columns) : 0; }
    Cell& at(int row, int column) { return m_cells[static_cast<size_t>(row) * m_columns + column]; }
    const Cell& at(int row, int column) const {
        return m_cells[static_cast<size_t>(row) * m_columns + column];
    }
    // Cells go in row by row, so a row's cell for column c lands at row * columns + c; readCell
    // must be called once for each column, in order.
    Cell& append() { return m_cells.emplace_back(); }
    // The cell keeps an offset, not a pointer, so it stays right when the arena reallocates. Bytes
    // replaced by post stay in the arena until the next reset.
    void setBytes(Cell& cell, Cell::Kind kind, const char* data, size_t size) {
        cell.kind = kind;
        cell.size = static_cast<std::uint32_t>(size);
        cell.value = static_cast<std::int64_t>(m_arena.size());
        m_arena.insert(m_arena.end(), data, data + size);
    }
    // The view points into the arena: it is valid only until the arena next grows or is reset.
    QByteArrayView bytes(const Cell& cell) const {
        return QByteArrayView(m_arena.data() + cell.value, cell.size);
    }

private:
    int m_columns = 0;
    std::vector<Cell> m_cells;
    std::vector<char> m_arena;
};

struct ColumnInfo {
    QString name;
    QString table;         // origin table, empty for an expression
    QString origin;        // origin column
    // Set in Query::open; used for large BLOBs and by post.
    int rowidColumn = -1;  // result column holding the origin table's row id, -1 none
};

struct Param {
    QString name;  // without the colon
    QVariant value;
};

// Example: with a row id column in the result, a 600-byte BLOB becomes a LazyBlob and a 400-byte
// one is copied into the arena.
constexpr int kLazyBlobBytes = 512;

// The ":name" markers of a statement, outside literals, quoted names and comments.
QStringList markerNames(const QString& text) {
    QStringList names;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        // The scan jumps to the next identical quote. A doubled quote, as in 'it''s', ends one
        // quoted run and starts the next, so the whole literal is still skipped.
        if (c == '\'' || c == '"' || c == '`') {
            const int close = text.indexOf(c, i + 1);
            i = close < 0 ? n : close;
        } else if (c == '[') {
            const int close = text.indexOf(']', i + 1);
            i = close < 0 ? n : close;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            // i stops on the newline and the loop's ++i steps past it; a comment without one runs
            // to the end.
            const int eol = text.indexOf('\n', i);
            i = eol < 0 ? n : eol;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const int close = text.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 1;
        } else if (c == ':' && i + 1 < n && (text[i + 1].isLetter() || text[i + 1] == '_') &&
                   (i == 0 || text[i - 1] != ':')) {
            // A colon that follows another colon is not a marker: "a::b" gives no name. Names
            // compare without case, so ":Id and :id" yield one name, "Id".
            int j = i + 1;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == '_')) ++j;
            const QString name = text.mid(i + 1, j - i - 1);
            bool known = false;
            for (const QString& existing : names)
                known = known || existing.compare(name, Qt::CaseInsensitive) == 0;
            if (!known) names << name;
            // i becomes the last character of the name, so the loop resumes just after it.
            i = j - 1;
        }
    }
    return names;
}

// SQLITE_NULL takes the default branch and leaves the appended cell Null. Text is stored without
// its NUL.
void readCell(sqlite3_stmt* stmt, int column, const ColumnInfo& info, RowStore& store) {
    Cell& cell = store.append();
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            cell.kind = Cell::Integer;
            cell.value = sqlite3_column_int64(stmt, column);
            break;
        case SQLITE_FLOAT: {
            cell.kind = Cell::Float;
            const double real = sqlite3_column_double(stmt, column);
            std::memcpy(&cell.value, &real, sizeof real);
            break;
        }
        case SQLITE_TEXT: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            store.setBytes(cell, Cell::Text, text, sqlite3_column_bytes(stmt, column));
            break;
        }
        case SQLITE_BLOB: {
            const int size = sqlite3_column_bytes(stmt, column);
            // Deferred only when the row id column holds an integer in this row; otherwise the
            // bytes are copied, whatever their size.
            if (size > kLazyBlobBytes && info.rowidColumn >= 0 &&
                sqlite3_column_type(stmt, info.rowidColumn) == SQLITE_INTEGER) {
                cell.kind = Cell::LazyBlob;
                cell.value = sqlite3_column_int64(stmt, info.rowidColumn);
            } else {
                store.setBytes(cell, Cell::Blob,
                               static_cast<const char*>(sqlite3_column_blob(stmt, column)), size);
            }
            break;
        }
        default:
            break;
    }
}

// Binds one value: integers as integers, byte arrays as BLOBs, dates as "yyyy-mm-dd",
// everything else as text; an invalid or null value as NULL.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v) {
    // Each Int or LongLong binds as an integer. Any other type goes through toString: a double 2.5
    // binds as the text "2.5", and a date as ISO text.
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = v.toByteArray();
        rc = sqlite3_bind_blob64(stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    } else {
        const QByteArray text = v.typeId() == QMetaType::QDate
                                    ? v.toDate().toString(Qt::ISODate).toUtf8()
                                    : v.toString().toUtf8();
        rc = sqlite3_bind_text64(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
    // The message comes from the statement's own connection.
    if (rc != SQLITE_OK) throw Error(engineMessage(sqlite3_db_handle(stmt)));
}

}  // namespace

struct Query::Impl {
    Connection* connection = nullptr;
    QString sql;
    std::vector<Param> params;
    // Keyed in lower case so that names match whatever their case; a value stays here even when
    // the current text has no such marker.
    QHash<QString, QVariant> remembered;  // lower-case name -> last value
    bool active = false;
    std::vector<ColumnInfo> columns;
    RowStore rows;
    // -1 when there is no row; eof says whether a move ran past the last one.
    int current = -1;
    bool eof = true;
    // How many disableControls calls have no enableControls yet; while it is above zero, signals
    // about data and the current row are held back.
    int disableCount = 0;
    bool editing = false;
    // Pending values, shown by fieldByName while editing and written by post.
    QHash<int, QVariant> edits;  // column -> new value

    // The leading colon is optional and case is ignored: ":ID" finds the parameter "id".
    Param* findParam(const QString& name) {
        QString bare = name.startsWith(':') ? name.mid(1) : name;
        for (Param& p : params)
            if (p.name.compare(bare, Qt::CaseInsensitive) == 0) return &p;
        return nullptr;
    }

    Param& param(const QString& name) {
        Param* p = findParam(name);
        if (!p) throw Error(QStringLiteral("Parameter '%1' not found").arg(name));
        return *p;
    }

    // Connects on first use, so a failed connect is thrown from open, execSQL or post.
    sqlite3* db() {
        connection->connect();
        return connection->handle();
    }

    // Unnamed markers such as "?" are skipped and left unbound. A named marker without a
    // parameter, including one whose prefix is not ":", binds NULL.
    void bind(sqlite3_stmt* stmt) {
        const int count = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= count; ++i) {
            const char* rawName = sqlite3_bind_parameter_name(stmt, i);
            if (!rawName) continue;
            const Param* p = findParam(QString::fromUtf8(rawName));
            bindValue(stmt, i, p ? p->value : QVariant());
        }
    }

    // Integers come back as qint64 whatever their size; a LazyBlob is read from the database at
    // the moment it is asked for.
    QVariant toVariant(const Cell& cell, int column) const {
        switch (cell.kind) {
            case Cell::Null:
                return {};
            case Cell::Integer:
                return QVariant::fromValue<qint64>(cell.value);
            case Cell::Float: {
                double real = 0;
                std::memcpy(&real, &cell.value, sizeof real);
                return real;
            }
            case Cell::Text:
                return QString::fromUtf8(rows.bytes(cell));
            case Cell::Blob:
                return rows.bytes(cell).toByteArray();
            case Cell::LazyBlob:
                return readLazy(cell.value, columns[column]);
        }
        return {};
    }

    // Reads the row as it is now, not as it was when listed. When disconnected, or when the row or
    // column cannot be opened, the result is null; the flags value 0 opens the blob read-only.
    QVariant readLazy(qint64 rowid, const ColumnInfo& info) const {
        sqlite3* db = connection->handle();
        if (!db) return {};
        sqlite3_blob* blob = nullptr;
        if (sqlite3_blob_open(db, "main", info.table.toUtf8().constData(),
                              info.origin.toUtf8().constData(), rowid, 0, &blob) != SQLITE_OK) {
            sqlite3_blob_close(blob);
            return {};
        }
        // The buffer is sized by the blob and then filled whole by the read, so it is never read
        // uninitialised.
        QByteArray bytes(sqlite3_blob_bytes(blob), Qt::Uninitialized);
        const int rc = sqlite3_blob_read(blob, bytes.data(), static_cast<int>(bytes.size()), 0);
        sqlite3_blob_close(blob);
        if (rc != SQLITE_OK) throw Error(engineMessage(db));
        return bytes;
    }
};

// Closing on disconnecting drops rows and column data before the handle closes.
Query::Query(Connection* connection, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
    d->connection = connection;
    QObject::connect(connection, &Connection::disconnecting, this, [this] { close(); });
}

Query::~Query() = default;

Connection* Query::connection() const {
    return d->connection;
}

void Query::setSQL(const QString& text) {
    close();
    d->sql = text;
    // Values are kept by name, also across texts that do not name them, so that a
    // statement put back after others runs with its values again.
    for (const Param& p : d->params) d->remembered.insert(p.name.toLower(), p.value);
    // Example: text A sets :id to 5; setSQL with text B, which has no :id, keeps id=5 among the
    // remembered values, and setting text A again gives :id the value 5.
    std::vector<Param> rebuilt;
    for (const QString& name : markerNames(text))
        rebuilt.push_back(Param{name, d->remembered.value(name.toLower())});
    d->params = std::move(rebuilt);
}

QString Query::sql() const {
    return d->sql;
}

QStringList Query::paramNames() const {
    QStringList names;
    for (const Param& p : d->params) names << p.name;
    return names;
}

// Each setter throws when the current text has no such marker.
void Query::setParamString(const QString& name, const QString& value) {
    d->param(name).value = value;
}
void Query::setParamInteger(const QString& name, qint64 value) {
    // fromValue of a qint64 makes a LongLong, which binds as an integer.
    d->param(name).value = QVariant::fromValue(value);
}
void Query::setParamDate(const QString& name, const QDate& value) {
    d->param(name).value = value;
}
void Query::setParamBlob(const QString& name, const QByteArray& value) {
    d->param(name).value = value;
}
void Query::setParamNull(const QString& name) {
    d->param(name).value = QVariant();
}
QVariant Query::paramValue(const QString& name) const {
    return d->param(name).value;
}

// Runs each statement of the text in turn; prepare moves tail past the one it compiled. The rows
// are discarded, and statements before a failing one keep their effect.
void Query::execSQL() {
    close();
    sqlite3* db = d->db();
    const QByteArray text = d->sql.toUtf8();
    const char* tail = text.constData();
    const char* end = tail + text.size();
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &stmt, &tail) != SQLITE_OK)
            throw Error(engineMessage(db));
        // A null statement comes from blanks or a comment; tail has still moved past them.
        if (!stmt) continue;  // blanks or a comment
        try {
            d->bind(stmt);
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) throw Error(engineMessage(db));
        } catch (...) {
            sqlite3_finalize(stmt);
            throw;
        }
        sqlite3_finalize(stmt);
    }
}

// Only the first statement of the text is compiled and run; the rest is ignored.
void Query::open() {
    if (d->active) return;
    sqlite3* db = d->db();
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = d->sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) !=
        SQLITE_OK)
        throw Error(engineMessage(db));
    if (!stmt) throw Error(QStringLiteral("The statement is empty."));

    std::vector<ColumnInfo> columns;
    RowStore& rows = d->rows;
    // Emptied first, so a failure before the first row leaves no old rows behind.
    rows.reset(0);
    try {
        d->bind(stmt);
        const int count = sqlite3_column_count(stmt);
        for (int c = 0; c < count; ++c) {
            ColumnInfo info;
            info.name = QString::fromUtf8(sqlite3_column_name(stmt, c));
            if (const char* table = sqlite3_column_table_name(stmt, c))
                info.table = QString::fromUtf8(table);
            if (const char* origin = sqlite3_column_origin_name(stmt, c))
                info.origin = QString::fromUtf8(origin);
            columns.push_back(info);
        }
        // Which result column carries the row id of each origin table.
        for (ColumnInfo& info : columns) {
            if (info.table.isEmpty()) continue;
            for (int c = 0; c < count; ++c) {
                const ColumnInfo& other = columns[c];
                if (other.table != info.table || other.origin.isEmpty()) continue;
                const char* type = nullptr;
                int primary = 0;
                if (sqlite3_table_column_metadata(db, nullptr, other.table.toUtf8().constData(),
                                                  other.origin.toUtf8().constData(), &type, nullptr,
                                                  nullptr, &primary, nullptr) == SQLITE_OK &&
                    primary && type && qstricmp(type, "INTEGER") == 0) {
                    info.rowidColumn = c;
                    break;
                }
            }
        }
        // The column count is set only now, once the column data is known; reserveLarge keeps the
        // store from moving while it fills.
        rows.reset(count);
        rows.reserveLarge();
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            for (int c = 0; c < count; ++c) readCell(stmt, c, columns[c], rows);
        if (rc != SQLITE_DONE) throw Error(engineMessage(db));
    } catch (...) {
        sqlite3_finalize(stmt);
        // The store is emptied and active stays false, so a failed open leaves the query closed.
        rows.reset(0);
        throw;
    }
    sqlite3_finalize(stmt);

    d->columns = std::move(columns);
    d->active = true;
    d->current = d->rows.rows() == 0 ? -1 : 0;
    d->eof = d->rows.rows() == 0;
    d->editing = false;
    d->edits.clear();
    // afterOpen is always emitted; dataChanged only while controls are enabled, which lets refresh
    // send a single dataChanged.
    emit afterOpen();
    if (!d->disableCount) emit dataChanged();
}

// Nothing happens on a closed query, so no signals are sent.
void Query::close() {
    if (!d->active) return;
    d->active = false;
    d->rows.reset(0);
    d->columns.clear();
    d->current = -1;
    d->eof = true;
    d->editing = false;
    d->edits.clear();
    emit afterClose();
    if (!d->disableCount) emit dataChanged();
}

bool Query::active() const {
    return d->active;
}

// Runs the statement again with its current parameter values. open's dataChanged is held back by
// the count, so exactly one goes out at the end. Example: row 7 with 5 rows now keeps open's
// choice, row 0; row 3 stays 3.
void Query::refresh() {
    if (!d->active)
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    const int row = d->current;
    ++d->disableCount;
    try {
        // Clearing active lets open past its guard without close, so afterClose is not emitted.
        d->active = false;
        open();
    } catch (...) {
        --d->disableCount;
        d->active = false;
        if (!d->disableCount) emit dataChanged();
        throw;
    }
    --d->disableCount;
    if (row >= 0 && row < recordCount()) d->current = row;
    if (!d->disableCount) emit dataChanged();
}

int Query::recordCount() const {
    return d->rows.rows();
}
int Query::recNo() const {
    return d->current;
}

// A row out of range is ignored. The current row only clears eof, without a signal. With 3 rows,
// setRecNo(5) does nothing.
void Query::setRecNo(int row) {
    if (row < 0 || row >= recordCount() || row == d->current) {
        if (row >= 0 && row < recordCount()) d->eof = false;
        return;
    }
    d->current = row;
    d->eof = false;
    if (!d->disableCount) emit currentRowChanged(row);
}

// eof stays set only when there are no rows.
void Query::first() {
    d->eof = d->rows.rows() == 0;
    if (d->rows.rows() > 0 && d->current != 0) {
        d->current = 0;
        if (!d->disableCount) emit currentRowChanged(0);
    }
}

// At the last row the index stays put and eof is set, so first(); while (!eof()) { ...; next(); }
// visits each row once.
void Query::next() {
    if (d->current + 1 < recordCount()) {
        ++d->current;
        if (!d->disableCount) emit currentRowChanged(d->current);
    } else {
        d->eof = true;
    }
}

// A closed query always reads as at its end.
bool Query::eof() const {
    return d->eof || !d->active;
}
bool Query::isEmpty() const {
    return d->rows.rows() == 0;
}

QStringList Query::fieldNames() const {
    QStringList names;
    for (const ColumnInfo& c : d->columns) names << c.name;
    return names;
}

// Names compare without case, and the first of two equal names wins.
int Query::fieldIndex(const QString& name) const {
    for (int c = 0; c < static_cast<int>(d->columns.size()); ++c)
        if (d->columns[c].name.compare(name, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

QVariant Query::fieldByName(const QString& name) const {
    const int column = fieldIndex(name);
    if (column < 0) throw Error(QStringLiteral("Field '%1' not found").arg(name));
    if (d->editing && d->edits.contains(column)) return d->edits.value(column);
    if (d->current < 0) return {};
    return value(d->current, column);
}

// Out of range gives null; a LazyBlob cell reads the database here.
QVariant Query::value(int row, int column) const {
    if (row < 0 || row >= recordCount() || column < 0 ||
        column >= static_cast<int>(d->columns.size()))
        return {};
    return d->toVariant(d->rows.at(row, column), column);
}

// A view into the arena: it is valid until the store changes by open, refresh, close or a post
// that stores bytes. A non-text cell gives an empty view.
QByteArrayView Query::textBytes(int row, int column) const {
    if (row < 0 || row >= recordCount() || column < 0 ||
        column >= static_cast<int>(d->columns.size()))
        return {};
    const Cell& cell = d->rows.at(row, column);
    return cell.kind == Cell::Text ? d->rows.bytes(cell) : QByteArrayView();
}

// Scans from row 0. An integer cell compares numerically with the wanted value converted:
// QString("42") finds 42. Other cells compare as QVariants. On a miss the current row and eof stay
// as they were.
bool Query::locate(const QString& field, const QVariant& wanted) {
    const int column = fieldIndex(field);
    if (column < 0) throw Error(QStringLiteral("Field '%1' not found").arg(field));
    for (int row = 0; row < recordCount(); ++row) {
        const Cell& cell = d->rows.at(row, column);
        bool match = false;
        if (cell.kind == Cell::Integer) {
            bool ok = false;
            const qint64 n = wanted.toLongLong(&ok);
            match = ok && n == cell.value;
        } else {
            match = d->toVariant(cell, column) == wanted;
        }
        if (match) {
            if (row != d->current) {
                d->current = row;
                if (!d->disableCount) emit currentRowChanged(row);
            }
            d->eof = false;
            return true;
        }
    }
    return false;
}

// Any earlier pending values are dropped.
void Query::edit() {
    if (!d->active || d->current < 0) throw Error(QStringLiteral("Cannot modify an empty dataset"));
    d->editing = true;
    d->edits.clear();
}

// Setting the same field again replaces its pending value.
void Query::setFieldValue(const QString& name, const QVariant& value) {
    if (!d->editing) throw Error(QStringLiteral("Dataset not in edit or insert mode"));
    const int column = fieldIndex(name);
    if (column < 0) throw Error(QStringLiteral("Field '%1' not found").arg(name));
    d->edits.insert(column, value);
}

void Query::post() {
    if (!d->editing) return;
    if (d->edits.isEmpty()) {
        d->editing = false;
        emit afterPost();
        return;
    }
    // The row is found by the ID of the table its first changed field comes from.
    const ColumnInfo& first = d->columns[d->edits.begin().key()];
    if (first.table.isEmpty() || first.rowidColumn < 0)
        throw Error(QStringLiteral("The row cannot be changed: the result has no key."));
    // The key is read from the current row's cell in the row id column, as the integer it holds.
    const qint64 rowid = d->rows.at(d->current, first.rowidColumn).value;
    QStringList sets;
    QList<int> order;
    for (auto it = d->edits.cbegin(); it != d->edits.cend(); ++it) {
        const ColumnInfo& c = d->columns[it.key()];
        if (c.table != first.table || c.origin.isEmpty())
            throw Error(QStringLiteral("The field '%1' cannot be changed.").arg(c.name));
        // Inner double quotes are doubled, so a name stays one identifier: a"b becomes "a""b".
        sets << QStringLiteral("\"%1\" = ?")
                    .arg(QString(c.origin).replace('"', QLatin1String("\"\"")));
        // order keeps the hash's iteration order, so placeholders and bound values line up.
        order << it.key();
    }
    // Example: edits of name and note in t give UPDATE "t" SET "name" = ?, "note" = ? WHERE rowid
    // = ?, with the row id bound last.
    const QString statement = QStringLiteral("UPDATE \"%1\" SET %2 WHERE rowid = ?")
                                  .arg(QString(first.table).replace('"', QLatin1String("\"\"")),
                                       sets.join(QStringLiteral(", ")));
    sqlite3* db = d->db();
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = statement.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw Error(engineMessage(db));
    int index = 1;
    try {
        for (int column : order) bindValue(stmt, index++, d->edits.value(column));
        bindValue(stmt, index, QVariant::fromValue(rowid));
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    // On failure the store keeps its old values and edit mode stays on, so the edits can be
    // changed and posted again.
    if (rc != SQLITE_DONE) throw Error(engineMessage(db));

    // The row store takes the new values.
    for (int column : order) {
        const QVariant v = d->edits.value(column);
        Cell& cell = d->rows.at(d->current, column);
        if (!v.isValid() || v.isNull()) {
            cell = Cell{};
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            cell = Cell{Cell::Integer, 0, v.toLongLong()};
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            d->rows.setBytes(cell, Cell::Blob, bytes.constData(), bytes.size());
        } else {
            const QByteArray bytes = v.toString().toUtf8();
            d->rows.setBytes(cell, Cell::Text, bytes.constData(), bytes.size());
        }
    }
    d->editing = false;
    d->edits.clear();
    emit afterPost();
    if (!d->disableCount) emit dataChanged();
}

// Calls nest; each needs a matching enableControls.
void Query::disableControls() {
    ++d->disableCount;
}

void Query::enableControls() {
    if (d->disableCount == 0) return;
    // Only the call that brings the count to zero emits dataChanged, even if nothing changed
    // meanwhile; an extra call at zero does nothing.
    if (--d->disableCount == 0) emit dataChanged();
}

bool Query::controlsDisabled() const {
    return d->disableCount > 0;
}

}  // namespace sql
