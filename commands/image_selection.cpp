#include "commands/image_selection.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/image_file.h"
#include "platform/path_text.h"

namespace vexa::commands {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view caption = file_selection_caption;
constexpr std::string_view not_found_text = "ERR_PCH00 : File Not Found";
constexpr std::string_view unknown_failure_text =
    "Error Code 0x00 : Unknown Error in File Operations";

constexpr std::string_view image_extension = ".bin";

// The byte of `c` with a..z upper-cased, as an unsigned byte: names are ordered as bytes, so a
// byte of 0x80 or above (the bytes of "é" in UTF-8) comes after every ASCII byte.
unsigned char upper(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool has_image_extension(std::string_view name) {
  if (name.size() < image_extension.size()) return false;
  const std::string_view tail = name.substr(name.size() - image_extension.size());
  return std::equal(tail.begin(), tail.end(), image_extension.begin(), image_extension.end(),
                    [](char a, char b) { return upper(a) == upper(b); });
}

// Windows file systems list a directory in the order of the upper-cased names, and the image
// that comes last wins. Sorting the same way makes the same file win here when several images
// of one kind lie side by side, e.g. VEXAmain_a.bin before VEXAmain_B.bin. Names that differ
// only in case keep their byte order, so the order is total.
bool listed_before(const std::string& a, const std::string& b) {
  const auto folded = [](char x, char y) { return upper(x) < upper(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) return false;
  return a < b;
}

// Names of the *.bin entries directly in `directory` that may be images: no hidden names, no
// directories, nothing but regular files (a symbolic link counts as what it points to). A
// directory that cannot be listed holds no images.
std::vector<std::string> image_candidates(const fs::path& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::string name = path_text(it->path().filename());
    if (name.starts_with('.') || !has_image_extension(name)) continue;
    std::error_code status_error;
    if (it->is_regular_file(status_error)) names.push_back(std::move(name));
  }
  if (error) return {};
  std::sort(names.begin(), names.end(), listed_before);
  return names;
}

fs::path& path_of(ImageKind kind, ImagePaths& paths) {
  return kind == ImageKind::main ? paths.main : paths.channel;
}

// Tells the front end how the image of `kind` now reads and then makes it that kind's path;
// should telling fail, the path stays as it was.
void set_image(ImageKind kind, fs::path path, std::string_view shown, ImagePaths& paths,
               CommandEvents& events) {
  events.image_changed(kind, shown);
  path_of(kind, paths) = std::move(path);
}

// The length of the file at `path` in bytes, or nothing when it does not open as a file to read
// (anything but a regular file counts as not opening), with `error` saying why. A file that opens
// but cannot be measured throws.
std::optional<std::uint64_t> image_length(const fs::path& path, std::error_code& error) {
  ImageFile::Stage failed_at = ImageFile::Stage::opening;
  const ImageFile file = ImageFile::open(path, error, &failed_at);
  if (!error) return file.size();
  if (failed_at == ImageFile::Stage::measuring) {
    throw std::system_error(error, "seek in firmware image");
  }
  return std::nullopt;
}

}  // namespace

void startup_scan(const fs::path& directory, ImagePaths& paths, CommandEvents& events) {
  std::optional<std::string> main;
  std::optional<std::string> channel;
  for (std::string& name : image_candidates(directory)) {
    if (name.starts_with(channel_image_prefix)) {
      channel = std::move(name);
    } else if (name.starts_with(main_image_prefix)) {
      main = std::move(name);
    }
  }
  if (!main && !channel) return;

  // The field shows the name against the directory's full path, however long that is.
  std::error_code error;
  fs::path full_directory = fs::absolute(directory, error);
  if (error) full_directory = directory;
  full_directory = full_directory.lexically_normal();
  const auto take = [&](ImageKind kind, const std::string& name) {
    set_image(kind, text_path(name), path_text(full_directory / text_path(name)), paths, events);
  };
  if (main) take(ImageKind::main, *main);
  if (channel) take(ImageKind::channel, *channel);
}

ImageChoice choose_image(ImageKind kind, const std::optional<fs::path>& chosen, ImagePaths& paths,
                         CommandEvents& events) {
  if (!chosen) return {ChoiceOutcome::cancelled, {}};
  std::error_code error;
  try {
    const std::optional<std::uint64_t> length = image_length(*chosen, error);
    if (!length) {
      events.box({caption, not_found_text, MessageIcon::error});
      set_image(kind, fs::path(), "", paths, events);
      return {ChoiceOutcome::not_found, error};
    }
    if (kind == ImageKind::main && *length < minimum_main_image_size) {
      events.box({caption, main_image_too_short_text, MessageIcon::none});
      return {ChoiceOutcome::too_short, {}};
    }
    set_image(kind, *chosen, path_text(*chosen), paths, events);
    return {ChoiceOutcome::accepted, {}};
  } catch (const std::system_error& failure) {
    events.box({caption, unknown_failure_text, MessageIcon::none});
    return {ChoiceOutcome::failed, failure.code()};
  } catch (const std::exception&) {
    events.box({caption, unknown_failure_text, MessageIcon::none});
    return {ChoiceOutcome::failed, error};
  }
}

}  // namespace vexa::commands
