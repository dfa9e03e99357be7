#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "tagging/batch_row.h"

// The bulk-upload files of the three picture agencies, written from the batch grid's rows:
// "AdobeCSV.csv" and "ShutterCSV.csv" in UTF-8 with byte-order mark, "GettyCSV.csv" in
// Windows-1252 ("?" for what it cannot hold), each a header line and one line per row,
// every line ending with CR LF.
namespace tagging {

// A double quote, the value with its double quotes doubled, a double quote; nothing else
// is escaped.
QString CsvQuote(const QString& value);

// The Adobe category's number: its position, from 1, in the Adobe box's current items,
// compared without regard to case; empty when it is not among them.
QString adobeNumber(const QString& category, const QStringList& adobeItems);

struct CsvFiles {
    QByteArray adobe;
    QByteArray shutter;
    QByteArray getty;
};

// The three files' bytes for these rows; date is the Getty "created date" of every row. The
// Shutterstock categories are the row's primary and secondary, the secondary left out when it
// names the primary's category.
CsvFiles buildCsvFiles(const QList<BatchRow>& rows, const QStringList& adobeItems,
                       const QDate& date);

// The "CSV" folder the rows' files go to: the folder part (with its separator) of the image
// path of the first row that has one (a row added by hand has none), and "CSV"; empty when no
// row has an image.
QString csvFolderOf(const QList<BatchRow>& rows);

enum class CsvWritten {
    Written,
    NoRows,    // nothing to write, nothing said
    NoImages,  // no row has an image to write the files beside
};

// Writes the three files into csvFolderOf(rows) (created with its parents when missing), in
// the order Adobe, Shutterstock, Getty, each replaced whole; a link in a file's place (the
// folder may come from elsewhere) is replaced, never followed. Without rows, or without a row
// that has an image, nothing is written. A file that cannot be written throws errors::Error;
// the files written before it stay, it and those after it are not written.
CsvWritten writeCsvFiles(const QList<BatchRow>& rows, const QStringList& adobeItems,
                         const QDate& date = QDate::currentDate());

// What the window says, at its centre, when the three files are written.
inline constexpr char kCsvFilesCreatedMessage[] = "All CSVs created successfully!";
// What it says when no row has an image, so that the files have no folder to go to.
inline constexpr char kNoImageForCsvFilesMessage[] =
    "No CSV files were written: no row of the batch list has an image file.";

}  // namespace tagging
