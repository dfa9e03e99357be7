// The tagger's run state: the request cycle with the AI service, the upload image, and the
// batch that tags the grid's rows.
//
// The batch waits for each reply on the user-interface thread, running the window's events, so
// any command may run in between. Whatever it does, a reply is only ever written into the row
// whose picture the request carried: the rows and the prepared picture are checked again
// after every pass of events that lies between preparing a row and sending it.
#include "tagging/tagging_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTimer>

#include <new>
#include <utility>

#include "platform/cloudai/cloudai.h"
#include "platform/errors/errors.h"
#include "platform/errors/guard.h"
#include "platform/image/image.h"
#include "records/main_state.h"
#include "tagging/batch_grid_model.h"
#include "tagging/csv_files.h"
#include "tagging/reply_parsing.h"
#include "tagging/tagger_rules.h"
#include "tagging/upload_image.h"

namespace {

constexpr int kWaitStepMs = 10;
constexpr int kTooManyRequests = 429;
// The connect and read time-outs of every request: three minutes.
constexpr int kRequestTimeoutMs = 180000;

// "tag_cache_" with a random number from 0 to 99998 in upper-case hexadecimal of at least
// four digits, and ".jpg".
QString tagCacheName() {
    const quint32 number = QRandomGenerator::global()->bounded(99999u);
    return QStringLiteral("tag_cache_%1.jpg")
        .arg(QString::number(number, 16).toUpper().rightJustified(4, u'0'));
}

// Deletes a temporary file; a failure leaves it where it is.
void deleteQuietly(const QString& path) {
    if (!path.isEmpty() && QFile::exists(path)) QFile::remove(path);
}

// Runs the events of the user-interface thread for one wait step. Returns false when the
// program's event loops are being left (the main window has closed): a wait must not keep
// the program from ending.
bool waitStep() {
    constexpr int kStepOver = 0x5ba7;  // no other exit of an event loop uses this code
    QEventLoop loop;
    QTimer step;
    step.setSingleShot(true);
    QObject::connect(&step, &QTimer::timeout, &loop, [&loop] { loop.exit(kStepOver); });
    step.start(kWaitStepMs);
    return loop.exec() == kStepOver;
}

bool hasImageFile(const QString& fileName) {
    return !fileName.isEmpty() && QFileInfo(fileName).isFile();
}

}  // namespace

TaggingSession::TaggingSession(Controls& controls, MainState& state, QObject* parent)
    : QObject(parent), m_controls(controls), m_state(state) {
    CloudAI1 = new cloudai::CloudAI(this);
    CloudAI1->setObjectName(QStringLiteral("CloudAI1"));
    m_rows = new BatchGridModel(this);
    connect(CloudAI1, &cloudai::CloudAI::requestComplete, this,
            errors::guarded(this, &TaggingSession::CloudAI1RequestComplete));
    connect(CloudAI1, &cloudai::CloudAI::executed, this,
            errors::guarded(this, &TaggingSession::CloudAI1Executed));
    connect(CloudAI1, &cloudai::CloudAI::requestsComplete, this,
            errors::guarded(this, &TaggingSession::CloudAI1RequestsComplete));
}

TaggingSession::~TaggingSession() = default;

// ---- The client ----

bool TaggingSession::setUpClient() {
    const std::optional<QString> key = tagging::geminiKeyToHandOver(m_state.APIKey());
    if (key) CloudAI1->setGeminiKey(*key);
    CloudAI1->setService(cloudai::Service::Gemini);
    CloudAI1->setGeminiModel(QStringLiteral("gemini-3-flash-preview"));
    CloudAI1->setReadTimeout(kRequestTimeoutMs);
    CloudAI1->setConnectTimeout(kRequestTimeoutMs);
    return key.has_value();
}

// ---- Adding images ----

void TaggingSession::addImages(const QStringList& files) {
    constexpr int kThumbnailSize = 128;
    m_filesToAdd += files;
    m_addsCounted += int(files.size());
    // The adding under way takes them after its own files.
    if (m_addingImages) return;
    m_addingImages = true;
    m_stopAdding = false;
    m_addsDone = 0;
    const auto over = errors::finally([this] {
        m_addingImages = false;
        m_filesToAdd.clear();
        m_addsCounted = 0;
    });
    while (!m_filesToAdd.isEmpty() && !m_stopAdding) {
        const QStringList next = std::exchange(m_filesToAdd, {});
        const bool whole = tagging::addImageRowsWhile(
            *m_rows, next, kThumbnailSize,
            [this](int, int) {
                emit statusText(QStringLiteral("Adding images in process (%1 of %2)")
                                    .arg(++m_addsDone)
                                    .arg(m_addsCounted));
                // The grid and the status line repaint between files.
                QCoreApplication::processEvents();
            },
            [this] { return !m_stopAdding; });
        if (!whole) break;
    }
    emit statusText(QStringLiteral("Ready ..."));
}

void TaggingSession::stopAddingImages() {
    m_stopAdding = true;
    m_filesToAdd.clear();
}

// ---- The upload image ----

void TaggingSession::prepareImage(const QString& fileName) {
    const QFileInfo file(fileName);
    if (fileName.isEmpty() || !file.exists() || file.isDir()) return;

    // The previous upload file goes first; when it cannot be deleted, the error leaves here
    // with the name, the preview and the fields as they were.
    if (!FActiveBatchFile.isEmpty()) tagging::deleteUploadImage(FActiveBatchFile);

    // The name is painted at once: it stays on the screen while the picture is prepared.
    FCurrentFileNameOnly = file.fileName();
    emit nameShown(FCurrentFileNameOnly);
    ++m_preparation;
    m_preparedJpeg.clear();
    emit previewShown(QImage());

    // The preview stays empty when the picture cannot be decoded, or an error follows the
    // decoding.
    QString whyNot;
    const std::optional<QByteArray> jpeg =
        tagging::prepareUploadImage(fileName, m_controls.uploadSizeLimit(), &whyNot);
    if (jpeg) {
        const QImage picture = image::decodeJpeg(*jpeg);
        m_preparedJpeg = *jpeg;
        emit previewShown(picture);
    } else {
        emit statusText(QStringLiteral("Skip: %1 (%2)").arg(file.fileName(), whyNot));
    }

    FActiveBatchFile = tagging::uploadImagePath();
    if (m_preparedJpeg.isEmpty()) return;  // not decoded: no upload file
    try {
        tagging::writeUploadImage(FActiveBatchFile, m_preparedJpeg);
    } catch (const errors::Error& e) {
        emit statusText(QStringLiteral("Disk Error: ") + e.message());
    }
}

void TaggingSession::previewCleared() {
    ++m_preparation;
    m_preparedJpeg.clear();
}

void TaggingSession::forgetPreparedImage() {
    previewCleared();
    FCurrentFileNameOnly.clear();
    emit previewShown(QImage());
    emit nameShown(QString());
}

void TaggingSession::deleteUploadImage() {
    tagging::deleteUploadImage(FActiveBatchFile);
    // A row prepared for the batch before the file went is prepared afresh before its request.
    previewCleared();
}

// ---- The request cycle ----

bool TaggingSession::requestInFlight() const {
    return CloudAI1->pendingRequests() > 0;
}

void TaggingSession::tagPreview() {
    if (!m_controls.previewHoldsPicture()) {
        emit noPictureToTag();
        return;
    }
    if (requestInFlight()) return;
    startRequest();
}

void TaggingSession::startRequest() {
    // From here on, a request that cannot start leaves the session idle at once; the error
    // goes on to the caller (the default exception handler, or the batch).
    const auto idleAgain = errors::onError([this] { endRequest(); });
    emit requestButtonsEnabled(false);
    CloudAI1->setTemperature(m_controls.temperature());
    const QString upload = chooseUploadFile();

    if (batchProcessing())
        emit statusText(FBatchProgressStr);
    else if (!FCurrentFileNameOnly.isEmpty())
        emit statusText(QStringLiteral("Analyzing: ") + FCurrentFileNameOnly +
                        QStringLiteral("..."));
    else
        emit statusText(QStringLiteral("Analyzing image..."));
    emit busyChanged(true);

    CloudAI1->clearFiles();
    CloudAI1->clearContext();
    CloudAI1->addFile(upload, cloudai::FileType::Image);
    CloudAI1->setContextText(m_controls.prompt());
    CloudAI1->execute();
}

QString TaggingSession::chooseUploadFile() {
    if (!FActiveBatchFile.isEmpty()) return FActiveBatchFile;
    // A picture given to the preview before any image was prepared in this run; the copy
    // goes beside the upload image, into the user's own folder.
    TempFile = QDir(tagging::temporaryFolder()).filePath(tagCacheName());
    tagging::writeUploadImage(TempFile, m_controls.previewPicture());
    return TempFile;
}

void TaggingSession::endRequest() {
    deleteQuietly(TempFile);
    emit statusText(QStringLiteral("Ready ..."));
    emit busyChanged(false);
    emit requestButtonsEnabled(true);
}

void TaggingSession::CloudAI1RequestComplete(const cloudai::RequestResult& ARequestResult) {
    endRequest();
    if (ARequestResult.success) {
        // Every successful exchange counts, whether its answer can be read or not.
        m_state.setAICounter(m_state.AICounter() + 1);
    } else {
        emit statusText(tagging::requestFailureText(ARequestResult.responseCode));
    }
}

void TaggingSession::CloudAI1Executed(const cloudai::Response* AResponse, int AHttpStatusCode,
                                      const QString& AHttpResult) {
    static_cast<void>(AHttpResult);
    FLastHttpStatusCode = AHttpStatusCode;
    emit busyChanged(false);
    // The row waiting for this reply is released after every result, whatever it held.
    const auto releaseAfter = errors::finally([this] { FCurrentBatchRowIndex = -1; });
    if (AHttpStatusCode != 200 || AResponse == nullptr) return;

    // The agency as it stands when the reply arrives.
    const bool getty = m_controls.gettyAgency();
    try {
        if (const std::optional<tagging::TagFields> fields =
                tagging::parseTaggingAnswer(AResponse->text())) {
            const BatchRow tags{{},
                                fields->title,
                                fields->description,
                                fields->keywords,
                                fields->adobeCategory,
                                fields->shutterCategory1,
                                fields->shutterCategory2};
            if (!batchProcessing()) {
                emit fieldsProposed(tags, !getty && m_controls.detectCategories());
                emit statusText(QStringLiteral("Tagging Complete."));
            }
            // The category cells take the names as they came, unmatched against the boxes'
            // items; a row removed while its request ran is not written.
            m_rows->writeTags(FCurrentBatchRowIndex, tags, !getty);
        }
    } catch (const std::bad_alloc&) {
        // Reading a reply raises no error of its own: one that holds no object is no reply.
        // What remains is an answer too large for the memory left (up to the client's limit
        // of 32 MiB, many times that once parsed): it fills what it could, and nothing is
        // reported, as for any reply that cannot be read.
    }
    deleteQuietly(TempFile);
}

void TaggingSession::CloudAI1RequestsComplete() {
    emit requestButtonsEnabled(true);
}

// ---- The batch ----

void TaggingSession::batchTaggingClicked() {
    if (m_batchRunning) {
        // "Cancel": the batch's loop, further down this call stack, sees the flag at its next
        // test and ends without waiting for the reply in flight.
        FStopBatch = true;
        emit batchStopping();
        emit statusText(QStringLiteral("Stopping... Waiting for current request to finish."));
        return;
    }

    const int rowCount = m_rows->rowCount();
    if (rowCount == 0) return;
    int emptyRows = 0;
    for (int j = 0; j < rowCount; ++j)
        if (m_rows->lacksKeywords(j)) ++emptyRows;
    if (emptyRows == 0) {
        emit statusText(QStringLiteral("No empty rows found."));
        return;
    }
    runBatch(emptyRows);
}

void TaggingSession::runBatch(int emptyRows) {
    const int rowCount = m_rows->rowCount();
    m_batchRunning = true;
    FStopBatch = false;
    int done = 0;
    int lastReplyStatus = 0;
    emit batchStarted();
    CloudAI1->setTemperature(m_controls.temperature());
    // Also when an error leaves the loop; the error then goes on to the default handler.
    const auto end = errors::finally([this, &lastReplyStatus] { endBatch(lastReplyStatus); });

    for (int j = 0; j < rowCount; ++j) {
        QCoreApplication::processEvents();
        if (FStopBatch) break;
        // Rows removed meanwhile: the batch ends where the grid ends now.
        if (!m_rows->hasRow(j)) break;
        if (!m_rows->lacksKeywords(j)) continue;

        ++done;
        FBatchProgressStr = QStringLiteral("Processing %1 of %2...").arg(done).arg(emptyRows);
        emit statusText(FBatchProgressStr);
        // A request of an earlier command still under way (the late reply of a stopped batch)
        // is over first, so that its reply never lands in this row.
        waitWhile([this] { return requestInFlight(); });
        if (FStopBatch) break;

        PreparedRow prepared = prepareRow(j);
        QCoreApplication::processEvents();
        if (FStopBatch) break;
        if (!stillPrepared(prepared)) {
            // A command run just now moved the rows or prepared another picture: the row now
            // at this place is prepared afresh, without letting events in again.
            if (!m_rows->hasRow(j)) break;
            if (!m_rows->lacksKeywords(j)) {
                FCurrentBatchRowIndex = -1;
                continue;
            }
            prepared = prepareRow(j);
        }
        // A row without its file, or whose picture could not be prepared, gets no request.
        if (!hasImageFile(prepared.fileName) || !hasPreparedPicture()) {
            FCurrentBatchRowIndex = -1;
            continue;
        }

        startRequest();
        waitWhile([this] { return FCurrentBatchRowIndex != -1; });
        if (FCurrentBatchRowIndex == -1) lastReplyStatus = FLastHttpStatusCode;
    }
}

void TaggingSession::endBatch(int lastReplyStatus) {
    m_batchRunning = false;
    emit batchEnded();
    if (FStopBatch)
        emit statusText(QStringLiteral("Batch tagging stopped by user."));
    else if (lastReplyStatus == kTooManyRequests)
        // The service's limit stays in view, also when rows without a file came after it.
        emit statusText(tagging::requestFailureText(kTooManyRequests));
    else
        emit statusText(QStringLiteral("Ready..."));
    FCurrentBatchRowIndex = -1;
}

void TaggingSession::waitWhile(const std::function<bool()>& waiting) {
    while (waiting() && !FStopBatch)
        if (!waitStep()) FStopBatch = true;
}

// ---- The row a reply fills ----

TaggingSession::PreparedRow TaggingSession::prepareRow(int row) {
    emit rowFocused(row);
    FCurrentBatchRowIndex = row;
    PreparedRow prepared;
    prepared.index = row;
    prepared.row = QPersistentModelIndex(m_rows->index(row, 0));
    prepared.fileName = m_rows->texts(row).fileName;
    prepareImage(prepared.fileName);
    prepared.preparation = m_preparation;
    return prepared;
}

void TaggingSession::loadRow(const std::function<void()>& load) {
    const bool loading = m_loadingRow;
    m_loadingRow = true;
    const auto restore = errors::finally([this, loading] { m_loadingRow = loading; });
    load();
}

bool TaggingSession::canRetagRow() const {
    return !requestInFlight() && !m_batchRunning;
}

void TaggingSession::retagRow(int row) {
    if (!canRetagRow() || !m_rows->hasRow(row)) return;
    const BatchRow texts = m_rows->texts(row);
    if (!hasImageFile(texts.fileName)) return;

    // Outside a batch the Shutterstock rule applies to this choice.
    emit fieldsProposed(texts, true);

    const PreparedRow prepared = prepareRow(row);
    // When no request comes of it (a picture that could not be prepared, a request that
    // could not start), no row is left waiting for a reply that a later request would bring.
    const auto release = errors::finally([this, row] {
        if (!requestInFlight() && FCurrentBatchRowIndex == row) releaseRow();
    });
    QCoreApplication::processEvents();
    if (!stillPrepared(prepared)) {
        // Another command moved the rows or prepared another picture meanwhile.
        if (FCurrentBatchRowIndex == row) releaseRow();
        return;
    }
    // Refused silently when a request was started just now: it carries this row's picture.
    tagPreview();
}

bool TaggingSession::stillPrepared(const PreparedRow& prepared) const {
    return prepared.row.isValid() && prepared.row.row() == prepared.index &&
           FCurrentBatchRowIndex == prepared.index &&
           m_rows->texts(prepared.index).fileName == prepared.fileName &&
           m_preparation == prepared.preparation;
}

// ---- The agencies' files ----

tagging::CsvWritten TaggingSession::writeCsvFiles(const QStringList& adobeItems) const {
    return tagging::writeCsvFiles(m_rows->allTexts(), adobeItems);
}
