#include "app/program.h"

#include "app/form1.h"
#include "platform/appfolder/appfolder.h"
#include "platform/errors/application.h"
#include "platform/files/termination.h"
#include "platform/skin/skin.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/window_place.h"
#include "records/backup_archive.h"
#include "records/dm.h"
#include "records/main_state.h"
#include "records/windows/aboutfrm.h"
#include "records/windows/backupform.h"
#include "records/windows/groupfrm.h"
#include "records/windows/settingsfrm.h"
#include "tagging/windows/frmdicteditor.h"
#include "tagging/windows/frmtaggerpro.h"

namespace program {

void applyLookAndFeelDefaults() {
    skin::applyLookAndFeelDefaults();
}

namespace {

// The main window's values that the other windows share: made before the windows and
// destroyed after them.
MainState* sharedState = nullptr;

// The windows meet here only: each gets the shared values and the main window's port, the
// main window's commands and the tagger's "Getty Corrections" show the windows made here, and
// the main window's "Title" spell switch governs the tagger's title field as it does its own.
void connectForms() {
    Form1->setOtherWindows({[] { showModeless(frmTaggerPro); }, [] { SettingsFrm->exec(); },
                            [] { BackupForm->exec(); }, [] { GroupFrm->exec(); },
                            [] { AboutFrm->exec(); }});
    Form1->governByTitleSwitch(frmTaggerPro->edtTitle);
    frmTaggerPro->setGettyEditor([] { showModeless(frmDictEditor); });
}

}  // namespace

void createForms() {
    // What a run killed while it wrote (a restore) left in the program folder.
    backup::removeLeftOvers(appfolder::programFolder());
    sharedState = new MainState();
    MainState& state = *sharedState;
    Form1 = new TForm1(state);
    DM = new TDM();
    Form1->bindDataSource();
    BackupForm = new TBackupForm(*Form1, Form1);
    AboutFrm = new TAboutFrm(Form1);
    GroupFrm = new TGroupFrm(*Form1, Form1);
    SettingsFrm = new TSettingsFrm(state, *Form1, Form1);
    frmTaggerPro = new TfrmTaggerPro(state, *Form1);
    frmDictEditor = new TfrmDictEditor(*Form1, Form1);
    connectForms();
}

void destroyForms() {
    delete frmDictEditor;
    frmDictEditor = nullptr;
    delete frmTaggerPro;
    frmTaggerPro = nullptr;
    delete SettingsFrm;
    SettingsFrm = nullptr;
    delete GroupFrm;
    GroupFrm = nullptr;
    delete AboutFrm;
    AboutFrm = nullptr;
    delete BackupForm;
    BackupForm = nullptr;
    delete Form1;
    Form1 = nullptr;
    delete DM;
    DM = nullptr;
    delete sharedState;
    sharedState = nullptr;
}

void endProgramWhenMainWindowCloses() {
    // Not quit(), which first asks every other window to close and gives up when one refuses.
    QObject::connect(Form1, &TForm1::closed, qApp, [] { QCoreApplication::exit(0); });
}

int run(int argc, char** argv) {
    TApplication app(argc, argv);
    // Ended by a signal (the session's end, kill), the program still takes its copies and
    // half-written files with it.
    files::removeOwnFilesAtTermination();
    applyLookAndFeelDefaults();
    app.setQuitOnLastWindowClosed(false);
    createForms();
    endProgramWhenMainWindowCloses();
    Form1->show();
    const int result = app.exec();
    destroyForms();
    return result;
}

}  // namespace program
