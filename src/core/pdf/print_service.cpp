/*
 * Prints a finished PDF through a PrintService that tests can replace. The Qt implementation shows
 * a window-modal print dialog, then takes one of two paths. It either writes the document's bytes
 * to the PDF file the dialog chose, or rasterises each page onto the printer on a worker thread.
 * Failures surface as PrintError, carrying a fixed prefix plus a detail, and a cancelled dialog
 * ends the task without printing.
 */
#include "core/pdf/print_service.h"

#include "core/widgets/dialog_wait.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPromise>
#include <QSaveFile>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qc {
namespace {

QWidget *mainWindow()
{
    // Parents the dialog on the window of the active widget, else on the first visible top-level
    // widget without a parent; with neither, the dialog is shown unparented.
    if (QWidget *w = QApplication::activeWindow())
        return w->window();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !w->parentWidget())
            return w;
    }
    return nullptr;
}

class QtPrintService : public PrintService {
public:
    QCoro::Task<> printPdf(QByteArray pdf, QString jobName) override
    {
        // Shared ownership lets the worker lambda keep the printer alive for as long as rendering
        // runs.
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Portrait);
        printer->setDocName(jobName);

        // The QPointer becomes null if the dialog is destroyed while the coroutine is suspended,
        // so every later use checks it.
        QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), mainWindow());
        dialog->setWindowModality(Qt::WindowModal);
        // The dialog must survive closing so its result can still be read; it is released with
        // deleteLater once it has been checked.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        QCoro::Task<int> shown = openAndWait(dialog.data());
        const int result = co_await std::move(shown);
        const bool accepted = dialog && result == QDialog::Accepted;
        if (dialog)
            dialog->deleteLater();
        if (!accepted)
            co_return;

        if (printerWritesPdfFile(*printer)) {
            writePdfToPrinterFile(pdf, *printer);
            co_return;
        }
        // An exception thrown while rendering is stored in the future through the promise instead
        // of escaping the worker thread.
        QFuture<void> rendering = QtConcurrent::run([pdf, printer](QPromise<void> &promise) {
            try {
                renderPdfOntoPrinter(pdf, *printer);
            } catch (...) {
                promise.setException(std::current_exception());
            }
        });
        co_await rendering;
    }
};

PrintService *g_testService = nullptr;

QString failedText(const QString &detail)
{
    return QStringLiteral("چاپ انجام نشد: ") + detail;
}

} // namespace

PrintService &PrintService::current()
{
    static QtPrintService qtService;
    // The Qt service is made on the first call; a test service, while one is set, takes its place.
    return g_testService ? *g_testService : qtService;
}

void PrintService::setForTesting(PrintService *service) { g_testService = service; }

bool printerWritesPdfFile(const QPrinter &printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

void writePdfToPrinterFile(const QByteArray &pdf, const QPrinter &printer)
{
    QSaveFile file(printer.outputFileName());
    // QSaveFile writes to a temporary and replaces the target only on commit. An open failure, a
    // short write or a failed commit throws and leaves any existing file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        throw PrintError(failedText(file.errorString()));
}

void renderPdfOntoPrinter(const QByteArray &pdf, QPrinter &printer)
{
    // QBuffer needs a non-const array. The bytes and the buffer are declared before the document,
    // so they outlive it.
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        throw PrintError(failedText(QStringLiteral("سند PDF خوانده نشد")));

    // Pages are rasterised at the printer's resolution capped at 300 dpi. An A4 page of 595.28 x
    // 841.89 pt at 300 dpi becomes 2480 x 3508 pixels, and each side is at least 1.
    const double dpi = std::min(300, printer.resolution());
    QPainter painter;
    if (!painter.begin(&printer))
        throw PrintError(failedText(QStringLiteral("چاپگر آماده نیست")));
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0 && !printer.newPage()) {
            // The painter is ended before throwing, so it is not left active on the printer.
            painter.end();
            throw PrintError(failedText(QStringLiteral("صفحه‌ی تازه ساخته نشد")));
        }
        const QSizeF points = document.pagePointSize(i);
        const QSize pixels(std::max(1, int(std::lround(points.width() * dpi / 72.0))),
                           std::max(1, int(std::lround(points.height() * dpi / 72.0))));
        const QImage image = document.render(i, pixels);
        if (image.isNull()) {
            painter.end();
            throw PrintError(failedText(QStringLiteral("صفحه‌ی ") + QString::number(i + 1) + QStringLiteral(" رسم نشد")));
        }
        const QRect page = painter.viewport();
        // The smaller of the two ratios fits the whole image without distortion; the spare width
        // or height is split evenly on both sides to centre it.
        const double scale = std::min(page.width() / double(pixels.width()), page.height() / double(pixels.height()));
        const QSizeF drawn(pixels.width() * scale, pixels.height() * scale);
        const QRectF target(page.x() + (page.width() - drawn.width()) / 2, page.y() + (page.height() - drawn.height()) / 2,
                            drawn.width(), drawn.height());
        painter.drawImage(target, image);
    }
    painter.end();
}

} // namespace qc
