/*
 * Tests the printing layer three ways: a printer that writes a PDF file gets the document bytes
 * unchanged, rendering draws one printer page per PDF page and throws PrintError for bytes that
 * are not a PDF, and a fake service installed as the current one records jobs or fails on demand.
 */
#include "core/pdf/print_service.h"

#include "support/fake_print_service.h"
#include "support/run_sync.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qc {
namespace {

// Builds an in-memory A4 PDF with `pages` pages, each holding a black bar shifted 100 units right
// per page, so that the pages differ.
QByteArray pagesPdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // newPage is called only between pages, because the painter already starts on the first
        // one; calling it at i == 0 would add a blank leading page.
        if (i > 0)
            writer.newPage();
        painter.fillRect(QRect(100 * i, 100, 2000, 800), Qt::black);
    }
    // Ending the painter finishes the PDF into the buffer; returning before this would hand back
    // incomplete bytes.
    painter.end();
    return bytes;
}

int pageCount(const QString &file)
{
    QPdfDocument doc;
    doc.load(file);
    // -1 marks a file that did not load, so a missing or unreadable output fails the count
    // comparison instead of reading as 0 pages.
    return doc.status() == QPdfDocument::Status::Ready ? doc.pageCount() : -1;
}

TEST(PrintService, PdfFilePrinterGetsTheDocumentBytesUnchanged)
{
    QTemporaryDir dir;
    const QByteArray pdf = pagesPdf(2);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    ASSERT_TRUE(printerWritesPdfFile(printer));
    writePdfToPrinterFile(pdf, printer);
    QFile out(printer.outputFileName());
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), pdf);

    // An output path whose folder does not exist must surface as PrintError rather than quietly
    // writing nothing.
    printer.setOutputFileName(dir.filePath(QStringLiteral("missing/folder/out.pdf")));
    EXPECT_THROW(writePdfToPrinterFile(pdf, printer), PrintError);
}

TEST(PrintService, RenderingGivesOnePagePerDocumentPage)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A5));  // another page format: fitted, not cut
    printer.setOutputFileName(dir.filePath(QStringLiteral("rendered.pdf")));
    renderPdfOntoPrinter(pagesPdf(3), printer);
    EXPECT_EQ(pageCount(printer.outputFileName()), 3);

    QPrinter other(QPrinter::HighResolution);
    other.setOutputFormat(QPrinter::PdfFormat);
    other.setOutputFileName(dir.filePath(QStringLiteral("none.pdf")));
    EXPECT_THROW(renderPdfOntoPrinter(QByteArray("not a pdf"), other), PrintError);
}

TEST(PrintService, FakeRecordsJobsAndCanFail)
{
    test::FakePrintService fake;
    // Constructing the fake makes it the current service, so calls through PrintService::current()
    // reach it.
    EXPECT_EQ(&PrintService::current(), &fake);
    test::runSync(PrintService::current().printPdf(QByteArray("%PDF"), QStringLiteral("QC_Report")));
    ASSERT_EQ(fake.jobs.size(), 1);
    EXPECT_EQ(fake.jobs[0].name, QStringLiteral("QC_Report"));
    fake.failure = QStringLiteral("printer gone");
    EXPECT_THROW(test::runSync(PrintService::current().printPdf(QByteArray("%PDF"), QStringLiteral("x"))), PrintError);
    // A failed job is not recorded: the count stays at the one earlier job.
    EXPECT_EQ(fake.jobs.size(), 1);
}

} // namespace
} // namespace qc
