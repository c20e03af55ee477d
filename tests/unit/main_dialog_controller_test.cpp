// The main dialog's handlers without a toolkit: what each button reads from the fields, what it
// asks the operator, what it shows, and how closing goes while a command runs. The commands run
// at once on the test's thread; the GUI tests run them on the dialog's worker against vexa-sim.

#include "app/main_dialog_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "tests/gui/image_folder.h"
#include "tests/support/recording_display.h"
#include "tests/support/temp_image.h"
#include "tests/support/working_directory.h"

namespace vexa {
namespace {

using testing::RecordingDisplay;
using testing::TempImage;

// Runs each command at once, or holds it (as a worker still busy with it would) until release().
class InlineRunner final : public CommandRunner {
 public:
  bool start(Command command) override {
    if (held_) return false;
    ++started;
    if (hold) {
      held_ = std::move(command);
      return true;
    }
    running_ = true;
    command(stop);
    running_ = false;
    return true;
  }
  bool running() const override { return running_ || static_cast<bool>(held_); }
  void request_stop() override { stop.raise(); }
  void release() {
    Command command = std::move(held_);
    held_ = nullptr;
    if (command) command(stop);
  }

  bool hold = false;
  int started = 0;
  StopRequest stop;

 private:
  bool running_ = false;
  Command held_;
};

// Answers as the test says, and keeps what was asked.
class ScriptedQuestions final : public OperatorQuestions {
 public:
  std::optional<std::filesystem::path> pick_image_file() override {
    ++files_asked;
    return picked;
  }
  bool confirm_recover(const std::string& question) override {
    asked.push_back(question);
    return yes;
  }
  bool confirm_stop(const std::string& question) override {
    asked.push_back(question);
    return yes;
  }

  std::optional<std::filesystem::path> picked;
  bool yes = false;
  int files_asked = 0;
  std::vector<std::string> asked;
};

struct Rig {
  Rig()
      : controller(display, runner, questions,
                   [this](std::string_view line) { log.emplace_back(line); }) {
    display.texts[control::mac_field] = "12-34-56-78-9A-BC";
    display.texts[control::device_ip_field] = "127.0.0.1";
    display.texts[control::local_ip_field] = "127.0.0.1";
  }
  RecordingDisplay display;
  InlineRunner runner;
  ScriptedQuestions questions;
  std::vector<std::string> log;
  MainDialogController controller;
};

TEST(MainDialogController, BrowseKeepsOnlyAnImageThatPassesItsCheck) {
  const TempImage small(testing::pattern(99999));
  const TempImage big(testing::pattern(100000));
  struct Case {
    ImageKind kind;
    std::optional<std::filesystem::path> picked;
    std::vector<std::string> shown;
    std::filesystem::path main;
    std::filesystem::path channel;
  };
  const Case cases[] = {
      {ImageKind::main, std::nullopt, {}, {}, {}},  // cancelled
      {ImageKind::main,
       small.path(),
       {"box File Selection|Error Code 0x00 : Wrong file uploaded!|none"},
       {},
       {}},
      {ImageKind::main, big.path(), {"text 1012 " + big.path().string()}, big.path(), {}},
      // A channel image has no size rule.
      {ImageKind::channel, small.path(), {"text 1014 " + small.path().string()}, {}, small.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.empty() ? "cancelled" : c.shown.front());
    Rig rig;
    rig.questions.picked = c.picked;
    rig.controller.browse_clicked(c.kind);
    EXPECT_EQ(rig.questions.files_asked, 1);
    EXPECT_EQ(rig.display.lines, c.shown);
    EXPECT_EQ(rig.controller.image_paths().main, c.main);
    EXPECT_EQ(rig.controller.image_paths().channel, c.channel);
    EXPECT_EQ(rig.runner.started, 0);  // picking a file runs no command
  }
}

// Recover names the board by the MAC as typed and the image by its path; a "no" runs nothing.
TEST(MainDialogController, RecoverAsksFirstAndRunsNothingWhenDeclined) {
  Rig rig;
  rig.display.texts[control::mac_field] = "  12-34-56-78-9a-bc";
  rig.controller.set_recover_settings({}, std::chrono::seconds(42));
  rig.controller.recover_clicked();
  ASSERT_EQ(rig.questions.asked.size(), 1U);
  const std::string& question = rig.questions.asked.front();
  EXPECT_NE(question.find("Recover the main board with MAC   12-34-56-78-9a-bc?"),
            std::string::npos);
  EXPECT_NE(question.find("up to 42 seconds"), std::string::npos);
  EXPECT_NE(question.find("(no MAIN FW image chosen)"), std::string::npos);
  EXPECT_EQ(rig.runner.started, 0);
  EXPECT_TRUE(rig.display.lines.empty());
}

// Program without a main image: the pre-flight refuses before the device is touched, with the
// box the boot server would have shown; the log keeps the failed check.
TEST(MainDialogController, ProgramWithoutMainImageStopsAtThePreflight) {
  Rig rig;
  commands::ProgramSettings settings;
  settings.boot_ports = {0, 0, 0};
  settings.log = [&rig](std::string_view line) { rig.log.emplace_back(line); };
  rig.controller.set_program_settings(settings);
  rig.controller.program_clicked();
  EXPECT_EQ(rig.runner.started, 1);
  ASSERT_FALSE(rig.display.lines.empty());
  EXPECT_EQ(rig.display.lines.back().rfind("box Error|File not found!", 0), 0U)
      << rig.display.lines.back();
  ASSERT_FALSE(rig.log.empty());
  EXPECT_EQ(rig.log.front().rfind("pre-flight: main image: ", 0), 0U) << rig.log.front();
  for (const std::string& line : rig.log)
    EXPECT_EQ(line.find("main image sent"), std::string::npos) << line;
}

// An empty main image found by the start-up scan: Program and Recover both stop at the pre-flight
// with the box Browse shows for a main image too short and the file named; nothing runs past it,
// and the log keeps the failed check.
TEST(MainDialogController, AnEmptyScannedMainImageStopsProgramAndRecoverAtThePreflight) {
  const gui::testing::ImageFolder folder(
      {{"VEXAmain.bin", {}}, {"VEXAchan.bin", testing::pattern(3000)}});
  const testing::WorkingDirectory inside(folder.path());
  const std::string reason =
      "VEXAmain.bin holds 0 bytes: the main board would be left with no firmware";
  const std::string box =
      "box File Selection|Error Code 0x00 : Wrong file uploaded!\n" + reason + "|none|unowned";
  for (const bool recover : {false, true}) {
    SCOPED_TRACE(recover ? "Recover" : "Program");
    Rig rig;
    rig.controller.scan_for_images(".");
    ASSERT_EQ(rig.controller.image_paths().main, std::filesystem::path("VEXAmain.bin"));
    rig.display.lines.clear();
    const LogSink log = [&rig](std::string_view line) { rig.log.emplace_back(line); };
    commands::ProgramSettings program;
    program.boot_ports = {0, 0, 0};
    program.log = log;
    rig.controller.set_program_settings(program);
    commands::RecoverSettings recovery;
    recovery.boot_ports = {0, 0, 0};
    recovery.read_firewall = {};
    recovery.log = log;
    rig.controller.set_recover_settings(recovery, std::chrono::seconds(1));
    rig.questions.yes = true;

    if (recover) {
      rig.controller.recover_clicked();
    } else {
      rig.controller.program_clicked();
    }

    EXPECT_EQ(rig.runner.started, 1);
    std::vector<std::string> boxes;
    for (const std::string& line : rig.display.lines) {
      if (line.starts_with("box ")) boxes.push_back(line);
      EXPECT_FALSE(line.starts_with("label ")) << line;  // no board was begun
    }
    EXPECT_EQ(boxes, std::vector<std::string>{box});
    ASSERT_FALSE(rig.log.empty());
    EXPECT_EQ(rig.log.front(), "pre-flight: main image: " + reason + "\n");
  }
}

// Recover with the working folder's image, on ports of its own, waiting a second for the boot
// loader, the firewall unjudged; its question answered yes.
void recover_on_ports_of_its_own(Rig& rig) {
  rig.controller.scan_for_images(".");
  commands::RecoverSettings recovery;
  recovery.boot_ports = {0, 0, 0};
  recovery.read_firewall = {};
  recovery.log = [&rig](std::string_view line) { rig.log.emplace_back(line); };
  rig.controller.set_recover_settings(recovery, std::chrono::seconds(1));
  rig.questions.yes = true;
}

// The log says the main image was sent only when its last block was acknowledged: a Recover
// stopped before its boot began served nothing, and its line tells how far the image got.
TEST(MainDialogController, AStoppedRecoverLogsHowFarTheImageGotNotThatItWasSent) {
  const gui::testing::ImageFolder folder({{"VEXAmain.bin", testing::pattern(250000)}});
  const testing::WorkingDirectory inside(folder.path());
  Rig rig;
  recover_on_ports_of_its_own(rig);
  rig.runner.stop.raise();  // the operator's Stop, before the boot began

  rig.controller.recover_clicked();

  ASSERT_EQ(rig.runner.started, 1);
  std::vector<std::string> image_lines;
  for (const std::string& line : rig.log)
    if (line.starts_with("main image")) image_lines.push_back(line);
  ASSERT_EQ(image_lines.size(), 1U);
  const std::string& line = image_lines.front();
  EXPECT_TRUE(
      line.starts_with("main image not sent whole: 0 of 489 blocks acknowledged "
                       "(VEXAmain.bin, 250000 bytes, SHA-256 "))
      << line;
  EXPECT_TRUE(line.ends_with("); the boot ended: stopped\n")) << line;
}

// The box that ends a failed run stays as it was; the reasons the command line prints go with it
// as its details, and to the log.
TEST(MainDialogController, AFailedRunsBoxCarriesItsReasonsAsDetails) {
  const gui::testing::ImageFolder folder({{"VEXAmain.bin", testing::pattern(250000)}});
  const testing::WorkingDirectory inside(folder.path());
  Rig rig;
  recover_on_ports_of_its_own(rig);
  rig.display.lines.clear();

  rig.controller.recover_clicked();  // nobody asks within the second

  const std::string reason =
      "no BOOTP request came from MAC 12-34-56-78-9A-BC within 1 s: is the board powered and on "
      "this network?";
  std::vector<std::string> boxes;
  for (const std::string& line : rig.display.lines)
    if (line.starts_with("box ")) boxes.push_back(line);
  EXPECT_EQ(boxes,
            std::vector<std::string>{"box Error|Check the MAC Address of the device!|error|unowned|"
                                     "details: " +
                                     reason});
  EXPECT_NE(std::find(rig.log.begin(), rig.log.end(), "reason: " + reason + "\n"), rig.log.end());
  // Meanwhile the message pane told whose boot loader the wait was for, and how long it had left.
  EXPECT_NE(std::find(rig.display.lines.begin(), rig.display.lines.end(),
                      "pane 0 Waiting for the boot loader of 12-34-56-78-9A-BC: 1 s left"),
            rig.display.lines.end());
}

// Connect that finds no device logs the next step: the doctor's command for the fields' addresses
// and MAC, as the command line prints it.
TEST(MainDialogController, ConnectWithNoDeviceLogsTheDoctorsCommand) {
  Rig rig;
  rig.controller.command_link().set_receive_timeout_for_testing(std::chrono::milliseconds(50));
  rig.controller.command_link().set_port_for_testing(1);  // nothing answers on UDP port 1
  commands::ProgramSettings settings;
  settings.boot_ports = {0, 0, 0};  // it listens for boot loaders meanwhile, on ports of its own
  settings.log = [&rig](std::string_view line) { rig.log.emplace_back(line); };
  rig.controller.set_program_settings(settings);
  rig.controller.connect_clicked();
  ASSERT_FALSE(rig.log.empty());
  EXPECT_EQ(rig.log.back(),
            "reason: nothing answered at 127.0.0.1; run `vexa-update-cli doctor --mac "
            "12-34-56-78-9A-BC --device-ip 127.0.0.1 --local-ip 127.0.0.1` to check the network\n");
}

// Reset IP reads the MAC field leniently, as the dialog always has: an all-zero MAC draws its
// warning and the command goes on; with no address to send from, the warning box says so.
TEST(MainDialogController, ResetIpReadsTheMacFieldAndTellsWhatWasSent) {
  Rig rig;
  rig.display.texts[control::mac_field] = "0-0-0-0-0-0";
  commands::ResetIpSettings settings;
  settings.host_addresses = [](std::error_code&) { return std::vector<HostAddress>{}; };
  rig.controller.set_reset_ip_settings(settings);
  rig.controller.reset_ip_clicked();
  ASSERT_EQ(rig.display.lines.size(), 2U);
  EXPECT_EQ(rig.display.lines[0], "box Error|Invalid MAC Address|error");
  EXPECT_EQ(rig.display.lines[1].rfind("box Reset|", 0), 0U) << rig.display.lines[1];
}

TEST(MainDialogController, ClosingWhileACommandRunsAsksAndStopsIt) {
  Rig rig;
  EXPECT_EQ(rig.controller.close_requested(), CloseAnswer::close);  // nothing runs
  EXPECT_TRUE(rig.questions.asked.empty());

  rig.runner.hold = true;
  rig.controller.reset_ip_clicked();
  ASSERT_TRUE(rig.runner.running());
  rig.questions.yes = false;
  EXPECT_EQ(rig.controller.close_requested(), CloseAnswer::stay_open);
  EXPECT_EQ(rig.questions.asked.back(), stop_question);
  EXPECT_FALSE(rig.runner.stop.is_raised());
  EXPECT_FALSE(rig.controller.command_finished());

  rig.questions.yes = true;
  EXPECT_EQ(rig.controller.close_requested(), CloseAnswer::close_later);
  rig.controller.stop_for_close();
  EXPECT_TRUE(rig.runner.stop.is_raised());
  // Asked once more while it is stopping: nothing new is asked.
  EXPECT_EQ(rig.controller.close_requested(), CloseAnswer::stay_open);
  EXPECT_EQ(rig.questions.asked.size(), 2U);
  rig.runner.release();
  EXPECT_TRUE(rig.controller.command_finished());
}

// Stop, from the context menu while a command runs: asked first; declined, the command goes on;
// accepted, the stop request is raised and the dialog stays open. With nothing running it does
// nothing.
TEST(MainDialogController, StopAsksThenStopsTheCommandAndKeepsTheDialogOpen) {
  Rig rig;
  rig.controller.stop_clicked();
  EXPECT_TRUE(rig.questions.asked.empty());

  rig.runner.hold = true;
  rig.controller.reset_ip_clicked();
  ASSERT_TRUE(rig.runner.running());
  rig.questions.yes = false;
  rig.controller.stop_clicked();
  EXPECT_EQ(rig.questions.asked.back(), stop_command_question);
  EXPECT_FALSE(rig.runner.stop.is_raised());

  rig.questions.yes = true;
  rig.controller.stop_clicked();
  EXPECT_TRUE(rig.runner.stop.is_raised());
  rig.runner.release();
  EXPECT_FALSE(rig.controller.command_finished());  // stopped, not closing
}

}  // namespace
}  // namespace vexa
