// "Create CSV files": the batch grid's rows as the upload files of Adobe Stock, Shutterstock
// and Getty Images, in a "CSV" folder beside the first image of the rows.

#include "platform/dialogs/dialogs.h"
#include "platform/widgets/edits.h"
#include "tagging/csv_files.h"
#include "tagging/windows/frmtaggerpro.h"
#include "tagging/windows/window_centre.h"

void TfrmTaggerPro::btnCreateCSVClick() {
    // The Adobe numbers follow the box's items, the agency's own list: a name it does not list
    // gets no number.
    // An empty grid writes nothing and says nothing; a file that cannot be written stops the
    // run with its error, before the message.
    const tagging::CsvWritten written = m_session->writeCsvFiles(itemsOf(AdobeCategory));
    if (written == tagging::CsvWritten::NoRows) return;
    if (written == tagging::CsvWritten::NoImages) {
        dialogs::get().message(QString::fromLatin1(tagging::kNoImageForCsvFilesMessage),
                               dialogs::Place::ScreenCentre);
        return;
    }
    dialogs::get().informationAt(QString::fromLatin1(tagging::kCsvFilesCreatedMessage),
                                 tagging::informationPointAt(this));
}
