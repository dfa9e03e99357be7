/*
 * Builds the data module: one connection, the main query over the listing statement and the groups
 * query, both on that connection, and the record store that drives both queries. The main query's
 * afterOpen and afterPost both lead to recordCountChanged, so the count follows every reopen and
 * every posted row.
 */
#include "records/dm.h"

#include "platform/sql/sql.h"
#include "records/record_store.h"
#include "records/schema.h"

TDM* DM = nullptr;

namespace {

const QString kLockingMode = QStringLiteral("LockingMode=Normal");

}  // namespace

TDM::TDM(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DM"));
    FDConnection1 = new sql::Connection(this);
    FDConnection1->setObjectName(QStringLiteral("FDConnection1"));
    // The locking mode is present from construction; setNewDatabaseParameters adds it again
    // together with full synchronous writing.
    FDConnection1->addParameter(kLockingMode);

    FDQuery1 = new sql::Query(FDConnection1, this);
    FDQuery1->setObjectName(QStringLiteral("FDQuery1"));
    FDQuery1->setSQL(schema::kListing);
    connect(FDQuery1, &sql::Query::afterOpen, this, &TDM::FDQuery1AfterOpen);
    connect(FDQuery1, &sql::Query::afterPost, this, &TDM::FDQuery1AfterPost);

    FDQueryGroups = new sql::Query(FDConnection1, this);
    FDQueryGroups->setObjectName(QStringLiteral("FDQueryGroups"));
    FDQueryGroups->setSQL(schema::kGroups);

    // Built last because the store takes both queries and registers its SQL function on their
    // connection.
    m_records = std::make_unique<RecordStore>(FDQuery1, FDQueryGroups);
}

TDM::~TDM() = default;

void TDM::setNewDatabaseParameters() {
    FDConnection1->addParameter(kLockingMode);
    FDConnection1->addParameter(QStringLiteral("Synchronous=Full"));
}

void TDM::showRecordCount() {
    emit recordCountChanged(FDQuery1->recordCount());
}

void TDM::FDQuery1AfterOpen() {
    showRecordCount();
}
void TDM::FDQuery1AfterPost() {
    showRecordCount();
}
