#pragma once

#include <QObject>
#include <memory>

class RecordStore;
namespace sql {
class Connection;
class Query;
}  // namespace sql

// The data module: the one connection to the database file, its two queries and the record
// store that runs every statement through them.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    sql::Connection* FDConnection1 = nullptr;
    sql::Query* FDQuery1 = nullptr;       // the main query
    sql::Query* FDQueryGroups = nullptr;  // the distinct groups

    RecordStore& records() { return *m_records; }

    // The parameters with which New and Restore connect: the locking mode the connection has
    // from the start, and full synchronous writing, which stays for the rest of the run.
    void setNewDatabaseParameters();

    // Report the number of rows the main query holds. Rows leave the table only through
    // statements, after which the listing is opened again: no handler waits for a row
    // deleted from the query.
    void FDQuery1AfterOpen();
    void FDQuery1AfterPost();

signals:
    // The main query's record count after each open and post: the main window shows it in
    // its status bar.
    void recordCountChanged(int count);

private:
    void showRecordCount();

    std::unique_ptr<RecordStore> m_records;
};

extern TDM* DM;
