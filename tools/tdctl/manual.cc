#include "tools/tdctl/manual.h"

#include "api/catalogue/rows.h"
#include "tools/tdctl/help.h"
#include "tools/tdctl/options.h"

namespace tdctl {

namespace {

// Help text as roff lines shown as they are: backslashes doubled, a line
// that starts with a dot or quote protected by \&.
std::string Verbatim(const std::string& text) {
  std::string out = ".nf\n";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    std::string escaped;
    for (char c : line) escaped += c == '\\' ? std::string("\\e") : std::string(1, c);
    if (!escaped.empty() && (escaped[0] == '.' || escaped[0] == '\'')) escaped = "\\&" + escaped;
    out += escaped + "\n";
    at = end + 1;
  }
  return out + ".fi\n";
}

}  // namespace

std::string ManPage() {
  std::string page = std::string(".TH TDCTL 1 \"\" \"") + VersionText() + "\" \"User Commands\"\n" +
                     ".SH NAME\ntdctl \\- look at a controller through the TDAPI library\n" +
                     ".SH SYNOPSIS\n.B tdctl\n[options] COMMAND [ARGS...]\n" + ".SH DESCRIPTION\n" +
                     Verbatim(GeneralHelp()) + ".SH COMMANDS\n";
  for (const std::string& command : CommandNames())
    page += ".SS " + command + "\n" + Verbatim(CommandHelp(command));
  page += ".SH ENVIRONMENT\n.TP\n.B " + std::string(kHostVariable) +
          "\nthe controller host when --host is absent\n";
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
         commands +
         "\" -- \"$cur\"))\n"
         "  elif [[ $command == completion ]]; then\n"
         "    COMPREPLY=($(compgen -W \"bash\" -- \"$cur\"))\n"
         "  else\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -F _tdctl tdctl\n";
}

}  // namespace tdctl
