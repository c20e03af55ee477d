#pragma once
// The dialog's command line: --help and --version print and end the program; -v/--verbose also
// writes the diagnostic lines to standard output. Everything else is set in the dialog itself.

#include <QString>
#include <QStringList>

namespace vexa::gui {

struct CommandLine {
  enum class Action { run, help, version, usage_error };
  Action action = Action::run;
  // For help and version the text for standard output; for a usage error the one for standard
  // error. Each ends with a line feed.
  QString output;
  bool verbose = false;
  // --fleet [FILE]: the fleet window in place of the main dialog, with FILE's devices read.
  bool fleet = false;
  QString devices_file;
};

// How unknown arguments are taken. Before the application object exists, the arguments still
// hold Qt's own options (-platform, -style, ...), which are not ours to refuse: only --help and
// --version are looked for. Once the application object has taken its options out, whatever is
// left must be ours.
enum class Strictness { lenient, strict };

// `arguments` as QCoreApplication::arguments() gives them, the program's path first.
CommandLine readCommandLine(const QStringList& arguments, Strictness strictness);

}  // namespace vexa::gui
