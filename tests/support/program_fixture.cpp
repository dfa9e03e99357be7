/*
 * Prepares each test's private program folder, starts and ends the program's forms inside it,
 * finds controls by object name across the open windows, and reads and writes SQLite files
 * directly. SetUp points the program folder and SQL lock wait at test values, copies the
 * dictionaries in and installs the fixture's dialogs and shell; TearDown undoes each of these
 * after closing modals and ending the program. startProgram must come before anything that touches
 * Form1, and m_started lets TearDown end a program that a failed test left running. HeldLock keeps
 * an exclusive transaction open for its lifetime so the program's statements meet a busy database.
 */
#include "tests/support/program_fixture.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>
#include <algorithm>

#include "app/form1.h"
#include "app/program.h"
#include "platform/appfolder/appfolder.h"
#include "platform/sql/sql.h"
#include "records/schema.h"
#include "tests/support/file_bytes.h"

QString sourceDir() {
    return QStringLiteral(PIXOLET_SOURCE_DIR);
}
QString stagedProgramDir() {
    return QStringLiteral(PIXOLET_PROGRAM_DIR);
}

// Sets XDG_RUNTIME_DIR only when the environment lacks it, to a folder under the temporary path
// that is made owner-only, as a runtime folder is expected to be; an existing value is left as it
// is.
void useTestRuntimeFolder() {
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) return;
    const QByteArray runtime = QDir::tempPath().toUtf8() + "/pixolet-tests-runtime";
    QDir().mkpath(QString::fromUtf8(runtime));
    QFile::setPermissions(QString::fromUtf8(runtime),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime);
}

namespace {

// How long the program's statements wait for a lock that a test holds.
constexpr int kLockWaitMilliseconds = 20;

// The widget of that name in window, as findChild looks (children first, then their
// children), but not inside the other windows that window owns.
QWidget* findInWindow(const QObject* parent, const QString& name) {
    const auto ownWindow = [](const QObject* child) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        return widget && widget->isWindow();
    };
    // Direct children are checked first, then each child is searched in turn, so a match near the
    // window wins over a deeper one; widgets that are windows of their own are skipped in both
    // passes.
    for (QObject* child : parent->children())
        if (!ownWindow(child) && child->objectName() == name)
            if (auto* widget = qobject_cast<QWidget*>(child)) return widget;
    for (QObject* child : parent->children())
        if (!ownWindow(child))
            if (QWidget* found = findInWindow(child, name)) return found;
    return nullptr;
}

}  // namespace

QWidget* findControl(const char* name) {
    const QString wanted = QLatin1String(name);
    // Windows share some control names (the tagger's "AddBtn", "Label7", the "btnHelp" and
    // "cxButton4" of several windows, ...): the controls of a modal window in front are found
    // first, then the main window's, then those of the other windows on the screen.
    QWidgetList tops = QApplication::topLevelWidgets();
    QWidget* modal = QApplication::activeModalWidget();
    // The three stable partitions leave the modal first, then Form1, then the other visible
    // windows, then hidden ones, each group keeping its earlier order: [hidden A, Form1, visible
    // B, modal M] becomes [Form1, B, M, A], stays so, then becomes [M, Form1, B, A]. With no modal
    // window, modal is null and the last pass moves nothing.
    std::stable_partition(tops.begin(), tops.end(), [](QWidget* top) { return top->isVisible(); });
    std::stable_partition(tops.begin(), tops.end(), [](QWidget* top) { return top == Form1; });
    std::stable_partition(tops.begin(), tops.end(), [modal](QWidget* top) { return top == modal; });
    for (QWidget* top : tops) {
        // A top-level window whose own name matches is returned before its children are searched.
        if (top->objectName() == wanted) return top;
        if (QWidget* w = findInWindow(top, wanted)) return w;
    }
    return nullptr;
}

void ProgramFixture::SetUp() {
    // A fresh temporary folder per test; folder() and path() rely on it, so it is made before
    // anything else.
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    appfolder::setProgramFolderForTests(m_dir->path());
    // A lock that a test holds is held by its own thread: waiting for it only costs time.
    sql::setBusyTimeoutForTests(kLockWaitMilliseconds);
    // The spelling dictionaries are copied from the staged program folder into the test's program
    // folder.
    for (const char* name : {"en_US.dic", "en_US.aff", "User.dic"})
        QFile::copy(stagedProgramDir() + '/' + QLatin1String(name), path(QLatin1String(name)));
    // From here on the program's dialog and shell calls reach the fixture's scripted ones until
    // TearDown uninstalls them.
    dialogs::install(&dialogs);
    shell::install(&shell);
}

void ProgramFixture::TearDown() {
    // A modal left open by a failing test is closed so the next test starts clean.
    while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    // Forms are destroyed before the dialogs, shell and program folder are reset, so whatever they
    // do while closing still reaches the scripted ones and the test folder.
    if (m_started) endProgram();
    dialogs::install(nullptr);
    shell::install(nullptr);
    appfolder::setProgramFolderForTests({});
    // -1 takes back the short lock wait set in SetUp.
    sql::setBusyTimeoutForTests(-1);
    // The temporary folder and everything in it go last.
    m_dir.reset();
}

QString ProgramFixture::folder() const {
    // Always ends in '/', so path() only appends.
    return m_dir->path() + '/';
}
QString ProgramFixture::path(const QString& relative) const {
    return folder() + relative;
}

void ProgramFixture::startProgram() {
    program::createForms();
    // Set before showing, so TearDown ends the forms even when a later assertion stops the test.
    m_started = true;
    Form1->show();
    // Lets the show and its queued events be handled before the test goes on.
    QApplication::processEvents();
}

void ProgramFixture::startOnCreateCard() {
    // The database exists before the forms are created.
    makeDatabase(QStringLiteral("DB/KeywordsDB.db"));
    startProgram();
    Form1->showCreateCard();
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
}

bool ProgramFixture::closeProgram() {
    // False when the close was refused.
    const bool closed = Form1->close();
    QApplication::processEvents();
    return closed;
}

void ProgramFixture::endProgram() {
    program::destroyForms();
    m_started = false;
    QApplication::processEvents();
}

void ProgramFixture::writeSettings(const QString& text) {
    writeFile(path(QStringLiteral("SpellIni.ini")), text.toUtf8());
}

QString ProgramFixture::readSettings() const {
    return QString::fromUtf8(readAll(folder() + QStringLiteral("SpellIni.ini")));
}

QString ProgramFixture::makeDatabase(const QString& relativePath,
                                     const std::vector<TestRecord>& records) {
    // Relative paths resolve against the test folder and missing parent folders are made, so
    // "DB/KeywordsDB.db" becomes the test folder's DB/KeywordsDB.db.
    const QString file = QDir(folder()).absoluteFilePath(relativePath);
    QDir().mkpath(QFileInfo(file).absolutePath());
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, schema::kCreateTable.data(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // One prepared insert serves every record, with Datum fixed; with no records only the empty
    // table is made.
    sqlite3_prepare_v2(
        db,
        "INSERT INTO tblTags (\"Group\", Title, Keys, Datum, AllKeys) VALUES (?, ?, ?, "
        "'2026-01-01', ?)",
        -1, &stmt, nullptr);
    for (const TestRecord& r : records) {
        const QByteArray g = r.group.toUtf8(), t = r.title.toUtf8(), k = r.keys.toUtf8();
        // Sizes come from the UTF-8 arrays, and SQLITE_TRANSIENT makes SQLite copy the bytes,
        // since g, t and k end with each iteration.
        sqlite3_bind_text(stmt, 1, g.constData(), g.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, t.constData(), t.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, k.constData(), k.size(), SQLITE_TRANSIENT);
        // allKeys is stored as a blob, not as text.
        sqlite3_bind_blob(stmt, 4, r.allKeys.constData(), r.allKeys.size(), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        // Reset lets the same statement take the next record's values.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return file;
}

QStringList ProgramFixture::queryFile(const QString& file, const QString& statement) {
    QStringList out;
    sqlite3* db = nullptr;
    // Opened read-only, so a query cannot change the file; on a failed open the handle is still
    // closed and an empty list is returned.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, statement.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        // Only the first column of each row is kept; a NULL value becomes a null QString.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            out << (text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString());
        }
    }
    // Also reached when prepare failed, with stmt still null.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

void ProgramFixture::executeFile(const QString& file, const QString& statement) {
    sqlite3* db = nullptr;
    // ASSERT returns from this helper when the file cannot be opened.
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // A failed statement puts SQLite's error message into the failure.
    EXPECT_EQ(sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

HeldLock::HeldLock(const QString& file) {
    EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &m_db), SQLITE_OK);
    // The exclusive transaction stays open until the destructor, so the program's statements on
    // this file wait kLockWaitMilliseconds and then find it busy.
    EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
}

HeldLock::~HeldLock() {
    // Rollback discards anything done through this connection and releases the lock before the
    // close.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}
