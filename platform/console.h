#pragma once
// Whether a terminal takes the escape sequences that redraw a live block in place.

namespace vexa {

// On a POSIX terminal there is nothing to do. A Windows console takes them only once virtual
// terminal processing is switched on (Windows 10 and later), and is set to read the program's
// UTF-8; false when it cannot be, and the caller writes plain lines instead.
bool enable_console_sequences(int fd);

}  // namespace vexa
