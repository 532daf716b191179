// Handing a finished PDF document to the system print dialog, behind a small interface so that
// tests can see what would have been printed.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <stdexcept>

class QPrinter;

namespace qc {

// A print job that could not be carried out (file not writable, document unreadable).
class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class PrintService {
public:
    virtual ~PrintService() = default;

    // Opens the print dialog (A4 by default) for the document under `jobName`; ends when the dialog
    // has closed and, if it was accepted, the document has been printed. Cancelling is no error.
    virtual QCoro::Task<> printPdf(QByteArray pdf, QString jobName) = 0;

    // The service in use (Qt's print dialog unless a test set another).
    static PrintService &current();
    // nullptr returns to Qt's.
    static void setForTesting(PrintService *service);
};

// The two ways an accepted dialog prints, as plain functions of the printer it returned.
// A printer whose output is a PDF file receives exactly the document's bytes.
void writePdfToPrinterFile(const QByteArray &pdf, const QPrinter &printer);
// Any other printer: each page rendered at no more than 300 dpi and fitted to the printer's page
// in proportion, one page at a time. Safe to run off the interface thread.
void renderPdfOntoPrinter(const QByteArray &pdf, QPrinter &printer);
// True when the printer writes a PDF file rather than printing on paper.
bool printerWritesPdfFile(const QPrinter &printer);

} // namespace qc
