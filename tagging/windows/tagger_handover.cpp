// Hand-over of tagging results to the main window's batch summary: the edit fields ("Add to
// Batch Summary"), the focused grid row, or every fully tagged row.
#include <QTextCursor>
#include <QTextDocument>

#include "platform/dialogs/dialogs.h"
#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/gridview.h"
#include "records/main_window_port.h"
#include "tagging/batch_grid_model.h"
#include "tagging/handover.h"
#include "tagging/windows/frmtaggerpro.h"
#include "tagging/windows/window_centre.h"

void TfrmTaggerPro::AddBtnClick() {
    const QString title = edtTitle->text();
    const QString description = memDescription->toPlainText();
    const QString keywords = memKeywords->toPlainText();
    // Checked untrimmed, so a field holding only spaces passes here, unlike the trimmed test that
    // Populatebatchsummary1Click applies to grid rows.
    if (title.isEmpty() || description.isEmpty() || keywords.isEmpty()) {
        dialogs::get().message(QStringLiteral("Please enter all fields!"),
                               dialogs::Place::ScreenCentre);
        return;
    }
    // The three category boxes go in as their current selections. This path closes the entry with
    // AfterSecondaryLine, while the grid path passes Always. The callback lets appendTaggerEntry
    // show the batch summary.
    tagging::appendTaggerEntry(m_main.batchSummary(),
                               {{title, description, keywords},
                                selectedCategory(AdobeCategory),
                                selectedCategory(ShutterCategory1),
                                selectedCategory(ShutterCategory2)},
                               tagging::EntryClosing::AfterSecondaryLine,
                               [this] { m_main.showBatchSummary(); });
    // Reached only after the entry was appended; the early return above leaves the fields as the
    // user typed them.
    ClearInputFields();
}

// Copies the focused, selected grid row into the batch summary. Populatebatchsummary1Click also
// calls it once per qualifying row, after moving the focus there, so it must keep reading the row
// from the focus rather than taking a row number.
void TfrmTaggerPro::Copyrowdatatobatchsummary1Click() {
    const int row = cxTableView1->focusedSelectedRow();
    // A negative index means no focused selected row, and nothing happens, not even the regular
    // typing at the end.
    if (row < 0) return;
    const auto cell = [&](BatchGridModel::Column column) { return rows().cell(row, column); };
    const std::optional<QString> title = cell(BatchGridModel::colTitle);
    const std::optional<QString> description = cell(BatchGridModel::colDescription);
    const std::optional<QString> keywords = cell(BatchGridModel::colKeywords);
    // A row is written once all three texts were written, empty ones included.
    if (title && description && keywords)
        tagging::appendTaggerEntry(m_main.batchSummary(),
                                   {{*title, *description, *keywords},
                                    cell(BatchGridModel::colAdobeCat),
                                    cell(BatchGridModel::colShutter1),
                                    cell(BatchGridModel::colShutter2)},
                                   tagging::EntryClosing::Always,
                                   [this] { m_main.showBatchSummary(); });
    // Runs for any focused row, even when an unwritten cell kept the entry out.
    m_main.typeRegularAtEndOfBatchSummary();
}

void TfrmTaggerPro::Populatebatchsummary1Click() {
    // An empty grid gets a message and returns before the repaint is suspended, so there is
    // nothing to restore.
    if (rows().rowCount() == 0) {
        dialogs::get().message(QStringLiteral("Grid is empty. Nothing to populate."),
                               dialogs::Place::ScreenCentre);
        return;
    }
    // A row qualifies when its title, description and keywords all hold text.
    const auto filled = [&](int row, BatchGridModel::Column column) {
        const std::optional<QString> text = rows().cell(row, column);
        // A cell never written (nullopt) fails, and so does one holding only whitespace, since "
        // " trims to empty.
        return text && !text::trim(*text).isEmpty();
    };
    {
        // The grid repaints once, at the end, with the focus back on its row.
        const int focused = cxTableView1->currentIndex().row();
        cxTableView1->setUpdatesEnabled(false);
        // The guard runs when the block is left, also when a row's copy throws, so the grid never
        // stays frozen or focused on the last copied row.
        const auto restore = errors::finally([&] {
            cxTableView1->focusRow(focused);
            cxTableView1->setUpdatesEnabled(true);
        });
        // rowCount() is read again on each pass rather than cached.
        for (int row = 0; row < rows().rowCount(); ++row) {
            if (!filled(row, BatchGridModel::colTitle) ||
                !filled(row, BatchGridModel::colDescription) ||
                !filled(row, BatchGridModel::colKeywords))
                continue;
            // Copyrowdatatobatchsummary1Click reads the focused row, so the focus must move before
            // the call.
            cxTableView1->focusRow(row);
            Copyrowdatatobatchsummary1Click();
        }
    }
    // Shown after the block's restore has run, also when no row qualified.
    dialogs::get().informationAt(QStringLiteral("Batch summary population complete."),
                                 tagging::informationPointAt(this));
}
