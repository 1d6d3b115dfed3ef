/*
 * Reads the gateway's TOML file into a Config and gathers the problems it finds as lines of text
 * instead of stopping at the first. LoadConfig parses the file and hands its tables to the Read
 * functions. These take settings through one CReader, which leaves a field untouched when its key
 * is missing or of the wrong type, so values set earlier act as defaults. An item's exports are
 * planned and its arguments checked here, before a call is made. A Config is fit for use only when
 * LoadConfig returned true; KeepShare and ReadPassword then work on it.
 */
#include "tools/tdgate/config.h"

#include <toml++/toml.h>
#include <cstdlib>
#include <fstream>
#include <set>

namespace tdgate {

namespace {

// Names become topic levels: no separators, no wildcards, nothing a
// subscriber would have to escape.
constexpr size_t kMaxNameLength = 64;
// The longest wait a call may be given: ten minutes. No limit is refused: a
// silent controller would then never be reported offline.
constexpr int64_t kMaxTimeoutMs = 600000;
// Polls faster than this would only load the controller.
constexpr int64_t kMinIntervalMs = 10;
// A day: longer heartbeats and reconnect pauses say nothing any more.
constexpr int64_t kMaxSeconds = 86400;

}  // namespace

// Says in words what IsName tests, and the error messages quote it. The 64 is written by hand, so
// a change to kMaxNameLength or to the allowed characters has to be made here too.
const char kNameRule[] = "1 to 64 letters, digits, '-', '_' or '.', not starting with '_'";

// The empty name is refused before name[0] is looked at. "pump_1" passes, "_pump" and "a/b" do
// not. The letters are compared as ASCII ranges, so the locale has no say.
bool IsName(const std::string& name) {
  bool ok = !name.empty() && name.size() <= kMaxNameLength && name[0] != '_';
  for (char c : name)
    ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.');
  return ok;
}

namespace {

// One table's reading: every error with its line, every key it did not use
// named.
class CReader {
 public:
  // The error list belongs to the caller and must outlive the reader.
  CReader(std::string path, std::vector<std::string>* errors)
      : path_(std::move(path)), errors_(errors) {}

  void Error(const toml::source_region& where, const std::string& what) {
    errors_->push_back(path_ + ":" + std::to_string(where.begin.line) + ": " + what);
  }

  // The keys of `table` that `known` does not hold are errors.
  void OnlyKeys(const toml::table& table, const std::string& scope,
                std::initializer_list<const char*> known) {
    // A misspelt key would otherwise pass unnoticed and leave its default in force.
    for (auto&& [key, value] : table) {
      bool found = false;
      for (const char* k : known) found = found || key.str() == k;
      if (!found) Error(key.source(), scope + ": no setting \"" + std::string(key.str()) + "\"");
    }
  }

  // A text setting; `scope` given, it is required.
  bool Text(const toml::table& t, const char* key, std::string* out, const char* scope = nullptr) {
    // True only when *out was written. A missing key is silent without a `scope`, while a value of
    // another type is an error either way.
    const toml::node* n = t.get(key);
    if (!n) {
      if (scope) Error(t.source(), std::string(scope) + ": \"" + key + "\" is missing");
      return false;
    }
    if (!n->is_string()) {
      Error(n->source(), std::string("\"") + key + "\" is a text");
      return false;
    }
    *out = n->as_string()->get();
    return true;
  }

  void Number(const toml::table& t, const char* key, int64_t lo, int64_t hi, int32_t* out) {
    // A missing key leaves *out alone, which lets the same field be read from [defaults] first and
    // from the controller's own table afterwards.
    const toml::node* n = t.get(key);
    if (!n) return;
    // The type is tested first, as as_integer gives null for any other. The comparison is made in
    // 64 bits, so a huge number is refused before the cast below could cut it; the bounds passed
    // in must therefore fit an int32_t.
    if (!n->is_integer() || n->as_integer()->get() < lo || n->as_integer()->get() > hi) {
      Error(n->source(), std::string("\"") + key + "\" is a whole number from " +
                             std::to_string(lo) + " to " + std::to_string(hi));
      return;
    }
    *out = static_cast<int32_t>(n->as_integer()->get());
  }

  void Flag(const toml::table& t, const char* key, bool* out) {
    const toml::node* n = t.get(key);
    if (!n) return;
    if (!n->is_boolean()) {
      Error(n->source(), std::string("\"") + key + "\" is true or false");
      return;
    }
    *out = n->as_boolean()->get();
  }

  // A name that can stand as one level of a topic.
  void Name(const toml::table& t, const char* key, std::string* out, const std::string& scope) {
    // Passing the scope makes the name required, so callers with an optional name look for the key
    // first. A badly formed name is reported but stays in *out, where later messages can quote it.
    if (!Text(t, key, out, scope.c_str())) return;
    if (!IsName(*out)) Error(t.get(key)->source(), scope + ": \"" + key + "\" is " + kNameRule);
  }

  // The export a `call` or `write` setting names, by ordinal or by name.
  const GateRow* Export(const toml::node& n, const std::string& scope) {
    // Stays null for a value that is neither a number nor a text, as well as for one that no row
    // matches; both end in the same error, the first with "?" for the name.
    const GateRow* row = nullptr;
    if (n.is_integer())
      row = RowByOrdinal(n.as_integer()->get());
    else if (n.is_string())
      row = RowByName(n.as_string()->get());
    if (!row) {
      std::string named = n.is_string()    ? n.as_string()->get()
                          : n.is_integer() ? std::to_string(n.as_integer()->get())
                                           : "?";
      Error(n.source(), scope + ": no export " + named +
                            " with a handle twin (an ordinal, or a name such as \"Api10\")");
    }
    return row;
  }

  // The values of an `args` array, each checked against the plan's inputs
  // from `first` on.
  bool Args(const toml::table& t, const char* key, const CCallPlan& plan, size_t first,
            std::vector<Value>* out, const std::string& scope) {
    const toml::node* n = t.get(key);
    // No array counts as an empty one. Whether the export needs values is for the caller to
    // compare.
    if (!n) return true;
    const toml::array* list = n->as_array();
    if (!list) {
      Error(n->source(), scope + ": \"" + key + "\" is an array of numbers and texts");
      return false;
    }
    // Goes on after a bad element so that the errors of the whole array are reported together.
    bool ok = true;
    for (const toml::node& element : *list) {
      Value v;
      if (element.is_integer()) {
        v.number = element.as_integer()->get();
      } else if (element.is_string()) {
        v.isText = true;
        v.text = element.as_string()->get();
      } else {
        Error(element.source(), scope + ": an argument is a number or a text");
        ok = false;
        continue;
      }
      std::string why;
      // Values beyond the plan's inputs are stored unchecked: CheckInput would refuse each of
      // them, while the caller reports the wrong count once for the whole array.
      if (first + out->size() < plan.inputs() && !plan.CheckInput(first + out->size(), v, &why)) {
        Error(element.source(), scope + ": argument " + std::to_string(out->size() + 1) + " of " +
                                    plan.row().name + ": " + why);
        ok = false;
      }
      // Stored even when refused, so that the next element is checked against the next input.
      out->push_back(v);
    }
    return ok;
  }

 private:
  std::string path_;
  std::vector<std::string>* errors_;
};

bool IsHost(const std::string& host) {
  if (host == "localhost") return true;
  int parts = 0;
  size_t at = 0;
  // `<=` lets a dot at the end yield one more, empty part, which is refused: "10.0.0." fails there
  // and does not pass as three parts.
  while (at <= host.size()) {
    const size_t dot = host.find('.', at);
    const std::string part =
        host.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    // At most three characters, all digits, are left by the time atoi runs, so it cannot overflow
    // or stop early.
    if (part.empty() || part.size() > 3 ||
        part.find_first_not_of("0123456789") != std::string::npos || std::atoi(part.c_str()) > 255)
      return false;
    ++parts;
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return parts == 4;
}

// Fills *item as far as it can and reports the rest. The caller adds the item even after an early
// return, which does no harm because any error makes LoadConfig return false.
void ReadItem(CReader& r, const toml::table& t, const ControllerConfig& c, int32_t intervalMs,
              ItemConfig* item) {
  item->line = static_cast<int>(t.source().begin.line);
  // The controller's interval comes first and is replaced if the item has its own "interval_ms".
  item->intervalMs = intervalMs;
  const std::string scope = "controller \"" + c.name + "\": item";
  r.OnlyKeys(t, scope, {"key", "call", "args", "interval_ms", "capacity", "write", "write_args"});
  r.Name(t, "key", &item->key, scope);
  // Built after the key has been read, so the messages from here on name the item.
  const std::string named = scope + " \"" + item->key + "\"";
  int32_t capacity = CCallPlan::kDefaultCapacity;
  r.Number(t, "capacity", 1, CCallPlan::kMaxCapacity, &capacity);
  r.Number(t, "interval_ms", kMinIntervalMs, kMaxSeconds * 1000, &item->intervalMs);
  const toml::node* call = t.get("call");
  if (!call) {
    r.Error(t.source(), named + ": \"call\" is missing");
    return;
  }
  const GateRow* row = r.Export(*call, named);
  std::string why;
  if (!row) return;
  // Refuses an export whose arguments an item cannot supply. The plan has to exist before "args"
  // is read, since the values are checked against it.
  if (!item->read.Make(*row, capacity, &why)) {
    r.Error(call->source(), named + ": " + why);
    return;
  }
  // The count is compared only when the values themselves were accepted, which keeps one mistake
  // from being reported twice. With "args" missing, the error points at the item's table.
  if (r.Args(t, "args", item->read, 0, &item->args, named) &&
      item->args.size() != item->read.inputs())
    r.Error(t.get("args") ? t.get("args")->source() : t.source(),
            named + ": " + row->name + " takes " + std::to_string(item->read.inputs()) +
                " values (" + row->items + "), \"args\" gives " +
                std::to_string(item->args.size()));

  const toml::node* write = t.get("write");
  if (!write) {
    if (t.get("write_args"))
      r.Error(t.get("write_args")->source(), named + ": \"write_args\" without \"write\"");
    return;
  }
  const GateRow* setter = r.Export(*write, named);
  if (!setter) return;
  // The setter gets the same capacity as the read call; there is one "capacity" per item.
  if (!item->write.Make(*setter, capacity, &why)) {
    r.Error(write->source(), named + ": " + why);
    return;
  }
  // Set only once the setter's plan stands, so a writable item has a usable write plan.
  item->writable = true;
  // Without write_args the setter takes the item's own arguments first, as
  // many of them as suit its inputs from the first on.
  if (t.get("write_args")) {
    r.Args(t, "write_args", item->write, 0, &item->writeArgs, named);
  } else {
    // `i + 1 <` keeps the last input free for the written value. With args 3 and 7, a setter of
    // three inputs takes both, and one of two inputs takes only the 3. An argument that does not
    // suit ends the copying without an error, so `why` is not used.
    for (size_t i = 0; i < item->args.size() && i + 1 < item->write.inputs() &&
                       item->write.CheckInput(i, item->args[i], &why);
         ++i)
      item->writeArgs.push_back(item->args[i]);
  }
  // At least one input must remain for the written value. This also catches a setter that takes no
  // values at all, as 0 >= 0.
  if (item->writeArgs.size() >= item->write.inputs())
    r.Error(write->source(), named + ": " + setter->name + " takes " +
                                 std::to_string(item->write.inputs()) +
                                 " values, none left for the written value");
}

// A setting is looked for in [defaults] and then in the controller's own table, the later one
// winning; with neither, the value already in *c stands, or 1000 ms for the interval.
void ReadController(CReader& r, const toml::table& t, const toml::table* defaults,
                    ControllerConfig* c) {
  c->line = static_cast<int>(t.source().begin.line);
  int32_t intervalMs = 1000;
  if (defaults) {
    r.Number(*defaults, "timeout_ms", 1, kMaxTimeoutMs, &c->timeoutMs);
    r.Number(*defaults, "reconnect_ms", 1, kMaxSeconds * 1000, &c->reconnectMs);
    r.Number(*defaults, "interval_ms", kMinIntervalMs, kMaxSeconds * 1000, &intervalMs);
    r.Flag(*defaults, "alarms", &c->alarms);
  }
  r.OnlyKeys(
      t, "controller",
      {"name", "host", "gateway", "timeout_ms", "reconnect_ms", "interval_ms", "alarms", "item"});
  r.Name(t, "name", &c->name, "controller");
  const std::string scope = "controller \"" + c->name + "\"";
  // A missing host is reported by Text itself; the form is checked only when there is one.
  if (r.Text(t, "host", &c->host, scope.c_str()) && !IsHost(c->host))
    r.Error(t.get("host")->source(),
            scope + ": \"host\" is a dotted IPv4 address or \"localhost\"");
  // Name would report a missing key, and "gateway" may be left out.
  if (t.get("gateway")) r.Name(t, "gateway", &c->gateway, scope);
  r.Number(t, "timeout_ms", 1, kMaxTimeoutMs, &c->timeoutMs);
  r.Number(t, "reconnect_ms", 1, kMaxSeconds * 1000, &c->reconnectMs);
  // The interval has to be final before the items are read, because they receive it as their
  // starting value.
  r.Number(t, "interval_ms", kMinIntervalMs, kMaxSeconds * 1000, &intervalMs);
  r.Flag(t, "alarms", &c->alarms);
  const toml::node* items = t.get("item");
  // A controller without items is accepted.
  if (!items) return;
  const toml::array* list = items->as_array();
  if (!list) {
    r.Error(items->source(), scope + ": \"item\" is an array of tables ([[controller.item]])");
    return;
  }
  // Item keys must differ within one controller only; two controllers may use the same key.
  std::set<std::string> keys;
  for (const toml::node& element : *list) {
    if (!element.is_table()) {
      r.Error(element.source(), scope + ": an item is a table");
      continue;
    }
    ItemConfig item;
    ReadItem(r, *element.as_table(), *c, intervalMs, &item);
    // insert gives false for a key already there. An empty key is left out, as its absence has
    // been reported and two of them would look like duplicates.
    if (!item.key.empty() && !keys.insert(item.key).second)
      r.Error(element.source(), scope + ": a second item \"" + item.key + "\"");
    c->items.push_back(std::move(item));
  }
}

void ReadBroker(CReader& r, const toml::table& t, BrokerConfig* b) {
  r.OnlyKeys(t, "broker",
             {"host", "port", "keepalive_s", "user", "password_file", "password_env", "ca", "cert",
              "key", "password"});
  // "password" is among the known keys above only so that it gets this message and not the general
  // one about an unknown setting.
  if (const toml::node* p = t.get("password"))
    r.Error(p->source(),
            "broker: a password is never written here; name its file (\"password_file\") or "
            "its environment variable (\"password_env\")");
  r.Text(t, "host", &b->host);
  r.Number(t, "port", 1, 65535, &b->port);
  r.Number(t, "keepalive_s", 5, 3600, &b->keepaliveS);
  r.Text(t, "user", &b->user);
  r.Text(t, "password_file", &b->passwordFile);
  r.Text(t, "password_env", &b->passwordEnv);
  r.Text(t, "ca", &b->ca);
  r.Text(t, "cert", &b->cert);
  r.Text(t, "key", &b->key);
  if (!b->passwordFile.empty() && !b->passwordEnv.empty())
    r.Error(t.source(), "broker: \"password_file\" or \"password_env\", not both");
  if ((!b->passwordFile.empty() || !b->passwordEnv.empty()) && b->user.empty())
    r.Error(t.source(), "broker: a password needs a \"user\"");
  // True when exactly one of the two is given.
  if (b->cert.empty() != b->key.empty())
    r.Error(t.source(), "broker: \"cert\" and \"key\" go together");
  if (!b->cert.empty() && b->ca.empty())
    r.Error(t.source(), "broker: a client certificate needs TLS: \"ca\" is missing");
  // Opens each named file for a moment, so an unreadable one is reported with the other errors and
  // not at the first connection. An empty path means not configured and is passed over.
  for (const std::string* file : {&b->ca, &b->cert, &b->key, &b->passwordFile})
    if (!file->empty() && !std::ifstream(*file))
      r.Error(t.source(), "broker: cannot read " + *file);
}

void ReadGateway(CReader& r, const toml::table& t, GatewayConfig* g) {
  r.OnlyKeys(t, "gateway",
             {"id", "writes", "heartbeat_s", "stats_s", "state_dir", "alarm_queue", "log_level",
              "metrics_port"});
  r.Number(t, "metrics_port", 0, 65535, &g->metricsPort);
  // The id is optional, so Name is called only when the key is there.
  if (t.get("id")) r.Name(t, "id", &g->id, "gateway");
  r.Flag(t, "writes", &g->writes);
  r.Number(t, "heartbeat_s", 1, kMaxSeconds, &g->heartbeatS);
  r.Number(t, "stats_s", 1, kMaxSeconds, &g->statsS);
  // Replaces the directory LoadConfig has put in place beforehand.
  r.Text(t, "state_dir", &g->stateDir);
  r.Number(t, "alarm_queue", 1, 10000000, &g->alarmQueue);
  if (r.Text(t, "log_level", &g->logLevel) && g->logLevel != "debug" && g->logLevel != "info" &&
      g->logLevel != "warning" && g->logLevel != "error")
    r.Error(t.get("log_level")->source(),
            "gateway: \"log_level\" is debug, info, warning or error");
}

}  // namespace

// Clears both outputs first, so nothing from an earlier load survives. After false, *config may be
// partly filled and *errors says why.
bool LoadConfig(const std::string& path, Config* config, std::vector<std::string>* errors) {
  errors->clear();
  *config = Config();
  toml::table root;
  // Tried before parsing so that a missing file gets a plain message without a line number.
  if (!std::ifstream(path)) {
    errors->push_back(path + ": cannot read the file");
    return false;
  }
  try {
    root = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    errors->push_back(path + ":" + std::to_string(e.source().begin.line) + ": " +
                      std::string(e.description()));
    return false;
  }
  // systemd sets STATE_DIRECTORY for a service that has a state directory. Without it, or when it
  // is empty, the current directory is used. It must be read before the [gateway] table, whose
  // "state_dir" takes precedence.
  const char* state = std::getenv("STATE_DIRECTORY");
  config->gateway.stateDir = state && *state ? state : ".";
  CReader r(path, errors);
  r.OnlyKeys(root, "the file", {"gateway", "broker", "defaults", "controller"});
  const toml::table* defaults = root["defaults"].as_table();
  if (defaults)
    r.OnlyKeys(*defaults, "defaults", {"timeout_ms", "reconnect_ms", "interval_ms", "alarms"});
  // The table is optional: without it the defaults set so far stay in force.
  if (const toml::table* g = root["gateway"].as_table()) ReadGateway(r, *g, &config->gateway);
  if (const toml::table* b = root["broker"].as_table()) ReadBroker(r, *b, &config->broker);

  const toml::array* controllers = root["controller"].as_array();
  // Nothing is left to read without a controller, so this returns at once; errors found earlier
  // stay in the list.
  if (!controllers || controllers->empty()) {
    errors->push_back(path + ":1: no controller ([[controller]] with a name and a host)");
    return false;
  }
  std::set<std::string> names;
  std::set<std::string> hosts;
  size_t shared = 0;
  for (const toml::node& element : *controllers) {
    if (!element.is_table()) {
      r.Error(element.source(), "a controller is a table ([[controller]])");
      continue;
    }
    ControllerConfig c;
    ReadController(r, *element.as_table(), defaults, &c);
    // A repeated name is reported but the controller is still added, so the count compared with
    // `shared` below covers each controller table.
    if (!c.name.empty() && !names.insert(c.name).second)
      r.Error(element.source(), "a second controller \"" + c.name + "\"");
    // The host's alarm connection is told apart by its address alone.
    if (!c.host.empty() && !hosts.insert(c.host).second)
      r.Error(element.source(), "controller \"" + c.name + "\": a second controller on host " +
                                    c.host + " (its alarms could not be told apart)");
    if (!c.gateway.empty()) ++shared;
    config->controllers.push_back(std::move(c));
  }
  // Either none or all must name a gateway: with three controllers, 0 or 3 pass and 2 is an error.
  // In a mixed file, KeepShare would give the unnamed ones to every gateway.
  if (shared && shared != config->controllers.size())
    errors->push_back(path +
                      ":1: some controllers name their \"gateway\" and some do not: "
                      "a shared file names one for every controller");
  return errors->empty();
}

// Drops the controllers that name another gateway and keeps the order of the rest. One that names
// none is kept whatever the id, and the list may end up empty.
void KeepShare(const std::string& id, Config* config) {
  std::vector<ControllerConfig> kept;
  for (ControllerConfig& c : config->controllers)
    if (c.gateway.empty() || c.gateway == id) kept.push_back(std::move(c));
  config->controllers = std::move(kept);
}

// The environment variable is tried before the file. With neither configured, the password is
// empty and the result still true.
bool ReadPassword(const BrokerConfig& broker, std::string* password, std::string* error) {
  password->clear();
  if (!broker.passwordEnv.empty()) {
    const char* value = std::getenv(broker.passwordEnv.c_str());
    // Only a variable that is not set is an error; one set to an empty text gives an empty
    // password.
    if (!value) {
      *error = "the environment has no " + broker.passwordEnv + " (broker password)";
      return false;
    }
    *password = value;
    return true;
  }
  if (broker.passwordFile.empty()) return true;
  std::ifstream in(broker.passwordFile);
  // Only the first line counts. An empty file fails here, while one holding just a line break
  // gives an empty password.
  if (!in || !std::getline(in, *password)) {
    *error = "cannot read the broker password from " + broker.passwordFile;
    return false;
  }
  // getline removes the "\n" only; a file with Windows line ends would leave a "\r" as part of the
  // password.
  if (!password->empty() && password->back() == '\r') password->pop_back();
  return true;
}

}  // namespace tdgate
