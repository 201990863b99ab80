/*
 * Runs the program's printing on one shared QPrinter, whose set-up carries across the run, while
 * PDF output uses a fresh printer of its own. Each entry point takes a paint callback and calls it
 * on the printer once its dialog, if any, is accepted.
 */
#include "core/ui/platform/Printing.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <memory>

namespace kelvix::ui {

QPrinter& ProgramPrinter()
{
    // Made on the first call and kept until program exit, so settings chosen in the set-up dialog
    // carry over to later prints.
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

bool ExecPrintSetup(QWidget* parent)
{
    QPageSetupDialog dialog(&ProgramPrinter(), parent);
    return dialog.exec() == QDialog::Accepted;
}

bool PrintWithDialog(QWidget* parent, const QString& documentName, const TPaintPages& paint)
{
    QPrinter& printer = ProgramPrinter();
    printer.setDocName(documentName);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    paint(printer);
    return true;
}

void ShowPrintPreviewDialog(QWidget* parent, const QString& documentName, const TPaintPages& paint)
{
    QPrinter& printer = ProgramPrinter();
    printer.setDocName(documentName);
    QPrintPreviewDialog dialog(&printer, parent);
    // The preview may ask for pages more than once, for example after a page set-up change. paint
    // is held by reference, which stays valid because exec blocks until the dialog closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* p) { paint(*p); });
    dialog.exec();
}

bool PrintToPdf(const QString& fileName, const TPaintPages& paint)
{
    // A separate printer, so PDF output neither uses nor changes the program printer's settings.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    paint(printer);
    return true;
}

// The returned function holds the document by reference, so the document must outlive it.
TPaintPages PaintTextDocument(const QTextDocument& document)
{
    // Qt lays out a copy on the printer's pages; the window's own stays as it is.
    return [&document](QPrinter& printer) { document.print(&printer); };
}

}  // namespace kelvix::ui
