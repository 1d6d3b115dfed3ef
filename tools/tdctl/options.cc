#include "tools/tdctl/options.h"

#include "tools/tdctl/parse.h"

namespace tdctl {

namespace {

// A day: far beyond any real wait, small enough to stay a 32-bit count of ms.
constexpr int64_t kMaxSeconds = 86400;

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    const bool isOption = !optionsEnded && (a.rfind("--", 0) == 0 || a == "-h");
    if (!isOption) {
      if (o->command.empty())
        o->command = a;
      else
        o->operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    const size_t equals = a.find('=');
    if (equals != std::string::npos) {
      value = a.substr(equals + 1);
      a = a.substr(0, equals);
      hasValue = true;
    }
    auto take = [&](std::string* out) {
      if (hasValue) {
        *out = value;
        return true;
      }
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    auto number = [&](int64_t low, int64_t high, int64_t* out) {
      std::string text;
      if (!take(&text)) return false;
      if (ParseInteger(text, low, high, out)) return true;
      *error = a + ": '" + text + "' is not a number from " + std::to_string(low) + " to " +
               std::to_string(high);
      return false;
    };
    int64_t n = 0;
    if (a == "--help" || a == "-h") {
      if (hasValue) {
        *error = a + " takes no value";
        return false;
      }
      o->help = true;
    } else if (a == "--json" || a == "--quiet" || a == "--handle") {
      if (hasValue) {
        *error = a + " takes no value";
        return false;
      }
      (a == "--json" ? o->json : a == "--quiet" ? o->quiet : o->handle) = true;
    } else if (a == "--host") {
      if (!take(&o->host)) return false;
    } else if (a == "--timeout") {
      if (!number(0, kMaxSeconds * 1000, &n)) return false;
      o->timeoutMs = static_cast<int32_t>(n);
    } else if (a == "--count") {
      if (!number(1, INT32_MAX, &o->count)) return false;
    } else if (a == "--seconds") {
      if (!number(1, kMaxSeconds, &o->seconds)) return false;
    } else {
      *error = "unknown option " + a + " (see tdctl --help)";
      return false;
    }
  }
  return true;
}

}  // namespace tdctl
