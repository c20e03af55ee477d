// What the main dialog makes of a command's events: the controls each outcome of Connect
// switches (the table the dialog applies), the labels of board phases and ends, the image fields.

#include "app/dialog_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/connect_controls.h"
#include "app/control_ids.h"
#include "tests/support/recording_display.h"

namespace vexa {
namespace {

using testing::RecordingDisplay;

struct OutcomeCase {
  ConnectOutcome outcome;
  std::vector<std::string> controls;
};

TEST(ConnectControls, EachOutcomeSwitchesItsControlsInOrder) {
  const OutcomeCase cases[] = {
      {ConnectOutcome::connected,
       {"text 1000 Disconnect Device", "enable 1010", "enable 1011", "enable 1012", "enable 1014",
        "enable 1013", "disable 1040", "disable 1041", "disable 1024"}},
      // No device: the address fields stay as they were, so they can be corrected.
      {ConnectOutcome::no_device,
       {"text 1000 Connect Ethernet", "disable 1010", "disable 1011", "disable 1012",
        "disable 1014", "disable 1013"}},
      {ConnectOutcome::disconnected,
       {"text 1000 Connect Device", "disable 1010", "disable 1011", "disable 1012", "disable 1014",
        "disable 1013", "enable 1040", "enable 1041", "enable 1024"}},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.controls.front());
    RecordingDisplay display;
    DialogEvents events(display);
    events.connection_changed(c.outcome);
    EXPECT_EQ(display.lines, c.controls);
    // The table itself names each control once.
    const ConnectControls table = controls_after(c.outcome);
    EXPECT_EQ(table.switches.size() + 1, c.controls.size());
  }
}

TEST(DialogEvents, BoardsPanesBoxesAndImagesReachTheirControls) {
  RecordingDisplay display;
  DialogEvents events(display);
  events.board_progress(0, 0);
  events.board_phase(0, BoardPhase::cleared);
  events.board_phase(2, BoardPhase::updating);
  events.board_end({2, 1, "ERR_PGM02"});
  events.board_end({3, 11, ""});  // a stopped download shows nothing new
  events.board_end({main_board, 0, "DONE!"});
  events.pane_text(Pane::time, "TTD 000.120 sec");
  events.box({"Error", "Check host IP Address!\n", MessageIcon::error, MessageOwner::none});
  events.image_changed(ImageKind::main, "/images/VEXAmain.bin");
  events.image_changed(ImageKind::channel, "");
  EXPECT_EQ(display.lines, (std::vector<std::string>{
                               "progress 0 0",
                               "label 0 ",
                               "label 2 Updating...",
                               "label 2 ERR_PGM02",
                               "label 4 DONE!",
                               "pane 1 TTD 000.120 sec",
                               "box Error|Check host IP Address!\n|error|unowned",
                               "text 1012 /images/VEXAmain.bin",
                               "text 1014 ",
                           }));
}

// A run's error box waits for the reasons found once the run has ended, to carry them as its
// details; a box that comes after it shows it first, so boxes keep their order.
TEST(DialogEvents, AHeldErrorBoxWaitsForItsDetailsAndKeepsItsPlace) {
  RecordingDisplay display;
  DialogEvents events(display);
  events.hold_error_boxes();
  events.box({"Program", "Code Download Successful", MessageIcon::information});
  events.box({"Error", "Check the MAC Address of the device!", MessageIcon::error});
  events.pane_text(Pane::time, "TTD 000.500 sec");
  events.show_held_box("reason one\nreason two");
  events.show_held_box("told once");
  events.box({"Error", "first", MessageIcon::error});
  events.box({"Note", "second", MessageIcon::information});
  EXPECT_EQ(display.lines,
            (std::vector<std::string>{
                "box Program|Code Download Successful|information",
                "pane 1 TTD 000.500 sec",
                "box Error|Check the MAC Address of the device!|error|details: reason one\n"
                "reason two",
                "box Error|first|error",
                "box Note|second|information",
            }));
}

}  // namespace
}  // namespace vexa
