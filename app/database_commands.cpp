// The ribbon's database commands: New, Open, Save As, Database Maintenance.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTableView>

#include "app/form1.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors/errors.h"
#include "platform/sql/sql.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/statusbar.h"
#include "records/dm.h"
#include "records/record_store.h"
#include "records/windows/searchcard.h"

namespace {

// One request shape serves New, Open and Save As. It holds the ".db" filter, "db" as the default
// suffix and the DB folder as the start. Only the title differs between them.
dialogs::FileRequest databaseDialog(const QString& title, const QString& folder) {
    dialogs::FileRequest request;
    request.title = title;
    request.filter = QStringLiteral("Database|*.db");
    request.defaultSuffix = QStringLiteral("db");
    request.initialDir = folder;
    request.mustExist = true;
    return request;
}

}  // namespace

// AppPath ends with a separator, so "DB" is appended directly. AppPath is set by FormShow, so the
// result depends on the start having run.
QString TForm1::databaseFolder() const {
    return AppPath + QStringLiteral("DB");
}

void TForm1::NewButtonClick() {
    if (refuseInEditMode()) return;
    // Creates the folder and any missing parents, so the dialog can start in it. A failure here is
    // not checked.
    QDir().mkpath(databaseFolder());
    const auto chosen = dialogs::get().saveFile(
        databaseDialog(QStringLiteral("Create new database"), databaseFolder()));
    RecordStore& store = DM->records();
    // The finally step runs on every exit of this method: after a cancel, after success, and after
    // an exception from connect or createTable. Each time, the listing, the groups and status
    // panel 4 follow whatever database the connection names then.
    const auto closing = errors::finally([&] {
        // Without any database (a first start whose New was cancelled) there is nothing
        // to list: the window stays as it is, ready for New or Open.
        if (DM->FDConnection1->database().isEmpty()) return;
        store.openListingAfterNew();
        store.openGroups();
        PopuniGroupCombo(CreateCard->GroupCombo);
        StatusBar1->setPanelText(4, QFileInfo(DM->FDConnection1->database()).fileName());
    });
    // A cancelled dialog changes no connection, but the listing is still refreshed for the current
    // database.
    if (!chosen) return;
    sql::Connection* connection = DM->FDConnection1;
    // Stores the full path. The new-database parameters are set after the path and before the
    // connect.
    connection->setDatabase(QFileInfo(*chosen).absoluteFilePath());
    DM->setNewDatabaseParameters();
    connection->connect();
    store.createTable();
    dialogs::get().message(QStringLiteral("Database successfully opened."));
}

void TForm1::dxBarButton2Click() {
    if (refuseInEditMode()) return;
    const auto chosen =
        dialogs::get().openFile(databaseDialog(QStringLiteral("Open database"), databaseFolder()));
    if (chosen) openDatabase(QFileInfo(*chosen).absoluteFilePath());
    // Runs even when the dialog was cancelled.
    removePlaceholder();
}

void TForm1::openDatabase(const QString& path) {
    RecordStore& store = DM->records();
    {
        // The suspension lives only in this block. It ends before the listing opens, also when
        // connect throws and the error goes on to the caller.
        const sql::ControlsSuspended suspended(store.query());
        DM->FDConnection1->disconnect();
        DM->FDConnection1->setDatabase(path);
        DM->FDConnection1->connect();
    }
    store.openListing();
    store.openGroups();
    PopuniGroupCombo(CreateCard->GroupCombo);
    StatusBar1->setPanelText(4, QFileInfo(path).fileName());
}

void TForm1::removePlaceholder() {
    // It stays while it is the open database.
    const QString placeholder = RecordStore::placeholderPath();
    if (QFileInfo::exists(placeholder) && !DM->records().onPlaceholder())
        QFile::remove(placeholder);
}

void TForm1::dxBarButton3Click() {
    if (refuseInEditMode()) return;
    const auto chosen =
        dialogs::get().saveFile(databaseDialog(QStringLiteral("Save database"), databaseFolder()));
    if (!chosen) return;
    RecordStore& store = DM->records();
    // The current statement is kept, so the same listing or search can be reopened after the copy.
    const QString statement = store.statement();
    const QString source = DM->FDConnection1->database();
    const QString destination = QFileInfo(*chosen).absoluteFilePath();

    const sql::ControlsSuspended suspended(store.query());
    DM->FDConnection1->disconnect();
    QString error;
    // Refuses an existing destination and also the open file itself, by comparing the two paths.
    // So no file is ever overwritten, even if the dialog confirmed it.
    if (QFileInfo::exists(destination) || QFileInfo(destination) == QFileInfo(source)) {
        error = QStringLiteral("The specified file already exists");
    } else {
        QFile file(source);
        // errorString gives the reason QFile::copy failed.
        if (!file.copy(destination)) error = file.errorString();
    }
    if (!error.isEmpty()) dialogs::get().message(QStringLiteral("Error copying file: ") + error);
    // Reconnects to the source whatever the copy did: the open database stays the original, not
    // the copy.
    DM->FDConnection1->connect();
    store.reopen(statement);
    store.openGroups();
}

void TForm1::dxBarLargeButton10Click() {
    if (refuseInEditMode()) return;
    RecordStore& store = DM->records();
    // With no current record, RecordID becomes -1 and maintenance is skipped.
    if (!store.hasCurrentRecord()) {
        RecordID = -1;
        dialogs::get().message(QStringLiteral("Database is empty. Maintenance is not required."));
        return;
    }
    RecordID = store.currentId();
    const QString statement = store.statement();
    showStatus(QStringLiteral("Database maintenance..."));
    // Declared before closing, so it is destroyed after it. The reopen, locate and focus steps run
    // while the controls are still suspended, even if maintain throws.
    const sql::ControlsSuspended suspended(store.query());
    const auto closing = errors::finally([&] {
        store.reopen(statement);
        const bool found = RecordID != -1 && store.locate(RecordID);
        // Focus moves to the grid only when the record was found again and the Search card is
        // showing.
        if (found && CardPanel1->currentWidget() == SearchCard) SearchCard->cxGrid1->setFocus();
        showStatus(QStringLiteral("Ready ..."));
    });
    store.maintain();
    dialogs::get().message(QStringLiteral("Database maintenance completed successfully."));
}
