// vorentia-setup: makes a new, a demo or a large installation, or repairs the index tags of one.
#include <charconv>
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "model/install.h"
#include "xbase/error.h"

namespace {

const char* kUsage =
    "usage: vorentia-setup new|demo|large START [--data D] [--central C] [--temp T]\n"
    "                      [--garita 1|2] [--port P] [--user NAME:PASSWORD]\n"
    "                      [--invoices N] (large only; default 100000)\n"
    "       vorentia-setup repair START\n"
    "       vorentia-setup --help\n";

const char* kHelp =
    "Makes an installation in the start folder START: its station file tablas/rutafile.dbf\n"
    "and the system's tables in the data folder (START/datos), the central data folder\n"
    "(START/central) and the temp folder (START/temp), or in the folders given.\n"
    "  new    an empty installation beside the sales system's tables: those already there are\n"
    "         kept and must hold the fields this system reads, the missing ones are made empty.\n"
    "         No user, unless --user NAME:PASSWORD makes a first one holding the returns right.\n"
    "  demo   an installation filled with the demo data (docs/data-model.md) and its users\n"
    "         ADMIN/admin, SUPERV/1234 (returns right), CAJERA/cajera and PEDRO/pedro;\n"
    "         --user adds one more.\n"
    "  large  an installation for benchmarks: --invoices N invoices of 10 lines, a pending order\n"
    "         for each and deliveries for every second one, with products, clients, vehicles and\n"
    "         drivers; the demo's users, or only the user --user gives.\n"
    "  --data D, --central C, --temp T  the folders; --garita 1|2 the gatehouse number;\n"
    "  --port P  the printer port (default: the file START/impresora.txt).\n"
    "  repair  rebuilds the index tags of every table of the installation in START, in the\n"
    "         folders its station file names, from the tags the system gives each table and\n"
    "         any other tag the table's index still defines; says what it rebuilt.\n";

int usage() {
  std::cerr << kUsage;
  return 2;
}

bool toInt(std::string_view s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage << "\n" << kHelp;
    return 0;
  }
  if (argc < 3) return usage();
  std::string_view mode = argv[1];
  if (mode == "repair") {
    if (argc != 3) return usage();
    try {
      int failed = model::repairInstallation(argv[2], std::cout);
      if (failed) std::cerr << "vorentia-setup: " << failed << " tables not repaired\n";
      return failed ? 1 : 0;
    } catch (const std::exception& e) {
      std::cerr << "vorentia-setup: " << e.what() << "\n";
      return 1;
    }
  }
  if (mode != "new" && mode != "demo" && mode != "large") return usage();
  model::Installation inst;
  inst.start = argv[2];
  int invoices = 100000;
  for (int i = 3; i < argc; ++i) {
    std::string_view opt = argv[i];
    if (i + 1 >= argc) {
      std::cerr << "vorentia-setup: " << opt << " needs a value\n";
      return usage();
    }
    std::string_view val = argv[++i];
    if (opt == "--data") inst.data = val;
    else if (opt == "--central") inst.central = val;
    else if (opt == "--temp") inst.temp = val;
    else if (opt == "--port") inst.port = val;
    else if (opt == "--garita") {
      if (!toInt(val, inst.garita) || (inst.garita != 1 && inst.garita != 2)) {
        std::cerr << "vorentia-setup: --garita takes 1 or 2\n";
        return 2;
      }
    } else if (opt == "--user") {
      size_t colon = val.find(':');
      if (colon == std::string_view::npos || colon == 0) {
        std::cerr << "vorentia-setup: --user takes NAME:PASSWORD\n";
        return 2;
      }
      inst.user = val.substr(0, colon);
      inst.password = val.substr(colon + 1);
    } else if (opt == "--invoices" && mode == "large") {
      if (!toInt(val, invoices) || invoices < 1) {
        std::cerr << "vorentia-setup: --invoices takes a number above 0\n";
        return 2;
      }
    } else {
      std::cerr << "vorentia-setup: unknown option " << opt << "\n";
      return usage();
    }
  }
  try {
    auto t0 = std::chrono::steady_clock::now();
    if (mode == "new") model::createInstallation(inst, &std::cout);
    else if (mode == "demo") model::createDemo(inst, &std::cout);
    else model::createLarge(inst, invoices, 10, &std::cout);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    std::cout << "installation ready in " << model::withDefaults(inst).start.string() << " ("
              << ms.count() << " ms)\n";
  } catch (const xbase::Error& e) {
    std::cerr << "vorentia-setup: error " << e.code() << ": " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "vorentia-setup: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
