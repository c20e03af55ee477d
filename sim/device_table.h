#pragma once
// vexa-sim's view of a devices file, the CSV a fleet update reads (commands/devices_file.h, the
// one reader of it): one device a row, played by one vexa-sim process.
//
//   name,mac,device_ip,main,channel,faults
//   bench-1,02-00-00-00-01-01,192.168.1.11,,,
//   bench-2,02-00-00-00-01-02,192.168.1.12,,,--refuse 1:start:3
//
// mac and device_ip are required; name is optional (the device's images go to a folder of that
// name, else one named by its MAC); main and channel belong to the host and are ignored here;
// faults holds fault options as the command line writes them, laid over the command line's own.

#include <istream>
#include <string>
#include <vector>

#include "sim/sim_device.h"

namespace vexa::sim {

struct TableDevice {
  unsigned line = 0;   // where the row is in the file, 1 being the header
  std::string folder;  // its name, or its MAC written 02-00-00-00-01-0A
  SimOptions options;
};

struct DeviceTable {
  std::vector<TableDevice> devices;
  // "line N: what is wrong", or what is wrong with the file as a whole (no header, no rows);
  // empty when the whole file was good.
  std::string error;
  // "line N: what may be a mistake" for each doubt that stops nothing; told before playing.
  std::vector<std::string> warnings;
};

// Reads every row, each device starting from `defaults`. Rows are checked before any is used:
// the first bad one stops the reading and is named by its line. Beyond what every devices file
// must hold, a simulated device needs an address it can listen on, a name that can be a folder
// and faults that read.
DeviceTable read_device_table(std::istream& in, const SimOptions& defaults);

}  // namespace vexa::sim
