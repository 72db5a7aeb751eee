// The JSON form of connections.
#include "transfer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>

namespace portico {

const ConnectionField kConnectionFields[5] = {
    {"server", "server", &ConnectionDoc::server, 100}, {"port", "port number", &ConnectionDoc::port, 100},
    {"service", "service", &ConnectionDoc::service, 50}, {"user", "user", &ConnectionDoc::user, 50},
    {"path", "path", &ConnectionDoc::path, 50},
};

std::string option_too_long(const std::string &option, const std::string &text) {
  for (const ConnectionField &field : kConnectionFields) {
    if (option == field.option && text.size() > field.limit) {
      return "--" + option + " is longer than " + std::to_string(field.limit) +
             " characters, which is all a connection carries";
    }
  }
  return "";
}

std::string field_too_long(const ConnectionDoc &doc) {
  for (const ConnectionField &field : kConnectionFields) {
    if ((doc.*field.text).size() > field.limit) {
      return std::string("a \"") + field.member + "\" longer than " + std::to_string(field.limit) +
             " characters, which is all a connection carries";
    }
  }
  return "";
}

std::string variable_too_long(const VariableDoc &variable) {
  constexpr size_t kSlot = 49, kDescription = 99;
  if (variable.name.size() + 1 + variable.value.size() > kSlot) {
    return "the variable '" + variable.name + "' is longer than 49 characters with its name and '=', which is all a "
           "connection carries";
  }
  if (variable.description.size() > kDescription) {
    return "the description of the variable '" + variable.name +
           "' is longer than 99 characters, which is all a connection keeps";
  }
  return "";
}

const char *const kLevelNames[5] = {"debug_lvl", "sel_test_lvl", "dsp_debug_lvl", "ipc_client_debug_lvl",
                                    "ipc_server_debug_lvl"};

namespace {

constexpr char kFormat[] = "portico-connections";
constexpr int kVersion = 2;
// Version 1 carried the scrambled password as a text of its raw bytes.
constexpr int kRawPasswordVersion = 1;
constexpr size_t kScrambledLength = 50;
// Deeper than any export; a document that nests more is refused before it is built.
constexpr int kMaxDepth = 64;

struct TextMember {
  const char *key;
  std::string ConnectionDoc::*field;
};

const TextMember kTextMembers[] = {
    {"server", &ConnectionDoc::server},   {"user", &ConnectionDoc::user},
    {"port number", &ConnectionDoc::port}, {"service", &ConnectionDoc::service},
    {"path", &ConnectionDoc::path},       {"protocol", &ConnectionDoc::protocol},
    {"servertype", &ConnectionDoc::server_type},
};

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

namespace {

std::string to_hex(const std::string &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool from_hex(const std::string &hex, std::string *bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<char>(high << 4 | low));
  }
  return true;
}

// One connection as an object. exported: the scrambled password in hexadecimal, else only whether
// there is one.
Json connection_object(const ConnectionDoc &doc, bool exported, bool with_variables) {
  Json object = Json::object();
  object["name"] = doc.name;
  object["hive"] = hive_name(doc.system);
  for (const auto &member : kTextMembers) object[member.key] = doc.*member.field;
  if (exported) {
    object["password"] = to_hex(doc.scrambled_password);
  } else {
    object["password set"] = !doc.scrambled_password.empty();
  }
  for (int i = 0; i < 5; ++i) object[kLevelNames[i]] = doc.levels[i];
  if (!with_variables) return object;
  Json variables = Json::array();
  for (const VariableDoc &variable : doc.variables) {
    variables.push_back({{"name", variable.name}, {"description", variable.description}, {"value", variable.value}});
  }
  object["variables"] = std::move(variables);
  return object;
}

// The member of doc whose text is not UTF-8, or null when all are.
const char *not_utf8(const ConnectionDoc &doc) {
  if (!is_utf8(doc.name)) return "name";
  for (const auto &member : kTextMembers) {
    if (!is_utf8(doc.*member.field)) return member.key;
  }
  for (const VariableDoc &variable : doc.variables) {
    if (!is_utf8(variable.name) || !is_utf8(variable.description) || !is_utf8(variable.value)) return "variables";
  }
  return nullptr;
}

}  // namespace

Json connection_to_json(const ConnectionDoc &doc, bool with_variables) {
  return connection_object(doc, false, with_variables);
}

bool export_text(const std::vector<ConnectionDoc> &connections, std::string *text, std::string *error) {
  Json document = Json::object();
  document["format"] = kFormat;
  document["version"] = kVersion;
  Json list = Json::array();
  for (const ConnectionDoc &doc : connections) {
    if (const char *member = not_utf8(doc)) {
      *error = "connection '" + doc.name + "': its \"" + member +
               "\" is not UTF-8 text, which an export cannot carry unchanged; nothing exported";
      return false;
    }
    // What import would refuse is not written: a file that cannot be read back is no backup.
    if (std::string too_long = field_too_long(doc); !too_long.empty()) {
      *error = "connection '" + doc.name + "' has " + too_long + "; nothing exported";
      return false;
    }
    for (const VariableDoc &variable : doc.variables) {
      if (std::string too_long = variable_too_long(variable); !too_long.empty()) {
        *error = "connection '" + doc.name + "': " + too_long + "; nothing exported";
        return false;
      }
    }
    list.push_back(connection_object(doc, true, true));
  }
  document["connections"] = std::move(list);
  *text = json_text(document);
  return true;
}

namespace {

// A version 1 file holds its texts as raw bytes, not always UTF-8. Read as Latin-1, every byte is one
// character; the texts are then turned back into those bytes. The JSON around them is ASCII.
std::string latin1_to_utf8(const std::string &bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
    } else {
      text.push_back(static_cast<char>(0xC0 | (c >> 6)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return text;
}

// The bytes a version 1 text was written from. A character beyond Latin-1 (a \u escape in the file)
// stays UTF-8, as version 1's reader kept it.
std::string utf8_to_latin1(const std::string &text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      bytes.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
      ++i;
    } else {
      bytes.push_back(static_cast<char>(c));
    }
  }
  return bytes;
}

// Parses text as JSON: no key twice in one object, no deeper than kMaxDepth. false with *error set.
bool parse_json(const std::string &text, Json *out, std::string *error) {
  // The keys seen in each open object, innermost last. An object has a handful of keys, so a list is
  // searched; its strings are kept for the next object at the same depth, so that a long file costs no
  // allocation per key.
  struct Keys {
    std::vector<std::string> names;
    size_t count = 0;
  };
  std::vector<Keys> open_objects;
  size_t depth_open = 0;
  std::string refused;
  Json::parser_callback_t check = [&](int depth, Json::parse_event_t event, Json &parsed) {
    if (depth > kMaxDepth) {
      refused = "the document nests too deeply";
      throw std::runtime_error(refused);
    }
    if (event == Json::parse_event_t::object_start) {
      if (open_objects.size() == depth_open) open_objects.emplace_back();
      open_objects[depth_open++].count = 0;
    } else if (event == Json::parse_event_t::object_end && depth_open > 0) {
      --depth_open;
    } else if (event == Json::parse_event_t::key && depth_open > 0) {
      Keys &keys = open_objects[depth_open - 1];
      const std::string &key = parsed.get_ref<const std::string &>();
      if (std::find(keys.names.begin(), keys.names.begin() + static_cast<std::ptrdiff_t>(keys.count), key) !=
          keys.names.begin() + static_cast<std::ptrdiff_t>(keys.count)) {
        refused = "the key \"" + key + "\" is given twice";
        throw std::runtime_error(refused);
      }
      if (keys.count == keys.names.size()) keys.names.emplace_back();
      keys.names[keys.count++].assign(key);
    }
    return true;
  };
  try {
    *out = Json::parse(text, check);
    return true;
  } catch (const Json::exception &e) {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without its tag; a
    // number too large for any number type ends the parse too ("out_of_range.406").
    std::string what = e.what();
    size_t tag = what.find("] ");
    *error = tag == std::string::npos ? what : what.substr(tag + 2);
  } catch (const std::runtime_error &) {
    *error = refused;
  }
  return false;
}

class ExportReader {
 public:
  // raw_bytes: the file was read as Latin-1 (a version 1 file that is not UTF-8).
  ExportReader(int version, bool raw_bytes) : version_(version), raw_bytes_(raw_bytes) {}

  // Reads one connection object; *error names the member at fault.
  bool connection(const Json &object, ConnectionDoc *doc, std::string *error) const {
    if (!object.is_object()) {
      *error = "is not an object";
      return false;
    }
    std::string name;
    // What a name may be is Portico's rule, checked with every other rule of the store before the
    // import writes; the file's shape is checked here.
    if (!text(object, "name", &name) || name.empty()) {
      *error = "needs a \"name\" that is a text";
      return false;
    }
    doc->name = name;
    if (object.contains("hive")) {
      std::string hive;
      if (!text(object, "hive", &hive) || (hive != "user" && hive != "system")) {
        *error = "has a \"hive\" other than \"user\" or \"system\"";
        return false;
      }
      doc->system = hive == "system";
    }
    for (const auto &member : kTextMembers) {
      if (object.contains(member.key) && !text(object, member.key, &(doc->*member.field))) {
        *error = std::string("has a \"") + member.key + "\" that is not a text";
        return false;
      }
    }
    if (std::string too_long = field_too_long(*doc); !too_long.empty()) {
      *error = "has " + too_long;
      return false;
    }
    if (object.contains("password") && !password(object, &doc->scrambled_password)) {
      *error = version_ == kRawPasswordVersion
                   ? "has a \"password\" that is not a scrambled password (50 characters) or empty"
                   : "has a \"password\" that is not a scrambled password (100 hexadecimal digits) or empty";
      return false;
    }
    for (int i = 0; i < 5; ++i) {
      auto level = object.find(kLevelNames[i]);
      if (level == object.end()) continue;
      if (!level->is_number_integer() || *level < std::numeric_limits<int32_t>::min() ||
          *level > std::numeric_limits<int32_t>::max()) {
        *error = std::string("has a \"") + kLevelNames[i] + "\" that is not a whole number";
        return false;
      }
      doc->levels[i] = level->get<int>();
    }
    if (object.contains("variables")) return variables(object["variables"], &doc->variables, error);
    return true;
  }

  // The text member key of object, as the bytes that were written; false when it is not a text.
  bool text(const Json &object, const char *key, std::string *out) const {
    auto member = object.find(key);
    if (member == object.end() || !member->is_string()) return false;
    *out = raw_bytes_ ? utf8_to_latin1(member->get<std::string>()) : member->get<std::string>();
    return true;
  }

 private:
  bool password(const Json &object, std::string *out) const {
    std::string written, form;
    if (!text(object, "password", &written)) return false;
    if (version_ == kRawPasswordVersion) {
      form = written;
    } else if (!from_hex(written, &form)) {
      return false;
    }
    // The scrambled form is a C text: no zero byte.
    if (form.find('\0') != std::string::npos || (!form.empty() && form.size() != kScrambledLength)) return false;
    *out = form;
    return true;
  }

  bool variables(const Json &list, std::vector<VariableDoc> *out, std::string *error) const {
    if (!list.is_array()) {
      *error = "has \"variables\" that are not a list";
      return false;
    }
    std::set<std::string> seen;
    for (const Json &item : list) {
      VariableDoc variable;
      if (!item.is_object() || !text(item, "name", &variable.name) || variable.name.empty()) {
        *error = "has a variable without a valid \"name\"";
        return false;
      }
      // Variable keys are registry keys, whose names compare without regard to case.
      if (!seen.insert(lower(variable.name)).second) {
        *error = "has the variable \"" + variable.name + "\" twice";
        return false;
      }
      for (auto [key, field] : {std::pair{"description", &VariableDoc::description}, {"value", &VariableDoc::value}}) {
        if (item.contains(key) && !text(item, key, &(variable.*field))) {
          *error = "has a variable \"" + variable.name + "\" whose \"" + key + "\" is not a text";
          return false;
        }
      }
      if (std::string too_long = variable_too_long(variable); !too_long.empty()) {
        *error = "cannot be imported: " + too_long;
        return false;
      }
      out->push_back(std::move(variable));
    }
    return true;
  }

  int version_;
  bool raw_bytes_;
};

}  // namespace

bool read_export(const std::string &text, std::vector<ConnectionDoc> *out, std::string *error) {
  Json document;
  bool raw_bytes = false;
  if (!parse_json(text, &document, error)) {
    // A version 1 file may hold raw bytes that are not UTF-8: read as Latin-1, it is taken only as
    // version 1.
    std::string first_error = *error;
    if (!parse_json(latin1_to_utf8(text), &document, error) || !document.is_object() ||
        document.value("version", Json()) != kRawPasswordVersion) {
      *error = "not JSON: " + first_error;
      return false;
    }
    raw_bytes = true;
  }
  auto format = document.is_object() ? document.find("format") : document.end();
  if (format == document.end() || *format != kFormat) {
    *error = std::string("not a portico export (its \"format\" is not \"") + kFormat + "\")";
    return false;
  }
  auto version = document.find("version");
  if (version == document.end() || !version->is_number_integer() ||
      (*version != kVersion && *version != kRawPasswordVersion)) {
    *error = "an export of a version this portico does not read (it reads versions " +
             std::to_string(kRawPasswordVersion) + " and " + std::to_string(kVersion) + ")";
    return false;
  }
  auto connections = document.find("connections");
  if (connections == document.end() || !connections->is_array()) {
    *error = "the export has no \"connections\" list";
    return false;
  }
  ExportReader reader(version->get<int>(), raw_bytes);
  std::vector<ConnectionDoc> docs;
  std::set<std::pair<bool, std::string>> seen;
  size_t number = 0;
  for (const Json &item : *connections) {
    ++number;
    ConnectionDoc doc;
    std::string what;
    if (!reader.connection(item, &doc, &what)) {
      std::string name;
      std::string label = item.is_object() && reader.text(item, "name", &name) ? "\"" + name + "\""
                                                                              : "number " + std::to_string(number);
      *error = "connection " + label + " " + what;
      return false;
    }
    if (!seen.insert({doc.system, lower(doc.name)}).second) {
      *error = "connection \"" + doc.name + "\" is in the export twice";
      return false;
    }
    docs.push_back(std::move(doc));
  }
  *out = std::move(docs);
  return true;
}

}  // namespace portico
