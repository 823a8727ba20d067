// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// DOS character devices on the host: the printer names feed the system's
// print spooler through a pipe, the serial ports are the host's serial lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace platform::dos {

enum class DeviceKind : std::uint8_t { kPrinter, kSerial };

struct Device {
  DeviceKind kind = DeviceKind::kPrinter;
  int port = 0;  // serial line 0..3 (COM1..COM4)
};

// The device a DOS name stands for: PRN, LPT, LPT1, LPT2, COM1..COM4, in any
// case, with or without the colon DOS allows after a device name. Only a
// whole name is a device.
std::optional<Device> FindDevice(std::string_view name);

// The host file a serial port is: /dev/ttyS0 for COM1, and so on.
std::string SerialPath(int port);

// The spooler a printer name feeds: lp, else lpr, on the host's PATH (its
// directories as the path rule of dos_names.h tries them), as an absolute
// path. Only looked for: nothing is started.
std::optional<FoundFile> FindSpooler();

// A descriptor open on the device with these open(2) flags, or -1 with
// errno set (ENOENT when no spooler is installed). A printer is a pipe to a
// spooler started for it, whatever the flags. Writes do not block: they wait
// through WaitUnlessKey.
int OpenDevice(const Device& device, int flags);
// The same for a spooler already found: the file that runs, and the name it
// is given (its argument 0).
int StartSpooler(const std::string& program, const std::string& name);
// A descriptor opened on a device's file is a device's from then on.
void MarkDevice(int descriptor);

// Called once a descriptor is closed: if it fed a spooler, waits for the
// spooler to end (with wait, and until a key is pressed); one not waited for
// is collected later.
void ReleaseDevice(int descriptor, bool wait);

// Waits until the descriptor is ready for poll(2) events while the host
// takes input; false as soon as a key waits in the buffer.
bool WaitUnlessKey(int descriptor, short events);

void SetNonBlocking(int descriptor, bool on);

// Whether writes to this descriptor go to a device (devices are never
// positioned).
bool IsDevice(int descriptor);

}  // namespace platform::dos
