#pragma once
// Included ahead of every test source of the Windows build: the one POSIX call the shared test
// support makes that Windows lacks. Windows has no root, and its ports below 1024 need no
// privilege; the tests take the high ports there, as an unprivileged Linux run does, so that
// they never meet a real service (a DHCP server on 67, a TFTP server on 69) on a Windows PC.

inline int geteuid() {
  return 1;
}
