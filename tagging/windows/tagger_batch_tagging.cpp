// Batch tagging: every grid row that still lacks keywords is tagged, one request after the
// other, while the window keeps handling the user's commands; and a double-click tags a single
// row again. The session runs both; the window clears its fields and shows what it reports.
#include <QComboBox>
#include <QPushButton>

#include "platform/widgets/edits.h"
#include "tagging/windows/frmtaggerpro.h"

void TfrmTaggerPro::btnBatchTaggingClick() {
    clearTagFields();
    m_session->batchTaggingClicked();
}

void TfrmTaggerPro::showBatchStarted() {
    btnBatchTagging->setText(QStringLiteral("Cancel"));
    btnLoadImages->setEnabled(false);
    cxButton4->setEnabled(false);
    cxButton5->setEnabled(false);
}

void TfrmTaggerPro::showBatchStopping() {
    btnBatchTagging->setEnabled(false);
}

void TfrmTaggerPro::showBatchEnded() {
    btnBatchTagging->setText(QStringLiteral("Batch Tagging"));
    // The batch no longer runs: every request button comes back, "Batch Tagging" included.
    enableRequestButtons(true);
}

void TfrmTaggerPro::cxTableView1CellDblClick(int row, bool& AHandled) {
    // While a request is in flight or a batch runs, the grid handles the double-click itself.
    if (!m_session->canRetagRow()) return;
    clearTagFields();
    AHandled = true;
    m_session->retagRow(row);
}

void TfrmTaggerPro::clearTagFields() {
    edtTitle->clear();
    memDescription->clear();
    memKeywords->clear();
    AdobeCategory->setCurrentIndex(-1);
    ShutterCategory1->setCurrentIndex(-1);
    ShutterCategory2->setCurrentIndex(-1);
}
