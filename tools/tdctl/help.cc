#include "tools/tdctl/help.h"

#include "api/catalogue/rows.h"
#include "tools/tdctl/options.h"

namespace tdctl {

namespace {

// `command` is compared as a whole by CommandHelp. `text` carries its own line breaks and final
// newline, because nothing wraps it later.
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
     "in order, as its row in `tdctl list` describes them; outputs are not given.\n"
     "What each kind of argument takes on the command line:\n"
     "@KINDS@"
     "Records (buf<S>, &rec<S>) are shown as a hex dump with offsets and the\n"
     "printable bytes, in JSON as hex text per record; a &u16 that is a transport\n"
     "status is shown with its name (TCP_OK, TCP_REFUSED, ...).\n"
     "The result is shown in hex with its name (S_OK, E_FAIL, E_OUTOFMEMORY,\n"
     "E_INVALIDARG), or as a number when the export returns a count. Exit status\n"
     "0 when the result is not a failure. An argument that begins with -- needs\n"
     "a -- before the arguments.\n"
     "`tdctl call ORDINAL --help` shows what that export expects.\n"
     "With --interval MS the call is made again every MS milliseconds until\n"
     "Ctrl-C (or --count N calls): the first call is shown whole, each later one\n"
     "only with the lines that changed, after the time since the first; in JSON\n"
     "one object per call. The exit status is that of the last call.\n"},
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
     "Lists the exports: ordinal, name, the command code it sends (\"-\" for\n"
     "none) and its arguments. With TEXT only the rows whose name or arguments\n"
     "contain it (case does not matter), or whose ordinal, handle twin or\n"
     "command code it is (decimal or 0x hex). An alias shows the ordinal it\n"
     "shares. Exit status 1 when no row matches.\n"},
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
     "Checks that LOCAL is a file that can be read, initialises the library\n"
     "remotely on ADDR and sends LOCAL to the host as REMOTE (UploadFile, ordinal\n"
     "421), in the background of the library. When standard error is a terminal\n"
     "a progress bar there shows the bytes sent of the file's size, the percent,\n"
     "the rate and the time left; with --json or --quiet there is none. The end\n"
     "is the transfer's result in words: \"done\", a transport status (\"connection\n"
     "reset by the peer\"), or the result code the host answered with. --json\n"
     "prints one object with the result, the bytes and the time. With --handle\n"
     "the transfer goes through a connection handle of its own (the twins 1421 to\n"
     "1425). Exit status 0 only when the result is 0, 5 when the transfer ended\n"
     "otherwise. A running transfer cannot be cancelled: Ctrl-C ends tdctl at\n"
     "once (exit status 130) and the host keeps the partial file.\n"},
    {"download",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] [--quiet] [--handle] download REMOTE "
     "LOCAL\n"
     "\n"
     "Initialises the library remotely on ADDR and fetches the host's file REMOTE\n"
     "(DownloadFile, ordinal 434) into a temporary file beside LOCAL\n"
     "(LOCAL.tdctl-XXXXXXXX.tmp), which replaces LOCAL only once the transfer has\n"
     "ended with result 0: a failed download leaves LOCAL as it was. What a\n"
     "failed download brought is removed, or with --keep-partial kept as\n"
     "LOCAL.part; the reason says which. LOCAL's folder must exist, and LOCAL be\n"
     "shorter than 1005 UTF-16 characters (the library's 1024 with the temporary\n"
     "name). Progress, result, --json and --handle (the twins 1434, 1422 to 1425)\n"
     "as for upload. Exit status 0 only when the result is 0, 5 when the transfer\n"
     "ended otherwise. Ctrl-C ends tdctl at once (exit status 130) with the\n"
     "temporary file removed or kept as for a failure (on Windows it may stay\n"
     "where the transfer still holds it; the reason names it).\n"},
    {"discover",
     "Usage: tdctl [--json] discover SERIAL\n"
     "\n"
     "Searches the local network for the controller host whose serial number is\n"
     "SERIAL, as InitFromSettings does in TransferMode 2: a broadcast to\n"
     "255.255.255.255, UDP port 8000, up to 15 times about 1.1 s apart; hosts\n"
     "connect back and send their serial number. Prints the address found, or\n"
     "who answered instead (one other host and its text, several, none). When\n"
     "this machine has no route for the broadcast, says so without searching.\n"
     "The library's own state is not touched. Exit status 0 when the host was\n"
     "found.\n"},
    {"init-settings",
     "Usage: tdctl [--json] init-settings\n"
     "\n"
     "Calls InitFromSettings, which reads VarizeSettings.xml below the registered\n"
     "\"Shared\" directory (TDRes\\Common, else StdMMIRes\\Common) and initialises\n"
     "the library locally, against ServerIP, or against the host the LAN search\n"
     "finds for SerialNo. Prints the mode, the host and the result in words.\n"
     "Exit status 0 when the library was initialised.\n"},
    {"query-file",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] [--handle] query-file TYPE PATH\n"
     "\n"
     "Asks the host about its file PATH without transferring it: TYPE 2, 3 or 4\n"
     "is the query (QueryHostFile, ordinals 440, 441, 442; with --handle the twins\n"
     "1440 to 1442), whose answer is the host's 32-bit number, shown as it comes.\n"
     "A failure says the transport status of the step that failed (\"not a\n"
     "controller host\" when the host answered another query). Exit status 0 when\n"
     "the host answered.\n"},
    {"ls",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] [--local] ls [DIR]\n"
     "\n"
     "Lists the directory DIR of the controller's machine, one entry a line:\n"
     "dir or file, the size in bytes, the last write time (UTC) and the name,\n"
     "\".\" and \"..\" included (ListDirRecords, ordinal 366, through the host).\n"
     "With --local DIR of this machine (ListLocalDirRecords, 365; default \".\").\n"
     "Exit status 0 when the whole directory was listed.\n"},
    {"df",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] [--local] df\n"
     "\n"
     "Shows the bytes that may still be written to the controller's NC program\n"
     "directory (\"NcFiles\"), in human units and exactly (GetNcFilesFreeSpace,\n"
     "ordinal 364). With --local this machine's, through the controller\n"
     "component (InitLocal).\n"},
    {"os",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] [--local] os\n"
     "\n"
     "Shows the name and version of the operating system of the controller's\n"
     "machine (GetOsVersion, ordinal 346); with --local of this machine,\n"
     "through the controller component (InitLocal).\n"},
    {"restart",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] [--local] restart --d N --t N [--force] "
     "[--yes]\n"
     "\n"
     "Asks the host to restart its controller through its restart program with\n"
     "the parameters /D N /T N /C (and /F with --force): RestartController,\n"
     "ordinal 345. With --local the restart program of this machine is started\n"
     "instead. Asks for confirmation unless --yes: the question on standard\n"
     "error, the answer from standard input; anything but y or yes leaves the\n"
     "controller alone (exit status 1). With --json and no terminal on standard\n"
     "input it does not ask: --yes is needed (exit status 2). The library only\n"
     "reports whether the program could be started.\n"},
    {"xml",
     "Usage: tdctl [--host ADDR] [--timeout MS] [--json] xml read FILE\n"
     "       tdctl [--host ADDR] [--timeout MS] [--json] xml write IN [OUT]\n"
     "\n"
     "Reads an XML file through the library's XML reader (CTdXmlTextReader) and\n"
     "prints its elements, one a line, indented by depth, with their attributes\n"
     "and the text of text-only elements. `write` reads IN the same way and\n"
     "writes its elements back, indented, through the library's XML writer\n"
     "(CTdXmlTextWriter): into OUT, or on standard output; exit status 1 when\n"
     "OUT does not hold the document afterwards. The text of an element that\n"
     "has attributes is not written back. `read` shows the file's texts with\n"
     "their control characters escaped. The user extension makes the reader\n"
     "and writer; the library loads it when it initialises, so the library is\n"
     "initialised remotely on ADDR for the command's length.\n"},
    {"help",
     "Usage: tdctl help [--man] [COMMAND|json]\n"
     "\n"
     "Shows the overview, or the help of COMMAND; `tdctl help json` describes\n"
     "what --json prints. With --man: the manual page of tdctl (roff), made of\n"
     "these texts.\n"},
    {"completion",
     "Usage: tdctl completion bash\n"
     "\n"
     "Prints the bash completion of tdctl: its commands, each command's options\n"
     "and the export names after call. Load it with\n"
     "  source <(tdctl completion bash)\n"},
};

// What `call` takes on the command line for an argument of `kind`. A switch
// without default: a kind added to the table's notation fails the build
// here until it is described.
const char* KindHelp(td::ArgKind kind) {
  switch (kind) {
    case td::kI32:
      return "an integer: 42, -7, 0x1F";
    case td::kU8:
      return "an integer from 0 to 255 (or -128 to -1)";
    case td::kIPtr:
      return "not on the command line: an address in this process (use tdctl alarms)";
    case td::kOutI32:
      return "nothing: an output, shown after the call";
    case td::kOutU8:
      return "nothing: an output byte, shown after the call";
    case td::kInI32:
      return "an integer, passed by its address";
    case td::kInOutI32:
      return "an integer, passed by its address and shown after the call (it also sizes a buf<S> "
             "before it)";
    case td::kText:
      return "a text (UTF-8 on the command line)";
    case td::kTBuf:
      return "the capacity in characters of the text to receive (tbuf+cap)";
    case td::kCap:
      return "nothing: the capacity given for the buffer before it";
    case td::kCnt:
      return "nothing: the records written, shown after the call";
    case td::kCount:
      return "nothing: follows from the records before it";
    case td::kLen:
      return "nothing: follows from the bytes before it";
    case td::kBytes:
      return "bytes in hex: 0a0b0c (bytes+len)";
    case td::kBuf:
      return "the capacity in records of S bytes (buf<S>+cap+&cnt, buf<S>+count); a buf<S> alone "
             "is sized by the &i32 in/out after it";
    case td::kRec:
      return "up to S bytes in hex, the rest zero: 0a0b0c";
    case td::kOutRec:
      return "nothing: the S bytes the function fills, shown after the call";
    case td::kArr:
      return "whole records of S bytes in hex; the count after it follows from them (\"\" for "
             "none)";
    case td::kIndex:
      return "an integer: the sub-object index 1 to 19 (the host id on a twin)";
    case td::kOutU32:
      return "nothing: an output, shown after the call";
    case td::kOutU16:
      return "nothing: an output, shown after the call (a status with its name)";
    case td::kLink:
      return "nothing: tdctl opens a handle to ADDR for the call (so a twin 1000 + N reaches ADDR "
             "through a handle)";
    case td::kOutLink:
      return "nothing: the handle the function opens, shown after the call";
    case td::kFn:
      return "not on the command line: a function of the program itself";
    case td::kTransfer:
      return "not on the command line: use tdctl upload or download";
    case td::kOutTransfer:
      return "not on the command line: use tdctl upload or download";
  }
  return "";
}

// Help lines are at most this wide, for an 80-column terminal.
constexpr size_t kHelpWidth = 79;

// `words` after `head`, filled to kHelpWidth with continuation lines indented
// to `column`; a head as wide as the column or wider gets a line of its own.
std::string Entry(std::string head, const std::string& words, size_t column) {
  // `text` collects the finished lines and `line` is the one being filled. `head` is taken by
  // value because it is cleared or padded below.
  std::string text;
  // The extra 1 keeps at least one blank between head and words. With column 16, a head of 15
  // characters stays on the line with one blank after it, while one of 16 gives 17 > 16 and gets
  // its own line.
  if (head.size() + 1 > column) {
    text = head + "\n";
    head.clear();
  }
  // Pads a short head with spaces up to the column; a head cleared above becomes a full indent, so
  // both cases go on alike. The test above ensures that this does not cut off characters.
  head.resize(column, ' ');
  std::string line = head;
  size_t at = 0;
  while (at < words.size()) {
    size_t end = words.find(' ', at);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(at, end - at);
    // A line longer than the column already holds a word. Without that first test, a word too wide
    // for the space would push out a line with no words before it; as it is, such a word stands
    // alone and runs past the width. The 1 counts the blank before the word: at 70 characters a
    // word of 8 makes 79 and still fits, one of 9 makes 80 and wraps.
    if (line.size() > column && line.size() + 1 + word.size() > kHelpWidth) {
      text += line + "\n";
      line = std::string(column, ' ');
    }
    // The first word starts right at the column, and a blank goes before later ones only. Lines
    // therefore end without a trailing space when words are parted by single spaces.
    line += (line.size() > column ? " " : "") + word;
    // Steps over the space just found. After the last word `end` is the size, so `at` passes it
    // and the loop ends.
    at = end + 1;
  }
  // The last line is still unfinished here and has to be added. With empty `words` the result is
  // the padded head and a newline.
  return text + line + "\n";
}

// One entry per kind of the table's notation, notation in the left column.
std::string KindsHelp() {
  // Two blanks of indent and the 17 characters of that notation make 19, which leaves two blanks
  // before the words. A wider notation would still work, but Entry would put it on a line of its
  // own.
  constexpr size_t kColumn = 21;  // the widest notation, "fn<confirm retry>", and room
  struct Kind {
    td::ArgKind kind;
    // May hold several notations parted by " / ", which the loop below splits into separate
    // entries.
    const char* notation;
  };
// Turns each line of the included list into a row of kKinds, so a kind added to that list appears
// in the help without a change here; its words come from KindHelp.
#define TD_ARG_KIND(name, notation) {td::name, notation},
  static constexpr Kind kKinds[] = {
#include "row_kinds.inc"
  };
  std::string text;
  for (const Kind& k : kKinds) {
    std::string notation = k.notation;
    // These kinds work on records of S bytes, the size their words in KindHelp speak of. The
    // suffix is added before the split, so in a notation with several parts it would go to the
    // last one only.
    if (k.kind == td::kBuf || k.kind == td::kRec || k.kind == td::kOutRec || k.kind == td::kArr)
      notation += "<S>";
    // The functions share one kind: "fn<retrying> / fn<retried> / ..."
    for (size_t at = 0; at < notation.size();) {
      // For "fn<retrying> / fn<retried>" the separator is found at 12, the first entry takes
      // characters 0 to 11, and `at` moves to 15, where the second begins. Without a separator the
      // whole notation is one entry and `at` ends past the size. Each part gets the same words.
      size_t end = notation.find(" / ", at);
      if (end == std::string::npos) end = notation.size();
      text += Entry("  " + notation.substr(at, end - at), KindHelp(k.kind), kColumn);
      at = end + 3;
    }
  }
  return text;
}

// Lines of `entries`, each head in the left column of `column` characters.
std::string EntriesHelp(const std::vector<HelpEntry>& entries, size_t column) {
  std::string text;
  for (const HelpEntry& e : entries) text += Entry("  " + e.head, e.words, column);
  return text;
}

// Lists the options in the order of their table. `commands` and `value` must not be null, since
// their first character is read to see whether they are empty.
std::string OptionsHelp() {
  constexpr size_t kColumn = 16;
  std::string text;
  for (const OptionRow& row : OptionRows()) {
    std::string words = row.help;
    // The commands are named only where they differ from the usual set, because the heading in
    // GeneralHelp already says that options belong to the commands that talk to a host unless
    // named. An empty `commands` adds nothing either. Building a std::string makes this a
    // comparison of the text, not of addresses.
    if (*row.commands && std::string(row.commands) != kHostCommands)
      words += std::string(" (") + row.commands + ")";
    // An option that takes a value shows it after a blank, so the left column reads as it is
    // typed; a switch shows its name alone.
    text += Entry(std::string("  ") + row.name + (*row.value ? std::string(" ") + row.value : ""),
                  words, kColumn);
  }
  return text;
}

}  // namespace

std::string GeneralHelp() {
  return "tdctl — look at a controller through the TDAPI library.\n"
         "\n"
         "Usage: tdctl [options] COMMAND [ARGS...]\n"
         "\n" +
         CommandsHelp() + "\n" + "Options (of the commands that talk to a host unless named):\n" +
         OptionsHelp() + "\n" + StreamsHelp() +
         "\n"
         "Exit status:\n" +
         EntriesHelp(ExitEntries(), 8) +
         "\n"
         "Environment:\n" +
         EntriesHelp(VariableEntries(), 18) +
         "\n"
         "Examples:\n" +
         EntriesHelp(Examples(), 6);
}

std::string CommandsHelp() {
  return "Commands:\n"
         "  probe                      does a controller host answer on ADDR?\n"
         "  call ORDINAL|NAME ARGS...  call one export on the host and show its outputs\n"
         "  info                       mode, connection and host address of the library\n"
         "  alarms                     print alarms as the host sends them\n"
         "  list [TEXT]                the exports with their ordinals and arguments\n"
         "  demo                       a short session against a simulated host\n"
         "  upload LOCAL REMOTE        send a file to the host, with a progress bar\n"
         "  download REMOTE LOCAL      fetch a file from the host, with a progress bar\n"
         "  query-file TYPE PATH       ask the host about a file (TYPE 2, 3 or 4)\n"
         "  discover SERIAL            find the host with SERIAL on the local network\n"
         "  init-settings              initialise from the settings file, say what it did\n"
         "  ls [DIR]                   a directory's entries on the controller's machine\n"
         "  df                         free space of the controller's NC directory\n"
         "  os                         the system of the controller's machine\n"
         "  restart --d N --t N        restart the controller (asks first)\n"
         "  help [COMMAND|json]        this text, a command's, or what --json prints\n"
         "  completion bash            the bash completion of tdctl\n";
}

std::string StreamsHelp() {
  return "ADDR is resolved by tdctl: the library connects to the dotted address.\n"
         "The reason of a failure is one line on standard error, as are questions\n"
         "and the progress bar; --json prints one object a line on standard output\n"
         "(tdctl help json). Text the host supplies is shown with its control\n"
         "characters escaped (\\x1b), so that none reaches the terminal.\n";
}

std::vector<HelpEntry> ExitEntries() {
  std::vector<HelpEntry> entries;
  for (const ExitRow& row : ExitRows()) entries.push_back({std::to_string(row.code), row.meaning});
  return entries;
}

std::vector<HelpEntry> VariableEntries() {
  std::vector<HelpEntry> entries;
  for (const VariableRow& row : VariableRows()) entries.push_back({row.name, row.meaning});
  return entries;
}

const std::vector<HelpEntry>& Examples() {
  static const std::vector<HelpEntry> examples = {
      {"tdctl --host 192.0.2.10 probe", "Does a controller host answer at 192.0.2.10?"},
      {"tdctl --host 192.0.2.10 call 10 3219", "Reads item 3219 (Api10) and shows its value."},
      {"tdctl --host 192.0.2.10 call Api10 3219 --interval 500",
       "The same every 500 ms, showing what changed, until Ctrl-C."},
      {"tdctl --host 192.0.2.10 --json call 10 3219", "The same as one JSON object, for a script."},
      {"tdctl --host 192.0.2.10 download 'C:\\jobs\\part.nc' part.nc",
       "Fetches a file; part.nc is replaced only by a whole, checked file."},
      {"tdctl --host 192.0.2.10 alarms --count 5", "Prints the next five alarms of the host."},
      {"tdctl list openlink", "Finds an export by name, signature, ordinal or command code."},
      {"source <(tdctl completion bash)", "Completes tdctl's command lines in bash."},
  };
  return examples;
}

const std::vector<HelpEntry>& JsonCommonMembers() {
  static const std::vector<HelpEntry> members = {
      {"command", "the command (\"call\", \"download\", ...)"},
      {"ok", "true exactly when tdctl ends with exit status 0"},
      {"result",
       "the number that decided it: the result of the library function that did the work (0, "
       "S_OK, when it succeeded); for upload and download the transfer's result (0, a "
       "transport status, or the host's code); for discover the search's (0, -2 to -6)"},
      {"resultName",
       "its name (S_OK, E_FAIL, E_INVALIDARG, TCP_BAD_CRC, ...), \"\" when it has none"},
      {"error", "only when ok is false: the reason, as standard error says it"},
  };
  return members;
}

const std::vector<HelpEntry>& JsonCommandMembers() {
  static const std::vector<HelpEntry> members = {
      {"probe", "host, port; status, statusName, statusText: the probe's transport status; param"},
      {"call",
       "host, ordinal, name, signature; count: true when the export returns a count (result is "
       "the count, resultName \"\"); outputs: one object per output (arg, kind, and value, text, "
       "handle, or recordSize and records; statusName and statusText for a status; note when "
       "something looked wrong); call: the number of the call with --interval; status, "
       "statusName: what the transport last reported when the reply was lost. With --help: "
       "ordinal, name, signature, callable, inputs, use"},
      {"info", "host, mode, connected, address"},
      {"alarms",
       "one object a line; event: \"listening\" (host, receiver), \"alarm\" (kind, wparam, "
       "lparam, time) or \"end\" (end: count, seconds, interrupted or host gone; received)"},
      {"list",
       "rows: one object per export (ordinal, name, signature; aliasOf, command and twin where "
       "it has them)"},
      {"demo", "steps: one object per step (step, ok, detail)"},
      {"upload, download",
       "host, local, remote, handle, bytes, total, milliseconds, resultText, interrupted; kept: "
       "the file that holds what a failed download brought (\"\" when nothing stays)"},
      {"query-file", "host, type, ordinal, path, status, statusName, statusText; answer when ok"},
      {"discover", "serial, status, statusName, address, answer, text"},
      {"init-settings", "mode, host, text"},
      {"ls",
       "directory; entries: one object per entry (type \"dir\" or \"file\", size, time, name)"},
      {"df", "freeBytes: a decimal text, exact beyond the 2^53 of many JSON readers"},
      {"os", "name, major, minor"},
      {"restart", "where, parameters"},
      {"xml",
       "action (\"read\" or \"write\"), file; read: elements, one object per element (depth, "
       "name, attributes: an object of name and value, text); write: elements (their number), "
       "written (OUT, when given) and xml (the document written)"},
  };
  return members;
}

const char* JsonRefusalText() {
  return "A command that could not start its work (a wrong command line, a host\n"
         "that does not answer) prints the common members only: result\n"
         "E_INVALIDARG for a wrong command line, else the failing function's.\n";
}

std::string JsonHelp() {
  return "Usage: tdctl --json COMMAND ...\n"
         "\n"
         "With --json each command prints one JSON object on one line of standard\n"
         "output (alarms one per event, call --interval one per call). Questions,\n"
         "the progress bar and the reason of a failure stay on standard error.\n"
         "Every object begins with the same members:\n" +
         EntriesHelp(JsonCommonMembers(), 14) + "Then each command's own:\n" +
         EntriesHelp(JsonCommandMembers(), 20) + JsonRefusalText();
}

std::string CommandHelp(const std::string& command) {
  if (command == kJsonTopic) return JsonHelp();
  for (const HelpRow& row : kHelp) {
    if (command != row.command) continue;
    std::string text = row.text;
    const size_t at = text.find("@KINDS@");
    if (at != std::string::npos) text.replace(at, 7, KindsHelp());
    return text;
  }
  return "";
}

// The version is joined to the name while compiling, so TD_CTL_VERSION must expand to a string
// literal; a bare number would not build. The result has static storage and the caller must not
// free it.
const char* VersionText() { return "tdctl " TD_CTL_VERSION; }

}  // namespace tdctl
