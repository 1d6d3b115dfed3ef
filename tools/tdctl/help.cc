#include "tools/tdctl/help.h"

namespace tdctl {

namespace {

struct HelpRow {
  const char* command;
  const char* text;
};

constexpr HelpRow kHelp[] = {
    {"probe",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] probe\n"
     "\n"
     "Asks ADDR (port 5566) whether a controller host answers there, without\n"
     "initialising the library, and says what happened in words: \"a controller\n"
     "host answers\", or for example \"refused\", \"no answer within the time\n"
     "limit\", \"not a controller host\". Exit status 0 when a host answers.\n"},
    {"call",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] call ORDINAL|NAME ARGS...\n"
     "\n"
     "Initialises the library remotely on ADDR, calls one export, prints its\n"
     "result and every output, and uninitialises. ARGS are the export's inputs\n"
     "in order, as its row in `tdctl list` describes them (outputs are not given):\n"
     "  i32, u8, iptr, &i32 in, &i32 in/out   an integer: 42, -7, 0x1F\n"
     "  text                 a text (UTF-8 on the command line)\n"
     "  tbuf+cap             the capacity in characters of the text to receive\n"
     "  buf<S>+cap+&cnt      the capacity in records of S bytes\n"
     "  buf<S>+count         the number of records of S bytes to receive\n"
     "  rec<S>               up to S bytes in hex (the rest are zero): 0a0b0c\n"
     "  arr<S>+count         whole records of S bytes in hex; count follows\n"
     "  bytes+len            bytes in hex; len follows\n"
     "  link                 nothing: tdctl opens a handle to ADDR for the call\n"
     "                       (so a twin 1000 + N reaches ADDR through a handle)\n"
     "The result is shown in hex with its name (S_OK, E_FAIL, E_OUTOFMEMORY,\n"
     "E_INVALIDARG), or as a number when the export returns a count. Exit status\n"
     "0 when the result is not a failure. An argument that begins with -- needs\n"
     "a -- before the arguments.\n"
     "`tdctl call ORDINAL --help` shows what that export expects.\n"},
    {"info",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] info\n"
     "\n"
     "Initialises the library remotely on ADDR and shows its mode, whether the\n"
     "command connection is up and the host address it uses.\n"},
    {"alarms",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] alarms [--count N] [--seconds S]\n"
     "\n"
     "Initialises the library remotely on ADDR, registers an alarm receiver and\n"
     "prints each alarm as it arrives (kind, wparam, lparam, time) until Ctrl-C,\n"
     "N alarms, or S seconds. With --json: a first line {\"listening\":true,...}\n"
     "once the receiver is registered, then one JSON line per alarm. The host\n"
     "connects back to port 5568 of this machine to deliver them.\n"},
    {"list",
     "Usage: tdctl [--json] list [TEXT]\n"
     "\n"
     "Lists the exports (ordinal, name, arguments); with TEXT only those whose\n"
     "name or arguments contain it. An alias shows the ordinal it shares.\n"},
    {"demo",
     "Usage: tdctl [--timeout MS] [--json] demo\n"
     "\n"
     "Starts two simulated controller hosts in this process, on 127.0.0.1 and\n"
     "127.0.0.2 (port 5566; alarms to port 5568), and runs a short session\n"
     "against them: probe, remote initialisation, values written and read back,\n"
     "an alarm through a registered receiver, a second connection through a\n"
     "handle, and closing everything. Exit status 0 when every step did what it\n"
     "should. Needs the ports 5566 and 5568 free.\n"},
    {"upload",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] [--quiet] [--handle] upload LOCAL REMOTE\n"
     "\n"
     "Initialises the library remotely on ADDR and sends the local file LOCAL to\n"
     "the host as REMOTE (UploadFile, ordinal 421), in the background of the\n"
     "library. On a terminal a progress bar shows the bytes sent of the file's\n"
     "size, the percent, the rate and the time left; with --json or --quiet, or\n"
     "when standard output is not a terminal, there is none. The end is the\n"
     "transfer's result in words: \"done\", a transport status (\"connection reset\n"
     "by the peer\"), or the result code the host answered with. --json prints one\n"
     "object with the result, the bytes and the time. With --handle the transfer\n"
     "goes through a connection handle of its own (the twins 1421 to 1425).\n"
     "Exit status 0 only when the result is 0. A running transfer cannot be\n"
     "cancelled: Ctrl-C ends tdctl at once and the host keeps the partial file.\n"},
    {"download",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] [--quiet] [--handle] download REMOTE LOCAL\n"
     "\n"
     "Initialises the library remotely on ADDR and fetches the host's file REMOTE\n"
     "into the local file LOCAL, created or emptied (DownloadFile, ordinal 434).\n"
     "LOCAL must be shorter than 1024 UTF-16 characters. Progress, result, --json\n"
     "and --handle (the twins 1434, 1422 to 1425) as for upload. Exit status 0\n"
     "only when the result is 0. Ctrl-C ends tdctl at once; a running transfer\n"
     "cannot be cancelled, so LOCAL is left partial.\n"},
    {"query-file",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] [--handle] query-file TYPE PATH\n"
     "\n"
     "Asks the host about its file PATH without transferring it: TYPE 2, 3 or 4\n"
     "is the query (QueryHostFile, ordinals 440, 441, 442; with --handle the twins\n"
     "1440 to 1442), whose answer is the host's 32-bit number, shown as it comes.\n"
     "A failure says the transport status of the step that failed (\"not a\n"
     "controller host\" when the host answered another query). Exit status 0 when\n"
     "the host answered.\n"},
    {"help",
     "Usage: tdctl help [COMMAND]\n"
     "\n"
     "Shows the overview, or the help of COMMAND.\n"},
};

}  // namespace

const char* GeneralHelp() {
  return "tdctl — look at a controller through the TDAPI library.\n"
         "\n"
         "Usage: tdctl [options] COMMAND [ARGS...]\n"
         "\n"
         "Commands:\n"
         "  probe                      does a controller host answer on ADDR?\n"
         "  call ORDINAL|NAME ARGS...  call one export on the host and show its outputs\n"
         "  info                       mode, connection and host address after initialising\n"
         "  alarms                     print alarms as the host sends them\n"
         "  list [TEXT]                the exports with their ordinals and arguments\n"
         "  demo                       a short session against a simulated host\n"
         "  upload LOCAL REMOTE        send a file to the host, with a progress bar\n"
         "  download REMOTE LOCAL      fetch a file from the host, with a progress bar\n"
         "  query-file TYPE PATH       ask the host about a file (TYPE 2, 3 or 4)\n"
         "  help [COMMAND]             this text, or a command's\n"
         "\n"
         "Options:\n"
         "  --host ADDR     the controller host, a dotted IPv4 address (default 127.0.0.1)\n"
         "  --timeout MS    wait limit of connects and replies (default 2000; 0: none)\n"
         "  --json          one JSON object per command on standard output\n"
         "  --count N       alarms: end after N alarms\n"
         "  --seconds S     alarms: end after S seconds\n"
         "  --quiet         upload, download: no progress bar and no line on success\n"
         "  --handle        upload, download, query-file: through a connection handle\n"
         "                  of their own (the twins 1000 + N)\n"
         "  --help          help of the command\n"
         "\n"
         "Exit status: 0 success, 1 the host or the call failed, 2 a wrong command\n"
         "line. The reason of a failure is one line on standard error.\n";
}

const char* CommandHelp(const std::string& command) {
  for (const HelpRow& row : kHelp)
    if (command == row.command) return row.text;
  return nullptr;
}

}  // namespace tdctl
