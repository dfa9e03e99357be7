#pragma once

#include <QByteArray>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <functional>

#include "tagging/batch_row.h"

class BatchGridModel;
class MainState;
class QImage;

namespace tagging {
enum class CsvWritten;
}  // namespace tagging

namespace cloudai {
class CloudAI;
struct RequestResult;
struct Response;
}  // namespace cloudai

// The AI tagger's run state and work, apart from its window: the cloud-AI client and the
// request in flight, the upload image prepared for it, the batch grid's rows, the batch that
// tags them one request after the other, the re-tagging of one row and the agencies' CSV
// files. Everything runs on the user-interface thread; the client's events run under the
// guard. What the window shows of it comes as signals; what the session needs of the window's
// controls comes through Controls.
class TaggingSession : public QObject {
    Q_OBJECT
    friend class TaggingSessionProbe;  // tests read and set the client's settings through it

public:
    // The window's controls as the session reads them, at the moment it needs them.
    class Controls {
    public:
        // The prompt for the agency chosen now, built from the prompt settings.
        virtual QString prompt() const = 0;
        // The "Creativity" value.
        virtual double temperature() const = 0;
        // The size limit of the upload image ("Resize (px)").
        virtual int uploadSizeLimit() const = 0;
        // The agency is "Getty Images": a reply fills no categories.
        virtual bool gettyAgency() const = 0;
        // "Detect categories" is on.
        virtual bool detectCategories() const = 0;
        // The preview holds a picture.
        virtual bool previewHoldsPicture() const = 0;
        // The picture the preview shows as a JPEG file's bytes; empty without one.
        virtual QByteArray previewPicture() const = 0;

    protected:
        ~Controls() = default;
    };

    TaggingSession(Controls& controls, MainState& state, QObject* parent = nullptr);
    ~TaggingSession() override;

    // The batch grid's rows; they live as long as the session.
    BatchGridModel& rows() const { return *m_rows; }

    // ---- The client ----
    // At every showing of the window: the main window's key goes to the client (an empty one
    // too; without a key, kNoAPIKey, the client keeps the one it had), with the service, the
    // model and the connect and read time-outs of three minutes. Returns false when the main
    // window has no key.
    bool setUpClient();

    // ---- Adding images ----
    // "Open Images": one row per picture file at the end of the grid, in the order given, with
    // its thumbnail (made on every core ahead of the rows) and "Adding images in process (%d
    // of %d)" after each; then "Ready ...". The window's events run meanwhile, also while the
    // window is hidden. A file that cannot be decoded ends the adding at its row, which stays
    // without image and file name; its error goes on to the caller. Files given while an
    // adding runs are added after its own, in their order, the status counting over all.
    void addImages(const QStringList& files);
    // An adding under way stops before its next row, the files still to come dropped
    // ("Clear List"; the program's end stops it too).
    void stopAddingImages();

    // ---- The upload image ----
    // Prepares one picture file for tagging: its name (nameShown), the preview (previewShown)
    // and the upload file "AI_Input_Upload.jpg". A file that does not exist changes nothing;
    // one that cannot be decoded leaves the preview empty, with "Skip: ", its name and why in
    // the status line. An error deleting the previous upload file goes on to the caller.
    void prepareImage(const QString& fileName);
    // The preview no longer shows the prepared picture (it was emptied).
    void previewCleared();
    // No picture is prepared and none is shown: the name too is gone.
    void forgetPreparedImage();
    // The file name, without folder, of the picture prepared last.
    const QString& preparedFileName() const { return FCurrentFileNameOnly; }
    // The prepared picture's JPEG bytes while the preview shows it; empty otherwise.
    const QByteArray& preparedJpeg() const { return m_preparedJpeg; }
    // The upload file is deleted (the window closes); the path stays, and the picture counts
    // as prepared no longer.
    void deleteUploadImage();

    // ---- The request cycle ----
    // A request is in flight: the client has one pending. The busy indicator only shows it;
    // "Clear input fields" and the window's showing may hide it meanwhile.
    bool requestInFlight() const;
    // "AI Tagging": one request for the picture prepared (or the preview's, copied). Without
    // a picture in the preview it reports noPictureToTag and does nothing else; while a
    // request is in flight it does nothing. The buttons are disabled, the status line says
    // what is analysed, the indicator goes on. When the request cannot start, the session is
    // idle again and the error goes on to the caller.
    void tagPreview();

    // ---- The batch ----
    // "Batch Tagging": every row that still lacks keywords is tagged, one request after the
    // other, while the events of the window go on; pressed while a batch runs ("Cancel") it
    // stops the batch at its next test, without waiting for the reply in flight.
    void batchTaggingClicked();
    // The batch's loop is running.
    bool batchRunning() const { return m_batchRunning; }
    // The design's FIsBatchProcessing: a batch runs, or a row is being loaded into the
    // fields; a reply then fills only its row, and the Shutterstock rule rests.
    bool batchProcessing() const { return m_batchRunning || m_loadingRow; }
    // Runs load, which loads a grid row into the edit fields, as batchProcessing.
    void loadRow(const std::function<void()>& load);

    // ---- The row a reply fills ----
    // No row waits for a reply: the next reply fills the edit fields only.
    void releaseRow() { FCurrentBatchRowIndex = -1; }
    // No request is in flight and no batch runs (which owns the row a reply fills, also
    // between two of its requests): a row may be tagged again.
    bool canRetagRow() const;
    // A double-click on a row tags it again, into the row and the edit fields: the row's own
    // texts go to the fields first (fieldsProposed, with its categories), then its picture is
    // prepared, the window's events run once and "AI Tagging" runs for it. A row without its
    // picture file gets nothing. When no request comes of it, no row is left waiting for a
    // reply; an error of the request goes on to the caller.
    void retagRow(int row);

    // ---- The agencies' files ----
    // "Create CSV files": the rows as the upload files of Adobe Stock, Shutterstock and Getty
    // Images, in a "CSV" folder beside the first image of the rows; the Adobe numbers follow
    // adobeItems, the Adobe box's items. Without rows, or without an image among them,
    // nothing is written; a file that cannot be written stops the writing with its error.
    tagging::CsvWritten writeCsvFiles(const QStringList& adobeItems) const;

signals:
    // The busy indicator goes on or off.
    void busyChanged(bool busy);
    // The status line's text.
    void statusText(const QString& text);
    // The name of the picture being prepared, to be painted at once.
    void nameShown(const QString& fileNameOnly);
    // The preview's picture: a null image empties it.
    void previewShown(const QImage& picture);
    // These texts go to the edit fields (a reply outside a batch, a row to be tagged again);
    // the category boxes take theirs only when withCategories.
    void fieldsProposed(const BatchRow& tags, bool withCategories);
    // "AI Tagging" found no picture in the preview.
    void noPictureToTag();
    // "Open Image", "AI Tagging", "Open Images", "Create CSV files" and "Batch Tagging" are
    // enabled or disabled around a request (the window's rule, which a running batch holds).
    void requestButtonsEnabled(bool enabled);
    // The grid's focus moves to the row.
    void rowFocused(int row);
    // A batch started: "Batch Tagging" reads "Cancel", the picture commands are held back.
    void batchStarted();
    // "Cancel" was pressed: the button waits, disabled, for the batch to stop.
    void batchStopping();
    // The batch ended, however its loop did; the status line says how.
    void batchEnded();

private:
    // A grid row made ready for its request: the row itself, its file and the preparation of
    // the upload image made for it.
    struct PreparedRow {
        int index = -1;
        QPersistentModelIndex row;
        QString fileName;
        quint64 preparation = 0;
    };

    // The client's three events, each under the guard; the design names them.
    void CloudAI1RequestComplete(const cloudai::RequestResult& ARequestResult);
    void CloudAI1Executed(const cloudai::Response* AResponse, int AHttpStatusCode,
                          const QString& AHttpResult);
    void CloudAI1RequestsComplete();

    // Starts one request for the picture prepared (or the preview's, copied).
    void startRequest();
    // Back to idle after a request: the temporary copy deleted, "Ready ...", the indicator
    // off, the buttons enabled.
    void endRequest();
    // The file the request uploads: the prepared upload image, or a "tag_cache_" copy of the
    // preview's picture when none was prepared in this run.
    QString chooseUploadFile();
    void runBatch(int emptyRows);
    void endBatch(int lastReplyStatus);
    // Runs the events of the user-interface thread in steps of 10 milliseconds while waiting
    // holds, until the batch is stopped; the program's closing stops it.
    void waitWhile(const std::function<bool()>& waiting);
    // Focuses the row (rowFocused), makes it the row a reply fills and prepares its image.
    PreparedRow prepareRow(int row);
    // Nothing run since prepareRow moved the row, gave it another file, prepared another
    // picture, emptied the preview or released the row.
    bool stillPrepared(const PreparedRow& prepared) const;
    // The picture prepared for the row is in the preview, ready to be sent.
    bool hasPreparedPicture() const { return !m_preparedJpeg.isEmpty(); }

    // The fields the program's design names keep its spelling; the session's own are m_.
    Controls& m_controls;
    MainState& m_state;
    cloudai::CloudAI* CloudAI1 = nullptr;  // the Gemini client; one request at a time
    BatchGridModel* m_rows = nullptr;

    // The request cycle; the request in flight is the client's.
    QString TempFile;  // the copy of the upload image made for one request
    int FLastHttpStatusCode = 0;

    // The upload image.
    QString FActiveBatchFile;      // the prepared "AI_Input_Upload.jpg"; deleted at closing
    QString FCurrentFileNameOnly;  // the file name, without folder, of the picture prepared
    QByteArray m_preparedJpeg;     // its bytes, while the preview shows them
    quint64 m_preparation = 0;     // counts preparations and emptyings of the preview

    // Adding images.
    bool m_addingImages = false;
    bool m_stopAdding = false;
    QStringList m_filesToAdd;  // given while an adding runs, not yet handed to it
    int m_addsDone = 0;        // rows the adding under way has added
    int m_addsCounted = 0;     // the files of the adding under way, those to come included

    // The batch.
    int FCurrentBatchRowIndex = -1;  // the row the running request fills; -1: none
    bool FStopBatch = false;
    QString FBatchProgressStr;
    bool m_batchRunning = false;  // batchTaggingClicked is running its loop
    bool m_loadingRow = false;    // loadRow is running
};
