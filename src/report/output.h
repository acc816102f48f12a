#pragma once
// Painting a laid-out Document: to the preview window, to a printer chosen in
// the print dialog, or to a PDF file.
#include <QString>

#include "report/engine.h"

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

namespace report {

// Page eject before the report: the printer first feeds out the sheet it holds
// (a blank page in the job) so the report starts on a fresh one.
enum class Eject { Before, None };

// Sets the printer's paper and orientation and paints every page, with a blank
// first page when eject is Before. Throws xbase::Error(kIoError) when the
// printer cannot be opened.
void print(const Document& doc, QPrinter& printer, Eject eject = Eject::None);

// Writes the document to a PDF file. Throws xbase::Error(kIoError) naming the file.
void writePdf(const Document& doc, const QString& path);

// The preview window opens maximised, the page as wide as the window.
void openAtPageWidth(QPrintPreviewDialog& dialog);

// The preview window, modal; returns when the user closes it.
void preview(const Document& doc, QWidget* parent = nullptr);

// The print dialog, then the chosen printer. False when the user cancels.
bool printWithDialog(const Document& doc, QWidget* parent = nullptr, Eject eject = Eject::Before);

}  // namespace report
