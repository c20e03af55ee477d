// The channel board download against the simulated device on loopback.

#include "link/channel_download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "link/channel_frames.h"
#include "sim/sim_device.h"
#include "tests/support/recording_display.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"

namespace vexa::link {
namespace {

using namespace std::chrono_literals;
using vexa::testing::loopback;
using vexa::testing::pattern;
using vexa::testing::RecordingDisplay;
using vexa::testing::TempImage;

// A device on its own loopback address and a link connected to it.
struct Rig {
  explicit Rig(std::uint8_t address, sim::LinkFaults faults = {})
      : device_ip(loopback(address).to_string()),
        sim([&] {
          sim::SimOptions options;
          options.device_ip = loopback(address);
          options.link_port = vexa::testing::test_port(device_port);
          options.link_faults = std::move(faults);
          return options;
        }()),
        link([](std::string_view) {}, vexa::testing::test_port(device_port)) {
    EXPECT_FALSE(sim.start());
    EXPECT_EQ(link.open(), open_result::ok);
  }

  unsigned download(const std::filesystem::path& image, std::uint32_t board = 0,
                    DisplayOperations* shown = nullptr, const StopRequest* stop = nullptr) {
    return download_channel_board(link, shown ? *shown : display, {device_ip, image, board}, stop);
  }

  std::vector<std::uint8_t> codes() const {
    std::vector<std::uint8_t> sent;
    for (const sim::LinkRecord& record : sim.history())
      sent.push_back(record.code);
    return sent;
  }

  std::string device_ip;
  sim::SimDevice sim;
  CommandLink link;
  RecordingDisplay display;
};

std::vector<std::string> progress_events(std::uint64_t size, unsigned board = 0) {
  std::vector<std::string> events;
  for (std::uint64_t chunk = 1; chunk <= size / chunk_size; ++chunk) {
    events.push_back("progress " + std::to_string(board) + " " +
                     std::to_string(chunk_progress(chunk, size)));
  }
  events.push_back("progress " + std::to_string(board) + " 100");
  return events;
}

TEST(ChannelDownload, SendsEveryImageSizeByteForByte) {
  const struct {
    std::size_t size;
    std::size_t commands;
    std::vector<std::string> bars;
  } cases[] = {
      {1000,
       20,
       {"progress 0 6", "progress 0 12", "progress 0 18", "progress 0 24", "progress 0 30",
        "progress 0 36", "progress 0 42", "progress 0 48", "progress 0 54", "progress 0 60",
        "progress 0 66", "progress 0 72", "progress 0 78", "progress 0 84", "progress 0 90",
        "progress 0 96", "progress 0 100"}},
      {0, 3, {"progress 0 100"}},
      {59, 4, {"progress 0 100"}},
      {60, 4, {"progress 0 100", "progress 0 100"}},
      {120, 5, {"progress 0 50", "progress 0 100", "progress 0 100"}},
  };
  std::uint8_t address = 70;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Rig rig(address++);
    const std::vector<std::uint8_t> bytes = pattern(c.size);
    const TempImage image(bytes);
    EXPECT_EQ(rig.download(image.path()), download_result::ok);
    EXPECT_EQ(rig.display.events(), c.bars);
    EXPECT_EQ(rig.sim.history().size(), c.commands);
    EXPECT_EQ(rig.codes().back(), code::reset);
    EXPECT_EQ(rig.sim.channel_image(0), bytes);
    // The simulator checks every frame's layout, the partial chunk's zero tail included.
    EXPECT_EQ(rig.sim.violations(), std::vector<std::string>{});
  }
}

TEST(ChannelDownload, TheWorkedExampleEndsWithAFortyBytePartialChunk) {
  Rig rig(76);
  const TempImage image(pattern(1000));
  ASSERT_EQ(rig.download(image.path()), download_result::ok);
  // The reset command sets byte 0 only, so the frame still holds the last data command.
  const Frame& frame = rig.link.command();
  EXPECT_EQ(frame[0], code::reset);
  EXPECT_EQ(frame[1], 40);
  for (std::size_t i = 44; i < frame_size; ++i)
    EXPECT_EQ(frame[i], 0) << i;
  EXPECT_EQ(frame[43], pattern(1000)[999]);
}

sim::LinkFaults refusing(sim::LinkCommand command, std::uint8_t error, unsigned chunk = 0) {
  sim::LinkFaults faults;
  faults.commands.push_back({command, std::nullopt, chunk, error});
  return faults;
}

TEST(ChannelDownload, ARefusalWritesItsTextAndEndsTheDownload) {
  const struct {
    const char* name;
    sim::LinkFaults faults;
    unsigned result;
    const char* label;
    const char* last_bar;  // the bar the refusal leaves behind, or "" when never moved
    std::size_t commands;
  } cases[] = {
      {"size refused with 0x1F", refusing(sim::LinkCommand::size, 0x1F),
       download_result::size_refused, "ERR_DNLD01f", "", 2},
      {"4th full chunk refused with 3", refusing(sim::LinkCommand::data, 3, 4),
       download_result::refused, "ERR_DNLD103", "progress 0 24", 6},
      {"partial chunk refused with 9", refusing(sim::LinkCommand::data, 9, 17),
       download_result::refused, "ERR_DNLD206", "progress 0 96", 19},
      {"reset refused with 0", refusing(sim::LinkCommand::reset, 0), download_result::refused,
       "ERR_SRST06", "progress 0 100", 20},
      {"start refused", refusing(sim::LinkCommand::start, 1), download_result::start_refused,
       "ERR_PGM02", "", 1},
  };
  std::uint8_t address = 80;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(address++, c.faults);
    const TempImage image(pattern(1000));
    EXPECT_EQ(rig.download(image.path()), c.result);
    const std::vector<std::string> events = rig.display.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), std::string("label 0 ") + c.label);
    if (*c.last_bar != '\0') {
      ASSERT_GE(events.size(), 2u);
      EXPECT_EQ(events[events.size() - 2], c.last_bar);
    } else {
      EXPECT_EQ(events.size(), 1u);
    }
    // Nothing follows a refusal: no reset command, nothing sent twice.
    EXPECT_EQ(rig.sim.history().size(), c.commands);
    EXPECT_FALSE(rig.sim.channel_image(0));
  }
}

TEST(ChannelDownload, ARefusedStartNeverOpensTheFile) {
  Rig rig(86, refusing(sim::LinkCommand::start, 2));
  EXPECT_EQ(rig.download("/nonexistent/VEXAchan.bin"), download_result::start_refused);
  EXPECT_EQ(rig.display.events(), std::vector<std::string>{"label 0 ERR_PGM02"});
}

TEST(ChannelDownload, AMissingFileEndsAfterTheAcknowledgedStart) {
  Rig rig(87);
  EXPECT_EQ(rig.download("/nonexistent/VEXAchan.bin"), download_result::file_failed);
  EXPECT_EQ(rig.display.events(), std::vector<std::string>{"label 0 ERR_PCH01"});
  EXPECT_EQ(rig.codes(), std::vector<std::uint8_t>{code::start});
}

TEST(ChannelDownload, AnImageTooBigForTheSizeCommandIsRefusedBeforeItIsNamed) {
  Rig rig(88);
  const TempImage image({});
  std::filesystem::resize_file(image.path(), 0x100000000ull);  // sparse: 4 GiB
  EXPECT_EQ(rig.download(image.path()), download_result::file_failed);
  EXPECT_EQ(rig.display.events(), std::vector<std::string>{"label 0 ERR_PCH01"});
  EXPECT_EQ(rig.codes(), std::vector<std::uint8_t>{code::start});
}

// Forwards to a recording display, and runs an action when a given progress value is shown.
class HookedDisplay final : public DisplayOperations {
 public:
  HookedDisplay(RecordingDisplay& inner, unsigned trigger, std::function<void()> action)
      : inner_(inner), trigger_(trigger), action_(std::move(action)) {}
  void set_progress(unsigned board, unsigned position) override {
    inner_.set_progress(board, position);
    if (position == trigger_) action_();
  }
  void set_status_label(unsigned board, std::string_view text) override {
    inner_.set_status_label(board, text);
  }
  void set_status_pane(unsigned pane, std::string_view text) override {
    inner_.set_status_pane(pane, text);
  }
  void set_control_enabled(int id, bool enabled) override {
    inner_.set_control_enabled(id, enabled);
  }
  void set_control_text(int id, std::string_view text) override {
    inner_.set_control_text(id, text);
  }
  std::string control_text(int id) override { return inner_.control_text(id); }
  void message_box(std::string_view text, std::string_view caption, MessageIcon icon,
                   MessageOwner owner) override {
    inner_.message_box(text, caption, icon, owner);
  }

 private:
  RecordingDisplay& inner_;
  unsigned trigger_;
  std::function<void()> action_;
};

TEST(ChannelDownload, AFileThatShrinksWhileSentEndsTheDownloadInsteadOfSendingStaleBytes) {
  Rig rig(89);
  const TempImage image(pattern(60000));
  // The bar moves to 1 just before the 10th chunk is read; cut the file short there. What the
  // file buffer already holds still goes out, then the read comes up short.
  HookedDisplay display(rig.display, 1, [&] { std::filesystem::resize_file(image.path(), 150); });
  EXPECT_EQ(rig.download(image.path(), 0, &display), download_result::file_failed);
  EXPECT_EQ(rig.display.events().back(), "label 0 ERR_PCH01");
  EXPECT_NE(rig.codes().back(), code::reset);
  EXPECT_LT(rig.sim.history().size(), 2u + 1000u);
  EXPECT_EQ(rig.sim.violations(), std::vector<std::string>{});
}

TEST(ChannelDownload, AStopRequestSendsNothingMore) {
  Rig rig(90);
  const TempImage image(pattern(1000));
  StopRequest stop;
  HookedDisplay display(rig.display, 12, [&] { stop.raise(); });
  EXPECT_EQ(rig.download(image.path(), 0, &display, &stop), download_result::stopped);
  EXPECT_EQ(rig.sim.history().size(), 3u);  // start, size, the first data command
}

TEST(ChannelDownload, BoardIndexTwoIsNamedInTheStartCommandAndWritesRowTwo) {
  Rig rig(91);
  const TempImage image(pattern(120));
  EXPECT_EQ(rig.download(image.path(), 2), download_result::ok);
  EXPECT_EQ(rig.display.events(), progress_events(120, 2));
  EXPECT_EQ(rig.sim.history().front(), (sim::LinkRecord{code::start, 2, 0}));
  EXPECT_EQ(rig.sim.channel_image(2), pattern(120));
}

TEST(ChannelDownload, SilenceAfterTheFifthChunkIsANoReplyAndTheLinkStaysUsable) {
  sim::LinkFaults faults;
  faults.commands.push_back({sim::LinkCommand::data, 0u, 5, std::nullopt});
  Rig rig(92, faults);
  const TempImage image(pattern(1000));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(rig.download(image.path(), 0), download_result::no_reply);
  EXPECT_GE(std::chrono::steady_clock::now() - started, receive_timeout);
  const std::vector<std::string> events = rig.display.events();
  EXPECT_EQ(events.back(), "progress 0 30");  // the label is the caller's to write
  EXPECT_EQ(rig.sim.history().size(), 7u);

  rig.display.clear();
  EXPECT_EQ(rig.download(image.path(), 1), download_result::ok);
  EXPECT_EQ(rig.sim.channel_image(1), pattern(1000));
  EXPECT_EQ(rig.display.events(), progress_events(1000, 1));
}

}  // namespace
}  // namespace vexa::link
