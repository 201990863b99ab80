#pragma once
// Printing on QPrinter for the windows that print (the data window, the
// notes window, plots): one printer for the program run, which the print
// set-up changes; a window supplies a function that paints its pages.

#include <QString>
#include <functional>

class QPrinter;
class QTextDocument;
class QWidget;

namespace kelvix::ui {

// Paints every page; call printer.newPage() between pages.
using TPaintPages = std::function<void(QPrinter& printer)>;

// The program's printer (made on first use).
QPrinter& ProgramPrinter();
// File, Print Setup...: page and printer set-up; false when cancelled.
bool ExecPrintSetup(QWidget* parent);
// The print dialog, then the pages; false when cancelled.
bool PrintWithDialog(QWidget* parent, const QString& documentName, const TPaintPages& paint);
// A modal preview that can print.
void ShowPrintPreviewDialog(QWidget* parent, const QString& documentName, const TPaintPages& paint);
// Without any dialog, to a PDF file (for tests and for exports).
bool PrintToPdf(const QString& fileName, const TPaintPages& paint);
// Pages of a text document (notes, tables rendered as HTML).
TPaintPages PaintTextDocument(const QTextDocument& document);

}  // namespace kelvix::ui
