/*
 * Runs every records operation through the data module's main query, which the Search card also
 * follows, and reads groups through the second query. Each call sets the statement text, binds
 * parameters by name, then executes or opens, so each call replaces whatever the main query held.
 * Writes end by opening a listing statement from schema. Engine errors pass to the caller,
 * although deleteGroup still reopens the listing on its way out.
 */
#include "records/record_store.h"

#include <QFileInfo>

#include "platform/appfolder/appfolder.h"
#include "platform/errors/errors.h"
#include "platform/rtf/rtf.h"
#include "platform/sql/sql.h"
#include "records/backup_archive.h"
#include "records/schema.h"
#include "records/tags_search.h"

namespace {

// Puts the search text between two '%' so LIKE matches it anywhere: "red" becomes "%red%".
QString contained(const QString& text) {
    return QLatin1Char('%') + text + QLatin1Char('%');
}

}  // namespace

const QString RecordStore::kNoDatabaseOpen = QStringLiteral(
    "No database is open, so the record cannot be saved.\rOpen or create a database (Database "
    "menu) and save it there.");

RecordStore::RecordStore(sql::Query* main, sql::Query* groups) : m_main(main), m_groups(groups) {
    // The any-word search matches the stored summary's text, not its RTF. Nothing is stored
    // for it: the text is read from each summary as the search runs.
    main->connection()->addFunction(QByteArrayLiteral("SummaryText"), &rtf::appendSearchText);
}

void RecordStore::requireDatabase() const {
    // An empty database name means the connection was never given a file; the restore's
    // placeholder also counts as no database.
    if (m_main->connection()->database().isEmpty() || onPlaceholder())
        throw errors::Error(kNoDatabaseOpen);
}

// run is for statements that return no rows; open is for those whose result the query then holds.
void RecordStore::run(const QString& statement) {
    m_main->setSQL(statement);
    m_main->execSQL();
}

void RecordStore::open(const QString& statement) {
    m_main->setSQL(statement);
    m_main->open();
}

QString RecordStore::statement() const {
    return m_main->sql();
}

int RecordStore::recordCount() const {
    return m_main->recordCount();
}

bool RecordStore::hasCurrentRecord() const {
    // A closed query or an empty result has no row to read an ID from; a recNo below 0 is treated
    // the same way.
    return m_main->active() && !m_main->isEmpty() && m_main->recNo() >= 0;
}

qint64 RecordStore::currentId() const {
    // Reads the ID column of whatever row is current without checking that one exists;
    // currentIdIfAny does that check first.
    return m_main->fieldByName(QStringLiteral("ID")).toLongLong();
}

std::optional<qint64> RecordStore::currentIdIfAny() const {
    if (!hasCurrentRecord()) return std::nullopt;
    return currentId();
}

Record RecordStore::currentFields() const {
    Record record;
    record.title = m_main->fieldByName(QStringLiteral("Title")).toString();
    record.keys = m_main->fieldByName(QStringLiteral("Keys")).toString();
    record.group = m_main->fieldByName(QStringLiteral("Group")).toString();
    return record;
}

bool RecordStore::locate(qint64 id) {
    return m_main->locate(QStringLiteral("ID"), id);
}

void RecordStore::openListingAtStart() {
    m_main->close();
    open(schema::kListingAtStart);
}

void RecordStore::openListing() {
    open(schema::kListing);
}

void RecordStore::openListingIfOther() {
    // A listing left closed by a failed statement is opened again too.
    if (m_main->sql() == schema::kListing && m_main->active()) return;
    openListing();
}

void RecordStore::createTable() {
    run(schema::kCreateTable);
}

void RecordStore::openListingAfterNew() {
    open(schema::kListingAfterNew);
}

void RecordStore::reopen(const QString& statement) {
    open(statement);
}

void RecordStore::searchTitle(const QString& text) {
    m_main->setSQL(QStringLiteral("Select * FROM tblTags WHERE \"Title\" LIKE :titleword"));
    m_main->setParamString(QStringLiteral("titleword"), contained(text));
    m_main->open();
}

void RecordStore::searchTags(const QString& input) {
    // tagsSearch builds both the statement and its named parameters from the input; every pair is
    // bound before the open.
    const TagsSearch search = tagsSearch(input);
    m_main->setSQL(search.sql);
    for (const auto& [name, value] : search.params) m_main->setParamString(name, value);
    m_main->open();
}

void RecordStore::searchAnyWord(const QString& text) {
    m_main->setSQL(
        QStringLiteral("Select * FROM tblTags WHERE SummaryText(\"AllKeys\") LIKE :allkeysword"));
    m_main->setParamString(QStringLiteral("allkeysword"), contained(text));
    m_main->open();
}

qint64 RecordStore::insert(const Record& record) {
    // Checked before any statement is set, so without a database the main query keeps what it
    // held.
    requireDatabase();
    m_main->setSQL(QStringLiteral(
        "INSERT INTO tblTags (\"Group\", \"Title\", \"Keys\", \"Datum\", \"AllKeys\") VALUES "
        "(:grupa, :title, :keys, :datum, :allkeys)"));
    m_main->setParamString(QStringLiteral("grupa"), record.group);
    m_main->setParamString(QStringLiteral("title"), record.title);
    m_main->setParamString(QStringLiteral("keys"), record.keys);
    m_main->setParamDate(QStringLiteral("datum"), record.date);
    m_main->setParamBlob(QStringLiteral("allkeys"), record.summaryRtf);
    m_main->execSQL();
    // last_insert_rowid is kept per connection, so this reads the ID that the INSERT above just
    // created.
    open(QStringLiteral("SELECT last_insert_rowid() AS NewID"));
    const qint64 newId = m_main->fieldByName(QStringLiteral("NewID")).toLongLong();
    m_main->close();
    open(schema::kListingAfterInsert);
    // The new record becomes the current row; if locate finds nothing, the row stays put and the
    // new ID is still returned.
    locate(newId);
    return newId;
}

void RecordStore::update(const Record& record) {
    m_main->setSQL(QStringLiteral(
        "Update tblTags SET \"Group\" = :grupa, \"Title\" = :titl, \"Keys\" = :kies, "
        "\"AllKeys\" = :allkies WHERE \"ID\" = :RecID"));
    // The placeholder names differ from insert's and must match this statement's text; the date
    // column is not touched.
    m_main->setParamInteger(QStringLiteral("RecID"), record.id);
    m_main->setParamString(QStringLiteral("grupa"), record.group);
    m_main->setParamString(QStringLiteral("titl"), record.title);
    m_main->setParamString(QStringLiteral("kies"), record.keys);
    m_main->setParamBlob(QStringLiteral("allkies"), record.summaryRtf);
    m_main->execSQL();
    openListing();
}

void RecordStore::remove(qint64 id) {
    // The row leaves the table only through the DELETE statement, never through the open result
    // set; the listing opened afterwards replaces that result.
    m_main->close();
    m_main->setSQL(QStringLiteral("Delete FROM tblTags WHERE \"ID\" = :ID"));
    m_main->setParamInteger(QStringLiteral("ID"), id);
    m_main->execSQL();
    open(schema::kListingAfterDelete);
}

void RecordStore::maintain() {
    for (const char* step : {"ANALYZE;", "REINDEX;", "VACUUM;"}) run(QLatin1String(step));
}

void RecordStore::deleteGroup(const QString& group) {
    // The listing opens when the function leaves, by return or by a thrown error, so a failed
    // DELETE still leaves it open.
    const auto listing = errors::finally([this] { openListing(); });
    m_main->setSQL(QStringLiteral("DELETE FROM tblTags WHERE \"Group\" = :GroupValue"));
    m_main->setParamString(QStringLiteral("GroupValue"), group);
    m_main->execSQL();
}

void RecordStore::moveGroup(const QString& from, const QString& to) {
    m_main->setSQL(QStringLiteral("SELECT * FROM tblTags WHERE \"Group\" = :GroupValue"));
    m_main->setParamString(QStringLiteral("GroupValue"), from);
    m_main->open();
    m_main->first();
    while (!m_main->eof()) {
        m_main->edit();
        m_main->setFieldValue(QStringLiteral("Group"), to);
        // Each post writes its row at once and raises afterPost, so the data module reports the
        // record count once per moved row.
        m_main->post();
        m_main->next();
    }
}

void RecordStore::openListingAfterMove() {
    open(schema::kListingAfterMove);
}

void RecordStore::createPlaceholderTable() {
    run(schema::kCreatePlaceholderTable);
}

QString RecordStore::placeholderPath() {
    return appfolder::programFolder() + backup::kPlaceholderName;
}

bool RecordStore::onPlaceholder() const {
    const QString database = m_main->connection()->database();
    // QFileInfo compares the files that the paths name rather than their spelling, so a relative
    // path and an absolute path to the placeholder match.
    return !database.isEmpty() && QFileInfo(database) == QFileInfo(placeholderPath());
}

void RecordStore::openGroups() {
    m_groups->open();
}

QStringList RecordStore::groups() {
    QStringList groups;
    // refresh runs the groups query again, so groups changed through the main query appear; the
    // rows are then read from first to end.
    m_groups->refresh();
    m_groups->first();
    while (!m_groups->eof()) {
        groups << m_groups->fieldByName(QStringLiteral("TagGroup")).toString();
        m_groups->next();
    }
    return groups;
}
