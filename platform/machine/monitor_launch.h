// Finding and starting the screen monitor of a machine: the desktop window that shows the
// display page live and serves as the machine's mouse.
#pragma once

#include <string>

#include "platform/machine/machine_state.h"

namespace pc98 {

// Whether the monitor named in `state` still runs: monitorPid is set and that process exists.
bool MonitorRunning(const MachineState& state);

// Starts `pc98-monitor --machine machinePath` in the background, detached, unless one runs
// already, VANTO_MONITOR is "off" or no desktop display (DISPLAY, WAYLAND_DISPLAY) is set.
// Never fails the caller: a monitor that cannot be started is simply not there. Waits up to
// about two seconds for a started monitor to take the machine, so that the mouse is there
// when this returns; returns whether a monitor runs.
bool StartMonitorIfWanted(MachineState& state, const std::string& machinePath);

}  // namespace pc98
