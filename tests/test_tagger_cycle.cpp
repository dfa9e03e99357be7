// The tagger's main road through the real window: "Open Image" prepares the upload image,
// "AI Tagging" sends it with the prompt to a Gemini-like server of the test's own, and the
// reply fills the edit fields or a grid row.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <array>

#include "app/form1.h"
#include "platform/cloudai/cloudai.h"
#include "platform/image/image.h"
#include "platform/image/jpeg.h"
#include "platform/widgets/edits.h"
#include "platform/widgets/gridview.h"
#include "platform/widgets/image.h"
#include "platform/widgets/statusbar.h"
#include "records/main_state.h"
#include "tagging/batch_grid_model.h"
#include "tagging/categories.h"
#include "tagging/prompts.h"
#include "tagging/upload_image.h"
#include "tagging/windows/frmtaggerpro.h"
#include "tests/support/decode_budget.h"
#include "tests/support/file_bytes.h"
#include "tests/support/loopback_server.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/tagger_fixture.h"

namespace {

using Reply = LoopbackServer::Reply;

// The request path the test server answers on; tests compare each request's target with it, so the
// model name is part of what is checked.
const QByteArray kPath = "/v1beta/models/gemini-3-flash-preview:generateContent";
// The bare `\r` is part of the text as the window shows it; dialog texts are compared exactly.
const QString kOpenFirst =
    QStringLiteral("Please click on Open Image button first\rand select image for tagging.");
// Pairs of description and patterns separated by `|`, expected byte for byte in the open dialog's
// request.
const QString kFilter = QStringLiteral(
    "All (*.jpg;*.jpeg)|*.jpg;*.jpeg|JPEG Image File (*.jpeg)|*.jpeg|Portable Network Graphics "
    "(*.png)|*.png|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|"
    "Metafiles (*.wmf)|*.wmf|TIFF Images (*.tif)|*.tif|TIFF Images (*.tiff)|*.tiff");

// A picture with detail in it, so that its JPEG is not trivial.
QImage testPicture(QSize size) {
    // RGB888 has no alpha. A blue field with a yellow ellipse inset by a fifth of each side, e.g.
    // for 400 x 300 the rectangle is adjusted by 80, 60, -80, -60.
    QImage picture(size, QImage::Format_RGB888);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(40, 90, 160));
    painter.setBrush(QColor(230, 200, 60));
    painter.drawEllipse(picture.rect().adjusted(size.width() / 5, size.height() / 5,
                                                -size.width() / 5, -size.height() / 5));
    return picture;
}

// The first text part and the image part of the request's one user turn.
QString promptOf(const LoopbackServer::Request& request) {
    // Reads only the first element of `contents` and takes the first part's text, so a prompt
    // placed after the image would not be seen.
    const QJsonArray parts =
        request.json()["contents"].toArray().first().toObject()["parts"].toArray();
    return parts.first().toObject()["text"].toString();
}
QByteArray imageOf(const LoopbackServer::Request& request) {
    const QJsonArray parts =
        request.json()["contents"].toArray().first().toObject()["parts"].toArray();
    // The image travels as base64 in `inline_data.data` of the last part; decoding gives back the
    // exact bytes sent.
    return QByteArray::fromBase64(
        parts.last().toObject()["inline_data"].toObject()["data"].toString().toLatin1());
}

// What the edit column shows after a reply.
struct Fields {
    // One string per edit control, so a whole reply's effect is compared in one `EXPECT_EQ` with
    // the defaulted `==`.
    QString title, description, keywords, adobe, shutter1, shutter2;
    bool operator==(const Fields&) const = default;
};
// Found by googletest through argument-dependent lookup in this namespace, so a failed comparison
// prints the six texts instead of raw bytes.
void PrintTo(const Fields& f, std::ostream* os) {
    *os << '{' << f.title.toStdString() << " | " << f.description.toStdString() << " | "
        << f.keywords.toStdString() << " | " << f.adobe.toStdString() << " | "
        << f.shutter1.toStdString() << " | " << f.shutter2.toStdString() << '}';
}

// Takes the combo boxes' current text, not their index, so a category shown as free text counts
// the same as a listed item.
Fields shownFields(const TfrmTaggerPro* w) {
    return {w->edtTitle->text(),
            w->memDescription->toPlainText(),
            w->memKeywords->toPlainText(),
            w->AdobeCategory->currentText(),
            w->ShutterCategory1->currentText(),
            w->ShutterCategory2->currentText()};
}

class TaggerCycleTest : public TaggerTest {
protected:
    // Every request of these tests goes to the fixture's own `LoopbackServer`, and a key is set so
    // the program does not refuse to send.
    void SetUp() override {
        TaggerTest::SetUp();
        cloudai::setBaseAddressForTests(server.base());
        Form1->state().setAPIKey(QStringLiteral("test-key"));
    }
    // The base tear-down runs first and the address override is cleared after it, so no later test
    // in the process inherits this test's server.
    void TearDown() override {
        TaggerTest::TearDown();
        cloudai::setBaseAddressForTests({});
    }

    // A picture file in the program folder: JPEG by its name's ending, else PNG.
    QString picture(const QString& name, QSize size = QSize(400, 300)) {
        // JPEG goes through `image::jpeg::encode` at quality 90; anything else is saved as PNG. A
        // failed save marks the test failed but the path is still returned.
        const QString file = path(name);
        const QImage image = testPicture(size);
        if (name.endsWith(".jpg"))
            writeFile(file, image::jpeg::encode(image, 90));
        else
            EXPECT_TRUE(image.save(file, "PNG"));
        return file;
    }
    // In the user's own folder in the temporary folder.
    QString uploadPath() const {
        // The folder name carries the process's effective user id, e.g.
        // `pixolet-1000/AI_Input_Upload.jpg` under the test's temporary folder.
        return QDir(temporaryFolder())
            .filePath(QStringLiteral("pixolet-%1/AI_Input_Upload.jpg").arg(::geteuid()));
    }

    // "Open Image" with the file chosen in its dialog.
    void openImage(const QString& file) {
        // The answer is queued before the click, because the dialog stub hands out answers in
        // order as dialogs open. `cxButton4` is the window's Open Image button.
        dialogs.openAnswers.push_back({file});
        QTest::mouseClick(frmTaggerPro->cxButton4, Qt::LeftButton);
    }
    TfrmTaggerPro* showWithImage() {
        TfrmTaggerPro* w = showTagger();
        openImage(picture("lake.jpg"));
        return w;
    }

    // Static and reading the global `frmTaggerPro`, so it can be passed straight to
    // `QTest::qWaitFor`. Idle means no request in flight, the progress bar hidden and the AI
    // Tagging button enabled again.
    static bool idle() {
        const TfrmTaggerPro* w = frmTaggerPro;
        return !TaggerProbe::session().requestInFlight() && w->ProgressBar1->isHidden() &&
               w->cxButton5->isEnabled();
    }
    // The five buttons a running request disables; each test checks they all come back once it
    // ends, whatever the outcome.
    static bool requestButtonsEnabled() {
        const TfrmTaggerPro* w = frmTaggerPro;
        return w->cxButton4->isEnabled() && w->cxButton5->isEnabled() &&
               w->btnLoadImages->isEnabled() && w->btnCreateCSV->isEnabled() &&
               w->btnBatchTagging->isEnabled();
    }
    // "AI Tagging", then the wait until the window is idle again.
    bool tag() {
        // `cxButton5` is AI Tagging. The wait is up to 10 s; `false` on timeout lets
        // `ASSERT_TRUE(tag())` stop the test there.
        QTest::mouseClick(frmTaggerPro->cxButton5, Qt::LeftButton);
        return QTest::qWaitFor(idle, 10000);
    }
    // Text of the status bar's first panel, where the session's messages appear.
    QString status() const { return frmTaggerPro->dxStatusBar1->panelText(0); }

    // A fixture member, so it is constructed before `SetUp` and its `base()` is ready when the
    // address is set.
    LoopbackServer server;
};

// ---- "Open Image" ----

TEST_F(TaggerCycleTest, OpenImageShowsAndWritesTheSameJpeg) {
    TfrmTaggerPro* w = showTagger();
    w->dsampleCombo->setCurrentIndex(1);  // "1536"
    // Filled beforehand to show that opening a picture clears the edit fields.
    w->edtTitle->setText("from before");

    // Scaled so the long side is 1536 with the shape kept: 2000 x 1000 becomes 1536 x 768, as
    // checked below.
    openImage(picture("lake.png", QSize(2000, 1000)));
    // Exactly one dialog, the open dialog, with no title and a single selection.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "open");
    EXPECT_EQ(dialogs.shown[0].request.filter, kFilter);
    EXPECT_TRUE(dialogs.shown[0].request.title.isEmpty());
    EXPECT_FALSE(dialogs.shown[0].request.multiSelect);

    EXPECT_TRUE(w->edtTitle->text().isEmpty());
    EXPECT_EQ(status(), "Ready ...");
    EXPECT_EQ(w->lblFileName->text(), "lake.png");
    // The upload file equals the preview's data and decodes to the preview's picture, so the
    // window and the server see the same pixels.
    const QByteArray first = readAll(uploadPath());
    EXPECT_EQ(first, TaggerProbe::previewData());
    EXPECT_TRUE(image::jpeg::looksLikeJpeg(first));
    EXPECT_EQ(image::decodeJpeg(first).size(), QSize(1536, 768));
    EXPECT_EQ(image::decodeJpeg(first), w->cxImage1->picture());

    // A second picture replaces the file; it is never enlarged.
    openImage(picture("pier.jpg", QSize(800, 600)));
    EXPECT_EQ(w->lblFileName->text(), "pier.jpg");
    // The folder holds only the upload file, hidden files included, so replacing it leaves nothing
    // behind.
    EXPECT_EQ(QFileInfo(uploadPath()).dir().entryList(QDir::Files | QDir::Hidden),
              QStringList{"AI_Input_Upload.jpg"});
    const QByteArray second = readAll(uploadPath());
    EXPECT_NE(second, first);
    EXPECT_EQ(second, TaggerProbe::previewData());
    // 800 x 600 is under the 1536 limit and keeps its size.
    EXPECT_EQ(image::decodeJpeg(second).size(), QSize(800, 600));
}

TEST_F(TaggerCycleTest, ACancelledDialogOrAMissingFileChangesNothing) {
    TfrmTaggerPro* w = showWithImage();
    w->edtTitle->setText("kept");
    const QByteArray shown = TaggerProbe::previewData();

    // An empty answer list is how the stub reports a cancelled dialog.
    dialogs.openAnswers.push_back({});  // cancelled
    QTest::mouseClick(w->cxButton4, Qt::LeftButton);
    EXPECT_EQ(w->edtTitle->text(), "kept");
    EXPECT_EQ(w->lblFileName->text(), "lake.jpg");
    EXPECT_EQ(TaggerProbe::previewData(), shown);

    // A file gone since it was chosen: the window is cleared, the upload file stays.
    openImage(path("gone.jpg"));
    // The previous preparation stays in place: its file name and the upload file's bytes are
    // unchanged.
    EXPECT_EQ(TaggerProbe::session().preparedFileName(), "lake.jpg");
    EXPECT_EQ(readAll(uploadPath()), shown);
}

TEST_F(TaggerCycleTest, APictureThatDoesNotDecodeIsSkippedWithEmptyFields) {
    TfrmTaggerPro* w = showWithImage();
    const QByteArray jpeg = image::jpeg::encode(testPicture(QSize(400, 300)), 90);
    // Three pictures that fail in different ways. The 1200 x 900 case is 1,080,000 pixels, and its
    // message gives 4 MB against a 1 MB budget set only for this case.
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 budget;    // of one decode; 0: the machine's
        const char* why;  // nullptr: the decoder's own words
    } cases[] = {
        {"notes.jpg", "not a picture at all", 0, nullptr},
        {"cut.jpg", jpeg.left(jpeg.size() / 2), 0, nullptr},
        {"large.jpg", image::jpeg::encode(testPicture(QSize(1200, 900)), 90), qint64(1) << 20,
         "The picture of 1200 x 900 pixels needs 4 MB to decode, more than the 1 MB that "
         "decoding a picture may take"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(c.name), c.bytes);
        // Filled before each case, so the empty `Fields` below proves that a failed decode clears
        // them.
        w->edtTitle->setText("old");
        w->AdobeCategory->setCurrentIndex(2);
        {
            // Scoped to the one open, so the budget is back to the machine's before any later
            // decode.
            const WholeDecodeBudget budget(c.budget);
            openImage(path(c.name));
        }
        // The name, and why in brackets.
        EXPECT_TRUE(status().startsWith(QStringLiteral("Skip: %1 (").arg(c.name)))
            << status().toStdString();
        EXPECT_TRUE(status().endsWith(u')')) << status().toStdString();
        // Only the budget case has fixed wording; the decoder's own words are checked just through
        // the frame above.
        if (c.why) {
            EXPECT_EQ(status(), QStringLiteral("Skip: %1 (%2)").arg(c.name, c.why));
        }
        EXPECT_EQ(shownFields(w), Fields{});
        EXPECT_TRUE(w->cxImage1->picture().isNull());
        EXPECT_TRUE(w->lblFileName->text().isEmpty());
        // Unlike a cancelled dialog, a failed decode deletes the upload file.
        EXPECT_FALSE(QFile::exists(uploadPath()));

        // Nothing to tag.
        dialogs.clear();
        QTest::mouseClick(w->cxButton5, Qt::LeftButton);
        EXPECT_EQ(dialogs.texts("message"), QStringList{kOpenFirst});
        EXPECT_EQ(dialogs.centredOnScreen(), QStringList{kOpenFirst});
        EXPECT_EQ(server.requestCount(), 0);
    }

    // The upload file is still the one to send: a picture put into the preview by the
    // preview's own commands is sent from there, and is not found.
    dialogs.clear();
    // The picture goes into the preview only; AI Tagging still looks for the deleted upload file.
    w->cxImage1->setPicture(testPicture(QSize(64, 48)));
    QTest::mouseClick(w->cxButton5, Qt::LeftButton);
    // A single error, starting with the missing upload path in quotes, and nothing sent.
    const QStringList errors = dialogs.texts("error");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Cannot open file \"" + uploadPath()))
        << errors[0].toStdString();
    EXPECT_EQ(server.requestCount(), 0);
}

// "Open Image" pressed while a grid row waits for its reply, as the handler runs when called:
// with a picture chosen the reply belongs to the edit fields; cancelled, it stays the row's.
TEST_F(TaggerCycleTest, OpenImageTakesARowsReplyForTheEditFieldsUnlessCancelled) {
    TfrmTaggerPro* w = showTagger();
    // A grid row with a picture file, so the double-click handler has something to tag again.
    const int row = TaggerProbe::rows().appendRow();
    TaggerProbe::rows().setImage(row, QPixmap(), picture("gull.jpg"));
    // Calls the double-click handler directly and expects it to take the event.
    const auto retag = [w, row] {
        bool handled = false;
        w->cxTableView1CellDblClick(row, handled);
        EXPECT_TRUE(handled);
    };

    // Delayed 300 ms, so Open Image runs while the row's request is still in flight.
    server.queue(Reply::gemini("{\"title\": \"Gull\"}").delayed(300));
    retag();
    dialogs.openAnswers.push_back({});  // cancelled
    w->cxButton4Click();
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));
    // Cancelled: the reply fills the row and, as a double-click does, the edit fields too.
    EXPECT_EQ(TaggerProbe::rows().texts(row).title, "Gull");
    EXPECT_EQ(w->edtTitle->text(), "Gull");

    server.queue(Reply::gemini("{\"title\": \"Pier\"}").delayed(300));
    retag();
    dialogs.openAnswers.push_back({picture("pier.jpg")});
    w->cxButton4Click();
    // The new picture is taken at once, while the request still runs. After the reply the row
    // keeps its earlier "Gull" and only the edit fields get "Pier".
    EXPECT_EQ(w->lblFileName->text(), "pier.jpg");
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));
    EXPECT_EQ(TaggerProbe::rows().texts(row).title, "Gull");
    EXPECT_EQ(w->edtTitle->text(), "Pier");
    // One request per retag; opening a picture sends nothing.
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(TaggerCycleTest, AnUploadFileThatCannotBeDeletedStopsThePreparation) {
    TfrmTaggerPro* w = showWithImage();
    ASSERT_TRUE(QFile::remove(uploadPath()));
    // A folder holding a folder stands at the upload path, so deleting it fails.
    ASSERT_TRUE(QDir().mkpath(uploadPath() + "/held"));  // a folder in its place
    dialogs.clear();
    openImage(picture("pier.jpg"));
    // A single error naming the path. The old preparation stays recorded as `lake.jpg` while the
    // preview and the name label are cleared.
    const QStringList errors = dialogs.texts("error");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Unable to delete " + uploadPath()))
        << errors[0].toStdString();
    EXPECT_EQ(TaggerProbe::session().preparedFileName(), "lake.jpg");
    EXPECT_TRUE(w->cxImage1->picture().isNull());
    EXPECT_TRUE(w->lblFileName->text().isEmpty());
}

TEST_F(TaggerCycleTest, AFailedWriteSaysDiskErrorAndTheRequestCannotStart) {
    // A 1 MB tmpfs; without the rights to mount one the test is skipped with the reason `why()`
    // gives.
    SmallTmpfs tmpfs("1m");
    if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why().toStdString();
    TfrmTaggerPro* w = showTagger();
    // The picture is written in the program folder before the temporary folder moves, so only the
    // upload file meets the full disk.
    const QString lake = picture("lake.jpg");
    setTemporaryFolder(tmpfs.path());
    // Fills the tmpfs so the next write into it fails.
    tmpfs.fill();

    openImage(lake);
    EXPECT_TRUE(status().startsWith("Disk Error: Unable to write to " + uploadPath()))
        << status().toStdString();
    // The preview and the name label still show the chosen picture, though the upload file could
    // not be written.
    EXPECT_FALSE(w->cxImage1->picture().isNull());
    EXPECT_EQ(w->lblFileName->text(), "lake.jpg");
    EXPECT_FALSE(QFile::exists(uploadPath()));

    // The missing upload file cannot be attached: no request, and the window is idle again.
    dialogs.clear();
    // One error dialog for the unattachable file, then the status, progress bar and buttons are
    // back as if idle.
    QTest::mouseClick(w->cxButton5, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts("error").size(), 1);
    EXPECT_EQ(status(), "Ready ...");
    EXPECT_TRUE(w->ProgressBar1->isHidden());
    EXPECT_TRUE(requestButtonsEnabled());
    EXPECT_EQ(server.requestCount(), 0);
    // Frees the filler before the tmpfs object unmounts at scope end.
    tmpfs.removeFiller();
}

// ---- "AI Tagging" and the request ----

TEST_F(TaggerCycleTest, TheRequestCarriesTheUploadFileAndTheTemperatureAndTheReplyFillsTheFields) {
    // The answer is wrapped in a fenced `json` block, and the 300 ms delay leaves time to check
    // the busy state between click and reply.
    server.on(kPath, Reply::gemini("```json\n{\"title\": \"Calm lake\", \"description\": \"A "
                                   "calm lake at dawn\", \"keywords\": [\"lake\", \"dawn\", "
                                   "\"calm\"], \"adobe_category\": \"Landscape\", "
                                   "\"shutterstock_category_1\": \"Nature\", "
                                   "\"shutterstock_category_2\": \"Parks/Outdoor\"}\n```")
                         .delayed(300));
    TfrmTaggerPro* w = showWithImage();
    // Must reach the request body as `generationConfig.temperature`.
    w->Temperature->setValue(0.8);
    // Read before the click, so comparing with the base64 data proves the prepared file is what
    // was sent.
    const QByteArray upload = readAll(uploadPath());

    QTest::mouseClick(w->cxButton5, Qt::LeftButton);
    EXPECT_EQ(status(), "Analyzing: lake.jpg...");
    EXPECT_FALSE(w->ProgressBar1->isHidden());
    // All five request buttons stay disabled while the reply is pending.
    for (const QPushButton* b :
         {w->cxButton4, w->cxButton5, w->btnLoadImages, w->btnCreateCSV, w->btnBatchTagging})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));

    ASSERT_EQ(server.requestCount(), 1);
    const LoopbackServer::Request request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, kPath);  // the key is never in the address
    // The key travels in this header.
    EXPECT_EQ(request.header("x-goog-api-key"), "test-key");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    const QJsonObject body = request.json().object();
    const QJsonArray contents = body["contents"].toArray();
    ASSERT_EQ(contents.size(), 1);
    EXPECT_EQ(contents[0]["role"].toString(), "user");
    const QJsonArray parts = contents[0]["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    // Two parts: the prompt text first, beginning with the system instruction tag and CRLF, then
    // the image as JPEG.
    EXPECT_TRUE(parts[0]["text"].toString().startsWith("<system_instruction>\r\n"));
    EXPECT_EQ(parts[1]["inline_data"]["mime_type"].toString(), "image/jpeg");
    EXPECT_EQ(parts[1]["inline_data"]["data"].toString().toLatin1(), upload.toBase64());
    EXPECT_DOUBLE_EQ(body["generationConfig"]["temperature"].toDouble(), 0.8);

    // The keyword array is joined with ", " and the three categories are matched to the boxes'
    // items.
    EXPECT_EQ(shownFields(w), (Fields{"Calm lake", "A calm lake at dawn", "lake, dawn, calm",
                                      "Landscape", "Nature", "Parks/Outdoor"}));
    EXPECT_EQ(status(), "Tagging Complete.");
    // One counted exchange, shown in the count label too.
    EXPECT_EQ(Form1->state().AICounter(), 1);
    EXPECT_EQ(w->lblAICount->text(), "1");
    EXPECT_TRUE(requestButtonsEnabled());
}

TEST_F(TaggerCycleTest, ThePromptIsBuiltFromTheControlsForTheAgency) {
    // The Getty dictionary and blacklist are read from the program folder into the Getty prompt.
    // The expected blacklist lacks the trailing CRLF while the dictionary keeps it.
    writeFile(path("GettyDict.txt"), "kid->child\r\n");
    writeFile(path("GettyBlackList.txt"), "logo\r\n");
    server.on(kPath, Reply::gemini("{}"));
    TfrmTaggerPro* w = showWithImage();
    Form1->state().setTitleMax(70);
    Form1->state().setDescriptionMax(150);
    w->KeysTo->setValue(30);
    w->KeysFrom->setValue(20);
    w->edtConcept->setPlainText("misty\nmorning  ");
    w->edtAddKeywords->setText(" fog");
    w->edtExcludeKeywords->setText("rain");
    w->PeopleCheck->setChecked(false);
    w->AgenticCombo->setChecked(false);
    w->AdobeCategory->addItem("Nightlife");  // the prompt reads the box's list as it stands

    // Built by hand from the same settings, so the test checks which builder runs and with what
    // values, not the prompt's wording. The concept's LF becomes CRLF and its trailing spaces go,
    // while the include text keeps its leading space.
    tagging::PromptSettings expected;
    expected.keysFrom = 20;
    expected.keysTo = 30;
    expected.conceptNote = "misty\r\nmorning";
    expected.includeText = " fog";
    expected.excludeText = "rain";
    expected.includePeople = false;
    expected.deepVision = false;
    expected.titleMax = 70;
    expected.descriptionMax = 150;
    expected.adobeCategories = tagging::adobeCategories() + QStringList{"Nightlife"};
    expected.gettyDictionary = "kid->child\r\n";
    expected.gettyBlacklist = "logo";

    // A typed agency that names no item gets the standard prompt.
    const struct {
        const char* agency;
        int index;
        bool getty;
    } cases[] = {{"Standard", 0, false}, {"Getty Images", 1, true}, {"Other", -1, false}};
    // Index -1 types a name into the agency box's editor instead of choosing an item.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.agency);
        if (c.index < 0) {
            w->AgencyCombo->lineEdit()->selectAll();
            QTest::keyClicks(w->AgencyCombo->lineEdit(), c.agency);
        } else {
            w->AgencyCombo->setCurrentIndex(c.index);
        }
        ASSERT_EQ(w->AgencyCombo->currentIndex(), c.index);
        // Detection is switched off in every case, matching `expected.detectCategories`.
        w->CategoryCheck->setChecked(false);
        expected.detectCategories = false;
        // Counted before each tag, so each case adds exactly one request.
        const int before = server.requestCount();
        ASSERT_TRUE(tag());
        ASSERT_EQ(server.requestCount(), before + 1);
        EXPECT_EQ(promptOf(server.requests().back()), c.getty
                                                          ? tagging::BuildGettyPrompt(expected)
                                                          : tagging::BuildStandardPrompt(expected));
    }
}

TEST_F(TaggerCycleTest, RepliesFillTheFieldsByTheirMembers) {
    // Adobe index 0 shows "Animals". The last three cases leave the fields exactly as set before
    // the click.
    const Fields kept{"kept", "", "", "Animals", "", ""};
    const struct {
        const char* what;
        Reply reply;
        Fields fields;
        const char* status;
    } cases[] = {
        {"thought parts before the answer",
         Reply::geminiParts({{"Looking at {the} picture", true},
                             {"{\"title\": \"Pier\", \"keywords\": [\"pier\", \"sea\"]}", false}}),
         {"Pier", "", "pier, sea", "", "", ""},
         "Tagging Complete."},
        {"names of other spellings",
         Reply::gemini("{\"Title\": \"Lake\", \"Description\": \"Calm lake\", \"Keywords\": "
                       "[\"lake\"], \"Adobe Stock Category\": \"Landscape\", "
                       "\"shutterstock-category-1\": \"Parks/Outdoor\", \"Shutter 2\": "
                       "\"Holidays\"}"),
         {"Lake", "Calm lake", "", "Landscape", "Parks/Outdoor", "Holidays"},
         "Tagging Complete."},
        {"names matched by containing",
         Reply::gemini("{\"title\": \"Run\", \"adobe_category\": \"sport\", "
                       "\"shutterstock_category_1\": \"Food\", \"shutterstock_category_2\": "
                       "\"Signs/Symbols\"}"),
         {"Run", "", "", "Sports", "Food and Drink", "Signs/Symbols"},
         "Tagging Complete."},
        {"the same category twice",
         Reply::gemini("{\"title\": \"Fern\", \"shutterstock_category_1\": \"Nature\", "
                       "\"shutterstock_category_2\": \"Nature\"}"),
         {"Fern", "", "", "", "Nature", ""},
         "Tagging Complete."},
        {"a new category",
         Reply::gemini("{\"title\": \"Club\", \"adobe_category\": \"Nightlife\"}"),
         {"Club", "", "", "Nightlife", "", ""},
         "Tagging Complete."},
        {"the same new category twice",
         Reply::gemini("{\"title\": \"Club\", \"shutterstock_category_1\": \"Nightlife\", "
                       "\"shutterstock_category_2\": \"nightlife\"}"),
         {"Club", "", "", "", "Nightlife", ""},
         "Tagging Complete."},
        {"no JSON", Reply::gemini("Sorry, I cannot describe this picture."), kept, "Ready ..."},
        {"JSON that is an array", Reply::gemini("[{\"title\": \"a\"}, {\"title\": \"b\"}]"), kept,
         "Ready ..."},
        {"a blocked prompt", Reply::geminiBlocked(), kept, "Ready ..."},
    };
    // The Adobe box is reset to index 0 and both Shutterstock boxes to -1 (empty) before each
    // case, so the expected `Fields` hold for every case on its own.
    TfrmTaggerPro* w = showWithImage();
    int counter = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w->edtTitle->setText("kept");
        w->AdobeCategory->setCurrentIndex(0);
        w->ShutterCategory1->setCurrentIndex(-1);
        w->ShutterCategory2->setCurrentIndex(-1);
        // Queued per case, so each tag gets just its own reply.
        server.queue(c.reply);
        ASSERT_TRUE(tag());
        EXPECT_EQ(shownFields(w), c.fields);
        EXPECT_EQ(status(), c.status);
        // Every successful exchange counts once, whether its answer can be read or not.
        EXPECT_EQ(Form1->state().AICounter(), ++counter);
        EXPECT_EQ(w->lblAICount->text(), QString::number(counter));
    }
    // A name no item holds was shown, not listed: later prompts offer the agency's own list.
    EXPECT_EQ(itemsOf(w->AdobeCategory), tagging::adobeCategories());
    const QString prompt = promptOf(server.requests().back());
    // The last prompt, sent after "Nightlife" was shown, lists the standard categories and does
    // not name it.
    EXPECT_TRUE(prompt.contains("Transport, Travel\r\n"));
    EXPECT_FALSE(prompt.contains("Nightlife"));
}

TEST_F(TaggerCycleTest, CategoriesAreLeftAloneWithoutDetectionAndInTheGettyMode) {
    const QString answer =
        "{\"title\": \"Gull\", \"adobe_category\": \"Animals\", \"shutterstock_category_1\": "
        "\"Nature\", \"shutterstock_category_2\": \"Animals/Wildlife\"}";
    // Delayed 200 ms so the controls can be changed while the request is pending.
    server.on(kPath, Reply::gemini(answer).delayed(200));
    TfrmTaggerPro* w = showWithImage();
    const auto preset = [w] {
        // Current texts the reply would overwrite if categories were applied.
        w->AdobeCategory->setCurrentText("Business");
        w->ShutterCategory1->setCurrentText("Arts");
        w->ShutterCategory2->setCurrentText("Vintage");
    };
    const Fields gull{"Gull", "", "", "Business", "Arts", "Vintage"};

    // Detection off: the reply's categories are ignored and the preset ones stay.
    preset();
    w->CategoryCheck->setChecked(false);
    ASSERT_TRUE(tag());
    EXPECT_EQ(shownFields(w), gull);

    // The agency counts as it stands when the reply arrives, whatever the check box says.
    w->AgencyCombo->setCurrentIndex(0);
    preset();
    QTest::mouseClick(w->cxButton5, Qt::LeftButton);
    // Switches to index 1, the Getty agency, and turns detection on after the click but before the
    // reply.
    w->AgencyCombo->setCurrentIndex(1);
    w->CategoryCheck->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));
    EXPECT_EQ(shownFields(w), gull);
    EXPECT_EQ(status(), "Tagging Complete.");
}

TEST_F(TaggerCycleTest, FailedExchangesSayWhyAndAreNotCounted) {
    const struct {
        const char* what;
        Reply reply;
        int status;
        const char* text;
        int counted;
    } cases[] = {
        {"429", Reply::geminiError(429), 429,
         "Error 429: Free Tier API Limit reached. Try again later.", 0},
        {"503", Reply::geminiError(503), 503,
         "Error 503: Google servers overloaded for Free Tier users. Try again later.", 0},
        {"500", Reply::geminiError(500), 500, "AI Analysis failed (Error 500). Tag not counted.",
         0},
        {"400", Reply::geminiError(400), 400, "AI Analysis failed (Error 400). Tag not counted.",
         0},
        {"no reply in time", Reply::never(), 0,
         "Error 0: Connection timeout or Google Free Tier service overloaded. Try again later.", 0},
        // A success other than 200 counts but fills nothing.
        {"202", Reply::text(202, "{}", "application/json"), 202, "Ready ...", 1},
    };
    TfrmTaggerPro* w = showWithImage();
    // 500 ms, so the never-answered request fails well within the 10 s that `tag()` waits.
    TaggerProbe::client().setReadTimeout(500);
    int counter = 0;
    // The counter keeps its running total across cases; only the 202 case adds one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w->edtTitle->setText("kept");
        server.queue(c.reply);
        ASSERT_TRUE(tag());
        EXPECT_EQ(status(), c.text);
        EXPECT_EQ(w->edtTitle->text(), "kept");
        counter += c.counted;
        // A failed exchange does not touch the count, and the buttons are usable again after each
        // failure.
        EXPECT_EQ(Form1->state().AICounter(), counter);
        EXPECT_TRUE(requestButtonsEnabled());
    }
}

// The 300 ms delay keeps the first request in flight through all three clicks.
TEST_F(TaggerCycleTest, ClicksWhileARequestRunsStartNothing) {
    server.on(kPath, Reply::gemini("{\"title\": \"Once\"}").delayed(300));
    TfrmTaggerPro* w = showWithImage();
    QTest::mouseClick(w->cxButton5, Qt::LeftButton);
    QTest::mouseClick(w->cxButton5, Qt::LeftButton);
    w->cxButton5Click();  // as a batch clicks it, past the disabled button
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));
    // One request, one count and one filled title despite three starts.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(Form1->state().AICounter(), 1);
    EXPECT_EQ(w->edtTitle->text(), "Once");
}

TEST_F(TaggerCycleTest, WithoutAKeyTheRequestIsRefusedAndTheWindowIsIdleAgain) {
    // With the key set to "No", the program refuses to send.
    Form1->state().setAPIKey(QStringLiteral("No"));
    TfrmTaggerPro* w = showWithImage();
    dialogs.clear();
    QTest::mouseClick(w->cxButton5, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts("error"), QStringList{"No API key for service specified"});
    EXPECT_EQ(status(), "Ready ...");
    EXPECT_TRUE(w->ProgressBar1->isHidden());
    EXPECT_TRUE(requestButtonsEnabled());
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(Form1->state().AICounter(), 0);
}

TEST_F(TaggerCycleTest, APictureNotPreparedInThisRunIsSentAsATemporaryCopy) {
    server.on(kPath, Reply::gemini("{\"title\": \"Square\"}").delayed(300));
    TfrmTaggerPro* w = showTagger();
    // The preview gets a picture directly, without Open Image, so there is no upload file from
    // this run.
    w->cxImage1->setPicture(testPicture(QSize(64, 48)));

    // Without a prepared file the status names no file.
    QTest::mouseClick(w->cxButton5, Qt::LeftButton);
    EXPECT_EQ(status(), "Analyzing image...");
    // The copy lies beside the upload image, in the user's own folder.
    const QDir folder(tagging::temporaryFolder());
    EXPECT_EQ(QFileInfo(folder.path()).absolutePath(), temporaryFolder());
    // Exactly one copy, named `tag_cache_` with four or five uppercase hex digits, e.g.
    // `tag_cache_1A2B.jpg`.
    const QStringList copies = folder.entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QRegularExpression("^tag_cache_[0-9A-F]{4,5}\\.jpg$").match(copies[0]).hasMatch())
        << copies[0].toStdString();
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));

    // The copy is deleted once the reply is handled.
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList());
    ASSERT_EQ(server.requestCount(), 1);
    // The copy keeps the preview's 64 x 48 size.
    EXPECT_EQ(image::decodeJpeg(imageOf(server.requests()[0])).size(), QSize(64, 48));
    EXPECT_EQ(w->edtTitle->text(), "Square");
}

// ---- the grid row a reply belongs to ----

// A row's reply, through the two roads that ask for one: a batch, and the double-click that
// tags a row again. The reply fills that row alone (in a batch, not the edit fields), and the
// row is released: the next reply fills the edit fields only.
TEST_F(TaggerCycleTest, AReplyForAGridRowFillsThatRowAndReleasesIt) {
    // "sport" and the repeated "Nature" test the row against the fields: the row stores the
    // reply's texts as they are, while the edit fields show "Sports" and drop the second "Nature".
    const QString answer =
        "{\"title\": \"Gull\", \"description\": \"A gull\", \"keywords\": [\"gull\", \"sea\"], "
        "\"adobe_category\": \"sport\", \"shutterstock_category_1\": \"Nature\", "
        "\"shutterstock_category_2\": \"Nature\"}";
    using Row = std::array<QString, 6>;  // title, description, keywords, three categories
    const Row old{"old", "old", "", "old", "old", "old"};  // without keywords: a batch tags it
    const Fields cleared{};  // a batch empties the edit fields, and its replies leave them
    const struct {
        const char* what;
        bool batch;  // else a double-click
        int agency;
        bool detect;
        Reply reply;
        Row row;
        Fields fields;       // the edit fields after the reply
        const char* status;  // shown on the way
    } cases[] = {
        {"batch", true, 0, true, Reply::gemini(answer),
         Row{"Gull", "A gull", "gull, sea", "sport", "Nature", "Nature"}, cleared, "Ready ..."},
        {"batch without detection", true, 0, false, Reply::gemini("{\"title\": \"Gull\"}"),
         Row{"Gull", "", "", "", "", ""}, cleared, "Ready ..."},
        {"batch in the Getty mode", true, 1, false, Reply::gemini(answer),
         Row{"Gull", "A gull", "gull, sea", "old", "old", "old"}, cleared, "Ready ..."},
        {"a failed batch request", true, 0, true, Reply::geminiError(500), old, cleared,
         "AI Analysis failed (Error 500). Tag not counted."},
        {"a row tagged on its own", false, 0, true, Reply::gemini(answer),
         Row{"Gull", "A gull", "gull, sea", "sport", "Nature", "Nature"},
         Fields{"Gull", "A gull", "gull, sea", "Sports", "Nature", ""}, "Tagging Complete."},
    };
    TfrmTaggerPro* w = showWithImage();
    // The view's model, with three empty rows inserted; only row 1 gets a picture file, so a batch
    // tags row 1 alone.
    QAbstractItemModel* rows = w->cxTableView1->model();
    // Rows 0 and 2 have no picture file: a batch passes them by.
    ASSERT_TRUE(rows->insertRows(0, 3));
    TaggerProbe::rows().setImage(1, QPixmap(), picture("gull.jpg"));
    using Col = BatchGridModel::Column;
    const int textColumns[] = {Col::colTitle,    Col::colDescription, Col::colKeywords,
                               Col::colAdobeCat, Col::colShutter1,    Col::colShutter2};
    // Reads the six text columns of a row in the order of `Row`.
    const auto rowAt = [&](int row) {
        Row texts;
        for (int i = 0; i < 6; ++i)
            texts[i] = rows->data(rows->index(row, textColumns[i])).toString();
        return texts;
    };
    QStringList statuses;
    // Collects every status text the session emits, since a batch's per-row messages are replaced
    // before the click returns.
    QObject::connect(&TaggerProbe::session(), &TaggingSession::statusText, w,
                     [&statuses](const QString& text) { statuses << text; });

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Row 1 is reset to `old` each case, with empty keywords, so each batch picks it again.
        for (int i = 0; i < 6; ++i) rows->setData(rows->index(1, textColumns[i]), old[i]);
        w->AgencyCombo->setCurrentIndex(c.agency);
        w->CategoryCheck->setChecked(c.detect);
        w->edtTitle->setText("kept");
        w->AdobeCategory->setCurrentIndex(-1);
        w->ShutterCategory1->setCurrentIndex(-1);
        w->ShutterCategory2->setCurrentIndex(-1);
        statuses.clear();
        // Each case's reply is copied and delayed 200 ms before it is queued.
        server.queue(Reply(c.reply).delayed(200));

        if (c.batch) {
            // The click returns once the batch is over.
            QTest::mouseClick(w->btnBatchTagging, Qt::LeftButton);
            // Row 1 is the second of three rows, hence "2 of 3".
            EXPECT_TRUE(statuses.contains("Processing 2 of 3..."));
        } else {
            bool handled = false;
            w->cxTableView1CellDblClick(1, handled);
        }
        ASSERT_TRUE(QTest::qWaitFor(idle, 10000));

        // Only row 1 changes; the imageless rows stay empty.
        EXPECT_EQ(rowAt(1), c.row);
        EXPECT_EQ(rowAt(0), Row{});
        EXPECT_EQ(rowAt(2), Row{});
        EXPECT_EQ(shownFields(w), c.fields);
        EXPECT_TRUE(statuses.contains(c.status)) << statuses.join(" | ").toStdString();
        if (c.batch) {
            // After a batch the bar ends on "Ready..." without the space used elsewhere.
            EXPECT_EQ(status(), "Ready...");
        }

        // Released: "AI Tagging" for the row's picture now fills the edit fields only.
        server.queue(Reply::gemini("{\"title\": \"Loose\"}"));
        // A free AI Tagging on the same picture now fills the edit fields only.
        ASSERT_TRUE(tag());
        EXPECT_EQ(w->edtTitle->text(), "Loose");
        // The row keeps the reply it got, so it no longer receives replies.
        EXPECT_EQ(rowAt(1), c.row);
    }
}

}  // namespace
