// The firmware image paths: what the start-up scan takes from a working directory, and how a
// picked file is accepted, refused or found missing.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/image_selection.h"
#include "tests/support/recording_events.h"
#include "tests/support/working_directory.h"

namespace fs = std::filesystem;
using vexa::ImageKind;
using vexa::commands::ChoiceOutcome;
using vexa::commands::ImagePaths;
using vexa::testing::RecordingEvents;

namespace {

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  // mkdtemp writes the name it chose over the six X's in place, so it needs the string's own
  // writable buffer, and canonical then reads the finished name.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vexa-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = fs::canonical(pattern);  // as the working directory names it once inside
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the whole test program.
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would delete the folder while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file of `size` zero bytes; large sizes stay sparse.
fs::path make_file(const fs::path& path, std::uintmax_t size) {
  // Writing one byte creates the file, and the unnamed stream is closed before resize_file sets
  // the length, down to 0 if asked.
  std::ofstream(path, std::ios::binary).put('\0');
  fs::resize_file(path, size);
  return path;
}

// Names each row of a table after its title, in test names and in failure messages.
template <typename Case>
std::string title_of(const ::testing::TestParamInfo<Case>& row) {
  // GoogleTest accepts only letters, digits and underscores in these names and wants them unique
  // within a suite, so the titles in the tables must keep to that.
  return row.param.title;
}

// The test makes a file of 100000 bytes and a small_file of 50, on either side of the length
// choose_image asks of a main image.
enum class Entry { file, small_file, directory };

struct NamedEntry {
  std::string name;
  Entry kind;
};

struct ScanCase {
  const char* title;
  std::vector<NamedEntry> entries;
  std::string main;  // the name taken as the main image, empty for none
  std::string channel;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScanCase; without it a failure would print the row as raw bytes.
void PrintTo(const ScanCase& row, std::ostream* out) {
  *out << row.title;
}

// When several names match, the last in upper-cased order wins. Plain byte order would put 'B'
// (0x42) before 'a' (0x61) and take VEXAmain_a.bin; upper-cased, 'A' comes before 'B' and
// VEXAmain_B.bin is taken. Case is thus ignored for the order and the extension, but not for the
// prefix. Directories and hidden names are passed over, and a file's length plays no part.
const std::vector<ScanCase> scan_cases = {
    {"two_main_images_the_later_wins",
     {{"VEXAmain_A.bin", Entry::file}, {"VEXAmain_B.bin", Entry::file}},
     "VEXAmain_B.bin",
     ""},
    {"names_are_ordered_without_regard_to_case",
     {{"VEXAmain_a.bin", Entry::file}, {"VEXAmain_B.bin", Entry::file}},
     "VEXAmain_B.bin",
     ""},
    // Upper-cased names are ordered as unsigned bytes: a byte of 0x80 or above comes after
    // every ASCII letter, whatever the signedness of char.
    {"a_name_with_a_byte_above_0x7f_comes_after_ascii_names",
     {{"VEXAmain_\xC3\xA9.bin", Entry::file}, {"VEXAmain_z.bin", Entry::file}},
     "VEXAmain_\xC3\xA9.bin",
     ""},
    {"byte_0x80_comes_after_byte_0x7f",
     {{"VEXAchan_\x80.bin", Entry::file}, {"VEXAchan_\x7F.bin", Entry::file}},
     "",
     "VEXAchan_\x80.bin"},
    {"the_prefix_is_compared_with_its_case", {{"vexamain.bin", Entry::file}}, "", ""},
    {"the_extension_is_not", {{"VEXAmain.BIN", Entry::file}}, "VEXAmain.BIN", ""},
    {"the_prefix_must_start_the_name", {{"old_VEXAmain.bin", Entry::file}}, "", ""},
    {"a_directory_is_skipped", {{"VEXAchan.bin", Entry::directory}}, "", ""},
    {"a_skipped_directory_does_not_replace_an_earlier_image",
     {{"VEXAmain_A.bin", Entry::file}, {"VEXAmain_Z.bin", Entry::directory}},
     "VEXAmain_A.bin",
     ""},
    {"a_hidden_name_is_skipped", {{".VEXAmain.bin", Entry::file}}, "", ""},
    {"a_short_main_image_is_taken_unmeasured",
     {{"VEXAmain.bin", Entry::small_file}},
     "VEXAmain.bin",
     ""},
    {"a_channel_image", {{"VEXAchan_v3.bin", Entry::file}}, "", "VEXAchan_v3.bin"},
    {"both_kinds_among_other_files",
     {{"VEXAchan.bin", Entry::small_file},
      {"VEXAmain.bin", Entry::file},
      {"VEXAmain.txt", Entry::file},
      {"VEXAmain.bin.old", Entry::file},
      {"notes.bin", Entry::file}},
     "VEXAmain.bin",
     "VEXAchan.bin"},
    {"nothing_there", {}, "", ""},
};

class FileSelectionScan : public ::testing::TestWithParam<ScanCase> {};

// Builds the row's entries in a fresh folder, scans it once, and checks the stored paths, the
// shown fields and that no box came up.
TEST_P(FileSelectionScan, TakesTheLastMatchOfEachKind) {
  const ScanCase& scan = GetParam();
  const TempDir dir;
  for (const NamedEntry& entry : scan.entries) {
    if (entry.kind == Entry::directory) {
      fs::create_directory(dir.path() / entry.name);
    } else {
      make_file(dir.path() / entry.name, entry.kind == Entry::small_file ? 50 : 100000);
    }
  }
  ImagePaths paths;
  RecordingEvents display;

  vexa::commands::startup_scan(dir.path(), paths, display);

  // The path keeps the bare name; the field shows it against the directory's full path.
  EXPECT_EQ(paths.main, fs::path(scan.main));
  EXPECT_EQ(paths.channel, fs::path(scan.channel));
  // An empty name has to stay empty: joining it to the folder would give the folder's own path
  // instead of a blank field.
  const auto shown = [&](const std::string& name) {
    return name.empty() ? std::string() : (dir.path() / name).string();
  };
  EXPECT_EQ(display.image_shown(ImageKind::main), shown(scan.main));
  EXPECT_EQ(display.image_shown(ImageKind::channel), shown(scan.channel));
  // The scan is silent even for the 50-byte main image, which choose_image would refuse with a
  // box.
  EXPECT_TRUE(display.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(WorkingDirectory, FileSelectionScan, ::testing::ValuesIn(scan_cases),
                         title_of<ScanCase>);

using vexa::testing::WorkingDirectory;

// inside is declared after dir and so is destroyed first, before TempDir removes the folder that
// was the working directory.
TEST(FileSelectionScanFullPath, ARelativeDirectoryIsShownAgainstTheWorkingDirectory) {
  const TempDir dir;
  fs::create_directory(dir.path() / "images");
  make_file(dir.path() / "images" / "VEXAchan_v3.bin", 10);
  const WorkingDirectory inside(dir.path());
  ImagePaths paths;
  RecordingEvents display;

  vexa::commands::startup_scan("images", paths, display);

  // The stored path is the bare name, without "images", although that is the folder scanned; the
  // field alone shows where the file lies.
  EXPECT_EQ(paths.channel, fs::path("VEXAchan_v3.bin"));
  EXPECT_EQ(display.image_shown(ImageKind::channel),
            (dir.path() / "images" / "VEXAchan_v3.bin").string());
}

// The length is split over a folder of 200 characters and a name of 213, as common file systems
// limit a single name to 255 bytes.
TEST(FileSelectionScanFullPath, ALongFullPathIsShownWhole) {
  const TempDir dir;
  const fs::path deep = dir.path() / std::string(200, 'd');
  fs::create_directory(deep);
  const std::string name = "VEXAmain_" + std::string(200, 'x') + ".bin";
  make_file(deep / name, 10);
  ImagePaths paths;
  RecordingEvents display;

  vexa::commands::startup_scan(deep, paths, display);

  EXPECT_EQ(paths.main, fs::path(name));
  // Guards the test's own premise: a shorter path would pass without showing that nothing is cut.
  EXPECT_GT((deep / name).string().size(), 400u);
  EXPECT_EQ(display.image_shown(ImageKind::main), (deep / name).string());
}

enum class Chosen { file, missing, dangling_link, link_to_file, directory, named_pipe };

// size counts for file and link_to_file alone; the other kinds leave it at 0.
struct ChoiceCase {
  const char* title;
  ImageKind kind;
  Chosen chosen;
  std::uintmax_t size;
  ChoiceOutcome outcome;
};

void PrintTo(const ChoiceCase& row, std::ostream* out) {
  *out << row.title;
}

// The limit for a main image lies between 99999 and 100000 bytes, while a channel image may even
// be empty. A link is judged by its target. Something that exists but is no regular file counts as
// not found, the same as a missing one. The pipe has no writer, so an ordinary blocking open for
// reading would hang the test here.
const std::vector<ChoiceCase> choice_cases = {
    {"main_99999_bytes", ImageKind::main, Chosen::file, 99999, ChoiceOutcome::too_short},
    {"main_50_bytes", ImageKind::main, Chosen::file, 50, ChoiceOutcome::too_short},
    {"main_100000_bytes", ImageKind::main, Chosen::file, 100000, ChoiceOutcome::accepted},
    {"main_through_a_link", ImageKind::main, Chosen::link_to_file, 100000, ChoiceOutcome::accepted},
    {"channel_0_bytes", ImageKind::channel, Chosen::file, 0, ChoiceOutcome::accepted},
    {"channel_50_bytes", ImageKind::channel, Chosen::file, 50, ChoiceOutcome::accepted},
    {"main_missing", ImageKind::main, Chosen::missing, 0, ChoiceOutcome::not_found},
    {"channel_missing", ImageKind::channel, Chosen::missing, 0, ChoiceOutcome::not_found},
    {"main_dangling_link", ImageKind::main, Chosen::dangling_link, 0, ChoiceOutcome::not_found},
    {"channel_dangling_link", ImageKind::channel, Chosen::dangling_link, 0,
     ChoiceOutcome::not_found},
    {"channel_directory", ImageKind::channel, Chosen::directory, 0, ChoiceOutcome::not_found},
    {"main_named_pipe", ImageKind::main, Chosen::named_pipe, 0, ChoiceOutcome::not_found},
};

// Every kind ends up under the same name, picked.bin, so the outcome can depend only on what lies
// there and on its size.
fs::path make_chosen(const fs::path& dir, Chosen chosen, std::uintmax_t size) {
  const fs::path path = dir / "picked.bin";
  switch (chosen) {
    case Chosen::file:
      return make_file(path, size);
    case Chosen::missing:
      return path;
    case Chosen::dangling_link:
      // gone.bin is never created, so the link itself exists while its target does not.
      fs::create_symlink(dir / "gone.bin", path);
      return path;
    case Chosen::link_to_file:
      fs::create_symlink(make_file(dir / "target.bin", size), path);
      return path;
    case Chosen::directory:
      fs::create_directory(path);
      return path;
    case Chosen::named_pipe:
      if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
      return path;
  }
  // Each enumerator returns above; this covers a value outside them, which the language lets an
  // enum hold.
  return path;
}

// Both kinds hold an earlier choice that the fields show.
struct Earlier {
  // The fields are filled through show_image, which must leave no event behind: the tests compare
  // events() as a whole and expect nothing from this setup.
  Earlier() {
    paths.main = "VEXAmain_old.bin";
    paths.channel = "VEXAchan_old.bin";
    display.show_image(ImageKind::main, "/images/VEXAmain_old.bin");
    display.show_image(ImageKind::channel, "/images/VEXAchan_old.bin");
  }
  ImagePaths paths;
  RecordingEvents display;
};

class FileSelectionChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Each outcome has its own effect on the chosen kind: accepted replaces the path, too_short keeps
// the old path and field, and not_found clears both. The other kind's path must stay as it was in
// every row.
TEST_P(FileSelectionChoice, AcceptsRefusesOrEmpties) {
  const ChoiceCase& choice = GetParam();
  const TempDir dir;
  const fs::path picked = make_chosen(dir.path(), choice.chosen, choice.size);
  Earlier earlier;
  // A copy, taken before choose_image changes earlier.paths through its reference.
  const ImagePaths before = earlier.paths;
  const bool main = choice.kind == ImageKind::main;
  const std::string field_before = earlier.display.image_shown(choice.kind);
  // The event's text up to the path. For not_found it stands alone, trailing space included, as
  // the field is set to an empty path.
  const std::string image = main ? "image main " : "image channel ";

  const vexa::commands::ImageChoice made =
      vexa::commands::choose_image(choice.kind, picked, earlier.paths, earlier.display);
  EXPECT_EQ(made.outcome, choice.outcome);

  fs::path& path = main ? earlier.paths.main : earlier.paths.channel;
  const fs::path& other = main ? earlier.paths.channel : earlier.paths.main;
  EXPECT_EQ(other, main ? before.channel : before.main);
  std::vector<std::string> events;
  switch (choice.outcome) {
    case ChoiceOutcome::accepted:
      EXPECT_EQ(path, picked);
      events = {image + picked.string()};
      break;
    case ChoiceOutcome::too_short:
      EXPECT_EQ(path, main ? before.main : before.channel);
      EXPECT_EQ(earlier.display.image_shown(choice.kind), field_before);
      // No image event is expected with the box, so the field is not even written again with its
      // old value.
      events = {"box File Selection|Error Code 0x00 : Wrong file uploaded!|none"};
      break;
    case ChoiceOutcome::not_found:
      EXPECT_EQ(path, fs::path());
      EXPECT_EQ(earlier.display.image_shown(choice.kind), "");
      // The caller learns why without opening the file again.
      EXPECT_EQ(made.error, std::errc::no_such_file_or_directory);
      // The order matters: the box comes first, then the field is emptied.
      events = {"box File Selection|ERR_PCH00 : File Not Found|error", image};
      break;
    // cancelled and failed have no row in the table; tests further down provoke them. A row added
    // with one of them would fail here instead of passing unchecked.
    default:
      FAIL() << "no such row";
  }
  EXPECT_EQ(earlier.display.events(), events);
}

INSTANTIATE_TEST_SUITE_P(PickedFile, FileSelectionChoice, ::testing::ValuesIn(choice_cases),
                         title_of<ChoiceCase>);

// nullopt stands for a picker closed without a choice. Unlike a missing file, it must not clear
// the earlier path, and it brings neither a box nor a field update.
TEST(FileSelectionCancel, ChangesNothing) {
  for (const ImageKind kind : {ImageKind::main, ImageKind::channel}) {
    Earlier earlier;
    EXPECT_EQ(vexa::commands::choose_image(kind, std::nullopt, earlier.paths, earlier.display),
              ChoiceOutcome::cancelled);
    EXPECT_EQ(earlier.paths.main, fs::path("VEXAmain_old.bin"));
    EXPECT_EQ(earlier.paths.channel, fs::path("VEXAchan_old.bin"));
    EXPECT_TRUE(earlier.display.events().empty());
  }
}

// Cut to 32 bits the length would be 1, below the 100000 bytes a main image needs, and the file
// would be refused as too short. Resizing leaves the file sparse where the file system allows it,
// so the test does not write 4 GiB.
TEST(FileSelectionLength, AMainImageBeyondFourGibibytesIsNotTakenForAShortOne) {
  const TempDir dir;
  // 2^32 + 1 bytes: counted in 32 bits, this would be a one-byte file.
  const fs::path picked =
      make_file(dir.path() / "VEXAmain_huge.bin", (std::uintmax_t{1} << 32) + 1);
  Earlier earlier;

  EXPECT_EQ(vexa::commands::choose_image(ImageKind::main, picked, earlier.paths, earlier.display),
            ChoiceOutcome::accepted);
  EXPECT_EQ(earlier.paths.main, picked);
  EXPECT_TRUE(earlier.display.messages().empty());
}

// A front end whose image fields cannot be written: the failure comes while the choice is being
// shown.
class BrokenFieldEvents final : public vexa::CommandEvents {
 public:
  void board_phase(unsigned, vexa::BoardPhase) override {}
  void board_progress(unsigned, unsigned) override {}
  void board_end(const vexa::BoardEnd&) override {}
  void pane_text(vexa::Pane, std::string_view) override {}
  // Boxes go on to a working recorder, so the test can still read the message that reports the
  // broken field.
  void box(const vexa::Box& box) override { boxes.box(box); }
  void image_changed(ImageKind, std::string_view) override {
    throw std::runtime_error("the field is gone");
  }
  RecordingEvents boxes;
};

// image_changed throws in the middle of choose_image. The exception must not reach the caller: it
// becomes the outcome failed and a box with a general message. The file itself is a good channel
// image, so nothing but the display can cause the failure.
TEST(FileSelectionFailure, AnUnexpectedFailureIsReportedAndChangesNoPath) {
  const TempDir dir;
  const fs::path picked = make_file(dir.path() / "VEXAchan.bin", 10);
  ImagePaths paths{"VEXAmain_old.bin", "VEXAchan_old.bin"};
  BrokenFieldEvents display;

  EXPECT_EQ(vexa::commands::choose_image(ImageKind::channel, picked, paths, display),
            ChoiceOutcome::failed);
  // The picked file had already passed its checks when the field failed, yet the old path has to
  // stand, so that the stored choice and the outcome agree.
  EXPECT_EQ(paths.channel, fs::path("VEXAchan_old.bin"));
  EXPECT_EQ(paths.main, fs::path("VEXAmain_old.bin"));
  EXPECT_EQ(display.boxes.messages(),
            std::vector<std::string>{
                "File Selection|Error Code 0x00 : Unknown Error in File Operations|none"});
}

}  // namespace
