#pragma once
// Painting laid-out pages: to the preview window, to a printer chosen in the
// print dialog, or to a PDF file. A Job (engine.h) is painted as its pages are
// made: the preview shows the first ones while the rest are laid out, and a
// printer or a PDF takes each page once, so no output holds the whole report.
#include <QString>

#include "report/engine.h"

class QPrinter;
class QWidget;

namespace report {

// Page eject before the report: the printer first feeds out the sheet it holds
// (a blank page in the job) so the report starts on a fresh one.
enum class Eject { Before, None };

// Sets the printer's paper and orientation and paints every page, with a blank
// first page when eject is Before. Throws xbase::Error(kIoError) when the
// printer cannot be opened. A job's pages are dropped as they are painted.
void print(const Document& doc, QPrinter& printer, Eject eject = Eject::None);
void print(Job& job, QPrinter& printer, Eject eject = Eject::None);

// Writes the document to a PDF file. Throws xbase::Error(kIoError) naming the file.
void writePdf(const Document& doc, const QString& path);
void writePdf(Job& job, const QString& path);

// The preview window, modal, maximised with the page as wide as the window;
// returns when the user closes it. A job's pages appear as they are made,
// with the page count once it is known and a button that stops the making.
// Its print button prints with the given eject. An error laying a page out
// closes the window and is thrown.
void preview(const Document& doc, QWidget* parent = nullptr, Eject eject = Eject::None);
void preview(Job& job, QWidget* parent = nullptr, Eject eject = Eject::None);

// The print dialog, then the chosen printer. False when the user cancels
// (in the dialog, or while a long job prints).
bool printWithDialog(const Document& doc, QWidget* parent = nullptr, Eject eject = Eject::Before);
bool printWithDialog(Job& job, QWidget* parent = nullptr, Eject eject = Eject::Before);

}  // namespace report
