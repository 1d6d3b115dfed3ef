#include "tools/tdctl/manual.h"

#include <vector>

#include "api/catalogue/rows.h"
#include "tools/tdctl/help.h"
#include "tools/tdctl/options.h"

namespace tdctl {

namespace {

// Roff's escapes for text set as it stands: a backslash as \e, a hyphen as
// the minus sign \- (so that options can be searched for and copied), and
// \& before a line's leading dot or quote, which would start a request.
std::string Escaped(const std::string& line) {
  std::string out;
  for (char c : line) out += c == '\\' ? std::string("\\e") : c == '-' ? "\\-" : std::string(1, c);
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// Help text as roff lines shown as they are, in a block without filling.
std::string Verbatim(const std::string& text) {
  std::string out = ".nf\n";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out += Escaped(text.substr(at, end - at)) + "\n";
    at = end + 1;
  }
  return out + ".fi\n";
}

// Text of the help's lines as one filled paragraph.
std::string Filled(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return Escaped(text) + "\n";
}

// A list of tagged paragraphs: the head in bold, the words filled below it.
std::string Tagged(const std::vector<HelpEntry>& entries) {
  std::string out;
  for (const HelpEntry& e : entries)
    out += ".TP\n.B " + Escaped(e.head) + "\n" + Escaped(e.words) + "\n";
  return out;
}

std::vector<HelpEntry> OptionEntries() {
  std::vector<HelpEntry> entries;
  for (const OptionRow& row : OptionRows()) {
    std::string words = row.help;
    if (*row.commands && std::string(row.commands) != kHostCommands)
      words += std::string(" (") + row.commands + ")";
    entries.push_back(
        {std::string(row.name) + (*row.value ? std::string(" ") + row.value : ""), words});
  }
  return entries;
}

}  // namespace

std::string ManPage() {
  std::string page =
      std::string(".TH TDCTL 1 \"") + TD_CTL_DATE + "\" \"" + VersionText() +
      "\" \"User Commands\"\n" +
      // No hyphenation: option and member names stay whole.
      ".nh\n.ad l\n" + ".SH NAME\ntdctl \\- look at a controller through the TDAPI library\n" +
      ".SH SYNOPSIS\n.B tdctl\n[\\fIoptions\\fR] \\fICOMMAND\\fR [\\fIARGS\\fR...]\n" +
      ".SH DESCRIPTION\n" +
      "tdctl calls the TDAPI library as an application does: it initialises it "
      "remotely on a controller host, calls exports by ordinal or name, listens "
      "for alarms, moves files and asks for the host's services.\n.PP\n" +
      Verbatim(CommandsHelp()) + ".PP\n" + Verbatim(StreamsHelp()) + ".SH COMMANDS\n";
  for (const std::string& command : CommandNames())
    page += ".SS " + command + "\n" + Verbatim(CommandHelp(command));
  page +=
      ".SH OPTIONS\nOptions are taken before and after the command, up to \\-\\-; each belongs "
      "to the commands named after it (unnamed: those that talk to a host).\n" +
      Tagged(OptionEntries());
  page +=
      ".SH JSON OUTPUT\nWith \\-\\-json each command prints one JSON object a line on "
      "standard output. Every object begins with:\n" +
      Tagged(JsonCommonMembers()) + ".PP\nThen each command's own members:\n" +
      Tagged(JsonCommandMembers()) + ".PP\n" + Filled(JsonRefusalText());
  page += ".SH EXIT STATUS\n" + Tagged(ExitEntries());
  page += ".SH ENVIRONMENT\n" + Tagged(VariableEntries());
  page += ".SH EXAMPLES\n";
  for (const HelpEntry& e : Examples())
    page += ".PP\n" + Escaped(e.words) + "\n.PP\n.RS\n.nf\n" + Escaped(e.head) + "\n.fi\n.RE\n";
  page += ".SH SEE ALSO\nThe library's header tdapi/tdapi.h and the README of TDAPI.\n";
  return page;
}

std::string BashCompletion() {
  std::string commands;
  for (const std::string& c : CommandNames()) commands += (commands.empty() ? "" : " ") + c;
  std::string cases;
  for (const std::string& c : CommandNames()) {
    std::string options;
    for (const OptionRow& row : OptionRows())
      if (CommandTakes(c, row.name))
        options += (options.empty() ? "" : " ") + std::string(row.name);
    cases += "    " + c + ") options=\"" + options + "\" ;;\n";
  }
  std::string names;
  for (const td::CatalogueRow& row : td::kExportRows) names += std::string(" ") + row.name;
  std::string all, valued;
  for (const OptionRow& row : OptionRows()) all += (all.empty() ? "" : " ") + std::string(row.name);
  for (const OptionRow& row : OptionRows())
    if (*row.value) valued += (valued.empty() ? "" : "|") + std::string(row.name);
  return "# bash completion of tdctl (made by: tdctl completion bash)\n"
         "_tdctl() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  local command=\"\" options=\"\" i\n"
         "  case $prev in\n"
         "    " +
         valued +
         ") return ;;\n"
         "  esac\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case ${COMP_WORDS[i]} in\n"
         "      " +
         valued +
         ") ((i++)) ;;\n"
         "      -*) ;;\n"
         "      *) command=${COMP_WORDS[i]}; break ;;\n"
         "    esac\n"
         "  done\n"
         "  case $command in\n" +
         cases + "    \"\") options=\"" + all +
         "\"\n"
         "        if [[ $cur != -* ]]; then\n"
         "          COMPREPLY=($(compgen -W \"" +
         commands +
         "\" -- \"$cur\")); return\n"
         "        fi ;;\n"
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "  elif [[ $command == call && $prev == call ]]; then\n"
         "    COMPREPLY=($(compgen -W \"" +
         names.substr(names.empty() ? 0 : 1) +
         "\" -- \"$cur\"))\n"
         "  elif [[ $command == help && $prev == help ]]; then\n"
         "    COMPREPLY=($(compgen -W \"" +
         commands + " " + kJsonTopic +
         "\" -- \"$cur\"))\n"
         "  elif [[ $command == completion ]]; then\n"
         "    COMPREPLY=($(compgen -W \"bash\" -- \"$cur\"))\n"
         "  else\n"
         "    # Files: a directory gets its slash and no space, so the path goes on;\n"
         "    # names with blanks stay whole.\n"
         "    compopt -o filenames 2>/dev/null\n"
         "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "  fi\n"
         "}\n"
         "complete -F _tdctl tdctl\n";
}

}  // namespace tdctl
