// The subcommands of tdctl (cmd_*.cc, one each); each returns the program's exit status.
#pragma once

#include "tools/tdctl/options.h"

namespace tdctl {

// ProbeHost on --host, the status in words.
int RunProbe(const Options& options);
// One export on --host between InitRemote and UninitRemote.
int RunCall(const Options& options);
// Mode, connected state and host address after InitRemote.
int RunInfo(const Options& options);
// Alarms from --host as they arrive.
int RunAlarms(const Options& options);
// The export table's rows.
int RunList(const Options& options);
// A short session against simulated hosts in this process.
int RunDemo(const Options& options);
// A file to the host, to this machine, and a host file query.
int RunUpload(const Options& options);
int RunDownload(const Options& options);
int RunQueryFile(const Options& options);
// The LAN search for one serial number; InitFromSettings and what it did.
int RunDiscover(const Options& options);
int RunInitSettings(const Options& options);
// The host services: a directory's entries, the NC directory's free space,
// the system's version, a restart of the controller.
int RunLs(const Options& options);
int RunDf(const Options& options);
int RunOs(const Options& options);
int RunRestart(const Options& options);
// An XML file through the library's XML classes: its elements, or written back.
int RunXml(const Options& options);

}  // namespace tdctl
