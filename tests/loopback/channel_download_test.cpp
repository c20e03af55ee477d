// The channel board download against the simulated device on loopback.

#include "link/channel_download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "link/channel_frames.h"
#include "platform/image_snapshot.h"
#include "sim/sim_device.h"
#include "tests/support/recording_events.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"

namespace vexa::link {
namespace {

using namespace std::chrono_literals;
using vexa::testing::pattern;
using vexa::testing::RecordingEvents;
using vexa::testing::Suite;
using vexa::testing::TempImage;
using vexa::testing::test_net;

// This file's blocks: one per test, one per row of a table test.
enum Block : unsigned {
  sizes,  // one per image size: 0..4
  worked_example = sizes + 5,
  refusals,  // one per refusal: 6..10
  refused_start = refusals + 5,
  missing_file,
  changing_file,
  stop_request,
  board_two,
  silence,
};

// A device on its own block and a link connected to it.
struct Rig {
  explicit Rig(unsigned block, sim::LinkFaults faults = {})
      : device(test_net(Suite::channel_download, block).device()),
        sim([&] {
          sim::SimOptions options =
              vexa::testing::sim_options(test_net(Suite::channel_download, block));
          options.link_faults = std::move(faults);
          return options;
        }()),
        link([](std::string_view) {}, vexa::testing::test_port(device_port)) {
    EXPECT_FALSE(sim.start());
    EXPECT_EQ(link.open(), LinkOpenResult::ok);
  }

  // Runs the download as the Program command does: from the image as read before the board,
  // its progress moving the board's bar on the recorder (then calling `on_progress`), and its
  // own error text as the board's end.
  DownloadResult download(const std::filesystem::path& image, std::uint32_t board = 0,
                          const StopRequest* stop = nullptr,
                          const std::function<void(unsigned)>& on_progress = {}) {
    const SnapshotOutcome taken = take_snapshot(image);
    std::optional<std::span<const std::uint8_t>> bytes;
    if (taken.image) bytes = taken.image->view();
    const DownloadOutcome outcome = download_channel_board(
        link, {device, bytes, board},
        [&](unsigned position) {
          display.board_progress(board, position);
          if (on_progress) on_progress(position);
        },
        stop);
    if (!outcome.label.empty()) {
      display.board_end({board, link::code_of(outcome.result), outcome.label});
    }
    place = outcome.place;
    return outcome.result;
  }

  std::vector<std::uint8_t> codes() const {
    std::vector<std::uint8_t> sent;
    for (const sim::LinkRecord& record : sim.history())
      sent.push_back(record.code);
    return sent;
  }

  Ipv4Address device;
  sim::SimDevice sim;
  CommandLink link;
  RecordingEvents display;
  DownloadPlace place;  // where the last download ended
};

bool operator==(const DownloadPlace& a, const DownloadPlace& b) {
  return a.command == b.command && a.chunk == b.chunk && a.chunks == b.chunks &&
         a.replies == b.replies;
}

// The bar's moves for an image of `size` bytes: each chunk's position, then 100, a position
// told once however many chunks share it.
std::vector<std::string> progress_events(std::uint64_t size, unsigned board = 0) {
  std::vector<std::string> events;
  const auto tell = [&](std::uint64_t position) {
    std::string event = "progress " + std::to_string(board) + " " + std::to_string(position);
    if (events.empty() || events.back() != event) events.push_back(std::move(event));
  };
  for (std::uint64_t chunk = 1; chunk <= size / chunk_size; ++chunk)
    tell(chunk_progress(chunk, size));
  tell(100);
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
      // The bar is told only when it moves: the full last chunk's 100 is not told twice.
      {60, 4, {"progress 0 100"}},
      {120, 5, {"progress 0 50", "progress 0 100"}},
  };
  unsigned block = sizes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Rig rig(block++);
    const std::vector<std::uint8_t> bytes = pattern(c.size);
    const TempImage image(bytes);
    EXPECT_EQ(rig.download(image.path()), DownloadResult::ok);
    EXPECT_EQ(rig.display.events(), c.bars);
    EXPECT_EQ(rig.sim.history().size(), c.commands);
    EXPECT_EQ(rig.codes().back(), code::reset);
    EXPECT_EQ(rig.sim.channel_image(0), bytes);
    // The simulator checks every frame's layout, the partial chunk's zero tail included.
    EXPECT_EQ(rig.sim.violations(), std::vector<std::string>{});
  }
}

TEST(ChannelDownload, TheWorkedExampleEndsWithAFortyBytePartialChunk) {
  Rig rig(worked_example);
  const TempImage image(pattern(1000));
  ASSERT_EQ(rig.download(image.path()), DownloadResult::ok);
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
    DownloadResult result;
    const char* label;
    const char* last_bar;  // the bar the refusal leaves behind, or "" when never moved
    std::size_t commands;
  } cases[] = {
      {"size refused with 0x1F", refusing(sim::LinkCommand::size, 0x1F),
       DownloadResult::size_refused, "ERR_DNLD01f", "", 2},
      {"4th full chunk refused with 3", refusing(sim::LinkCommand::data, 3, 4),
       DownloadResult::refused, "ERR_DNLD103", "progress 0 24", 6},
      {"partial chunk refused with 9", refusing(sim::LinkCommand::data, 9, 17),
       DownloadResult::refused, "ERR_DNLD206", "progress 0 96", 19},
      {"reset refused with 0", refusing(sim::LinkCommand::reset, 0), DownloadResult::refused,
       "ERR_SRST06", "progress 0 100", 20},
      {"start refused", refusing(sim::LinkCommand::start, 1), DownloadResult::start_refused,
       "ERR_PGM02", "", 1},
  };
  unsigned block = refusals;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(block++, c.faults);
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
  Rig rig(refused_start, refusing(sim::LinkCommand::start, 2));
  EXPECT_EQ(rig.download("/nonexistent/VEXAchan.bin"), DownloadResult::start_refused);
  EXPECT_EQ(rig.display.events(), std::vector<std::string>{"label 0 ERR_PGM02"});
}

TEST(ChannelDownload, AMissingFileEndsAfterTheAcknowledgedStart) {
  Rig rig(missing_file);
  EXPECT_EQ(rig.download("/nonexistent/VEXAchan.bin"), DownloadResult::file_failed);
  EXPECT_EQ(rig.display.events(), std::vector<std::string>{"label 0 ERR_PCH01"});
  EXPECT_EQ(rig.codes(), std::vector<std::uint8_t>{code::start});
}

TEST(ChannelDownload, AFileChangedWhileSentChangesNothingSent) {
  Rig rig(changing_file);
  const std::vector<std::uint8_t> bytes = pattern(60000);
  const TempImage image(bytes);
  // The bar moves to 1 just before the 10th chunk: cut the file short, then grow it with other
  // bytes. The board still gets, whole, the image as it was when the download began.
  const auto rewrite = [&](unsigned position) {
    if (position != 1) return;
    std::filesystem::resize_file(image.path(), 150);
    std::ofstream(image.path(), std::ios::binary | std::ios::app) << std::string(90000, 'x');
  };
  EXPECT_EQ(rig.download(image.path(), 0, nullptr, rewrite), DownloadResult::ok);
  EXPECT_EQ(rig.sim.channel_image(0), bytes);
  EXPECT_EQ(rig.sim.violations(), std::vector<std::string>{});
}

TEST(ChannelDownload, AStopRequestSendsNothingMore) {
  Rig rig(stop_request);
  const TempImage image(pattern(1000));
  StopRequest stop;
  const auto stop_at_12 = [&](unsigned position) {
    if (position == 12) stop.raise();
  };
  EXPECT_EQ(rig.download(image.path(), 0, &stop, stop_at_12), DownloadResult::stopped);
  EXPECT_EQ(rig.sim.history().size(), 3u);  // start, size, the first data command
  EXPECT_TRUE((rig.place == DownloadPlace{ChannelCommand::data, 2, 17, 3}));
}

TEST(ChannelDownload, BoardIndexTwoIsNamedInTheStartCommandAndWritesRowTwo) {
  Rig rig(board_two);
  const TempImage image(pattern(120));
  EXPECT_EQ(rig.download(image.path(), 2), DownloadResult::ok);
  EXPECT_EQ(rig.display.events(), progress_events(120, 2));
  EXPECT_EQ(rig.sim.history().front(), (sim::LinkRecord{code::start, 2, 0}));
  EXPECT_EQ(rig.sim.channel_image(2), pattern(120));
}

TEST(ChannelDownload, SilenceAfterTheFifthChunkIsANoReplyAndTheLinkStaysUsable) {
  sim::LinkFaults faults;
  faults.commands.push_back({sim::LinkCommand::data, 0u, 5, std::nullopt});
  Rig rig(silence, faults);
  const TempImage image(pattern(1000));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(rig.download(image.path(), 0), DownloadResult::no_reply);
  EXPECT_GE(std::chrono::steady_clock::now() - started, receive_timeout);
  const std::vector<std::string> events = rig.display.events();
  EXPECT_EQ(events.back(), "progress 0 30");  // the label is the caller's to write
  EXPECT_EQ(rig.sim.history().size(), 7u);
  // The reason names the command that went unanswered and the replies before it.
  EXPECT_TRUE((rig.place == DownloadPlace{ChannelCommand::data, 5, 17, 6}));

  rig.display.clear();
  EXPECT_EQ(rig.download(image.path(), 1), DownloadResult::ok);
  EXPECT_EQ(rig.sim.channel_image(1), pattern(1000));
  EXPECT_EQ(rig.display.events(), progress_events(1000, 1));
  EXPECT_TRUE((rig.place == DownloadPlace{ChannelCommand::reset, 0, 17, 20}));
}

}  // namespace
}  // namespace vexa::link
