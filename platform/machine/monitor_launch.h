// Finding and starting the screen monitor of a machine: the desktop window that shows the
// display page live and serves as the machine's mouse.
#pragma once

#include <string>

#include "platform/machine/machine_state.h"

namespace pc98 {

// A live monitor beats every quarter second; one whose beat is older than this is gone,
// whatever process now has its pid.
inline constexpr std::uint64_t kMonitorBeatStaleMs = 2000;

// CLOCK_MONOTONIC in milliseconds, the clock of monitorBeatMs.
std::uint64_t MonotonicMs();

// Whether `pid` is a process that has not ended: a zombie (ended, not yet reaped by its
// parent) has ended, and 0 or a negative pid is no process.
bool ProcessAlive(std::int32_t pid);

// Whether the monitor named in `state` still runs: monitorPid is set, that process exists
// and is no zombie, and its beat lies within kMonitorBeatStaleMs of now (a beat further
// ahead is from before a reboot).
bool MonitorRunning(const MachineState& state);

// Starts `pc98-monitor --machine machinePath` in the background, detached, unless one runs
// already, VANTO_MONITOR is "off" or no desktop display (DISPLAY, WAYLAND_DISPLAY) is set.
// Never fails the caller: a monitor that cannot be started is simply not there, and why is
// one line on standard error. Waits up to about two seconds for a started monitor to take
// the machine, so that the mouse is there when this returns; returns whether a monitor runs.
bool StartMonitorIfWanted(MachineState& state, const std::string& machinePath);

}  // namespace pc98
