/*
 * Builds the recover command line from a run's values, and adapts those values to a boot loader
 * that was heard asking.
 */
#include "commands/recover_hint.h"

#include <system_error>

#include "platform/path_text.h"
#include "platform/shell_word.h"

namespace vexa::commands {

std::string image_word(const std::filesystem::path& image) {
  if (image.empty()) return "FILE";
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(image, error);
  // If the path cannot be made absolute, it is printed as given rather than lost.
  return shell_word(path_text(error ? image : absolute));
}

std::string recover_command(const RecoverHint& hint) {
  return "vexa-update-cli recover --mac " + (hint.mac ? hyphenated(*hint.mac) : "MAC") +
         " --main " + image_word(hint.main_image) + " --device-ip " + hint.device.to_string() +
         " --local-ip " + hint.local.to_string();
}

Ipv4Address asking_address(const netboot::AskingBootLoader& loader, Ipv4Address otherwise) {
  return loader.from.address == Ipv4Address::any() ? otherwise : loader.from.address;
}

// The MAC comes from the loader, not from the run, whose own MAC may belong to another board.
RecoverHint for_boot_loader(const netboot::AskingBootLoader& loader, const RecoverHint& run) {
  return {loader.mac, run.main_image, asking_address(loader, run.device), run.local};
}

}  // namespace vexa::commands
