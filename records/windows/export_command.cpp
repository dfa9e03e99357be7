/*
 * Saves a rich edit's whole content as an RTF file. The export subfolder of the program folder is
 * created if it is missing and used as the save dialog's starting place. The chosen path is then
 * written through rtfexport, and a write error is shown in a screen-centred message instead of
 * passing on.
 */
#include "records/windows/export_command.h"

#include <QDir>

#include "platform/appfolder/appfolder.h"
#include "platform/dialogs/dialogs.h"
#include "platform/errors/errors.h"
#include "platform/widgets/edits.h"
#include "records/rtf_export.h"

namespace {

// The main window's save dialog for RTF files.
dialogs::FileRequest SaveDialog1(const QString& initialDir) {
    dialogs::FileRequest request;
    request.filter = QStringLiteral("RTF File|*.rtf");
    request.defaultSuffix = QStringLiteral("rtf");
    request.initialDir = initialDir;
    return request;
}

}  // namespace

void exportRichEdit(const TcxRichEdit& source) {
    const QString folder = appfolder::programFolder() + QLatin1String(rtfexport::kFolderName);
    // A folder that cannot be made only changes where the dialog starts.
    QDir().mkdir(folder);
    const auto chosen = dialogs::get().saveFile(SaveDialog1(folder));
    // An empty result means the dialog was cancelled, so nothing is written.
    if (!chosen) return;
    try {
        // Only errors::Error is caught here; other exception types pass on to the caller.
        rtfexport::writeFile(*chosen, source.saveRtf());
    } catch (const errors::Error& e) {
        dialogs::get().message(
            QStringLiteral("An error occurred while saving the file: ") + e.message(),
            dialogs::Place::ScreenCentre);
    }
}
