#pragma once
// The application object: starts the socket library, shows the main dialog modally, and lets
// the program end when the dialog has closed. Nothing is saved on the way out.

#include <optional>

#include "app/diagnostic_log.h"
#include "app/qt/message_presenter.h"
#include "platform/socket_library.h"

namespace vexa::gui {

class Application {
 public:
  // `diagnostics`: where the dialog keeps its diagnostic lines.
  explicit Application(DiagnosticSettings diagnostics = {DiagnosticSettings::defaultFile()});

  // Start-up. Returns false when the socket library did not start: the operator has been told,
  // and the program ends without its dialog. Otherwise returns true after the dialog closed.
  bool InitInstance();

  // Test seam: who shows the start-up failure box.
  void setMessagePresenter(MessagePresenter presenter) { presenter_ = std::move(presenter); }

 private:
  MessagePresenter presenter_;
  DiagnosticSettings diagnostics_;
  // Held for the program's whole life, as the dialog's commands may use sockets at any time.
  std::optional<SocketLibrary> sockets_;
};

}  // namespace vexa::gui
