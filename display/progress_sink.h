#pragma once
// How a protocol operation reports its progress without knowing which bar shows it: the caller
// binds the sink to a board row (or to nothing).

#include <functional>

namespace vexa {

// Receives a position from 0 upwards; 100 is whole, and more than 100 shows a full bar.
using ProgressSink = std::function<void(unsigned position)>;

}  // namespace vexa
