#pragma once
// Inside the report layer: what the printer, the PDF and the preview paint
// from, a finished Document or a Job still laying pages out.
#include <chrono>
#include <functional>

#include "report/engine.h"
#include "report/output.h"

class QPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace report {

class Pages {
 public:
  virtual ~Pages() = default;
  virtual const std::string& name() const = 0;
  virtual const PageSetup& setup() const = 0;
  // The number of pages once known; 0 before.
  virtual int count() const = 0;
  virtual size_t ready() const = 0;
  virtual bool done() const = 0;
  // Works on until the deadline; true when every page is made.
  virtual bool advance(std::chrono::steady_clock::time_point until) = 0;
  virtual Page page(size_t i) const = 0;
  // Page i is no longer wanted by the output that took it.
  virtual void drop(size_t i) = 0;
};

class DocumentPages : public Pages {
 public:
  explicit DocumentPages(const Document& d) : d_(d) {}
  const std::string& name() const override { return d_.name; }
  const PageSetup& setup() const override { return d_.page; }
  int count() const override { return int(d_.pages.size()); }
  size_t ready() const override { return d_.pages.size(); }
  bool done() const override { return true; }
  bool advance(std::chrono::steady_clock::time_point) override { return true; }
  Page page(size_t i) const override { return d_.pages.at(i); }
  void drop(size_t) override {}

 private:
  const Document& d_;
};

class JobPages : public Pages {
 public:
  // keep: pages stay for a second look (the preview).
  JobPages(Job& j, bool keep) : j_(j), keep_(keep) {}
  const std::string& name() const override { return j_.name(); }
  const PageSetup& setup() const override { return j_.page(); }
  int count() const override { return j_.pageCount(); }
  size_t ready() const override { return j_.pagesReady(); }
  bool done() const override { return j_.done(); }
  bool advance(std::chrono::steady_clock::time_point until) override { return j_.advance(until); }
  Page page(size_t i) const override { return j_.page(i); }
  void drop(size_t i) override {
    if (!keep_) j_.release(i + 1);
  }

 private:
  Job& j_;
  bool keep_;
};

// The paper and orientation of the pages, the document's name.
void setUp(const Pages& pages, QPrinter& printer);
// One page onto a device of k device units a millimetre, fonts measured on it.
void paintPage(QPainter& painter, const Page& page, double k, QPaintDevice* device);
// Every page onto the printer, each made as it is needed; with progressWindow
// a long one says how far it is in a window that may cancel (false then).
bool paintAll(Pages& pages, QPrinter& printer, Eject eject, bool progressWindow, QWidget* parent);
bool printWithDialog(Pages& pages, QWidget* parent, Eject eject);
void preview(Pages& pages, QWidget* parent, Eject eject);

}  // namespace report
