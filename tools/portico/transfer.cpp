// The JSON form of connections.
#include "transfer.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <set>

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
constexpr int kVersion = 1;
constexpr size_t kScrambledLength = 50;
constexpr size_t kMaxKeyName = 127;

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

bool valid_key_name(const std::string &text) {
  if (text.empty() || text.size() > kMaxKeyName) return false;
  for (char c : text) {
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

json::Value connection_to_json(const ConnectionDoc &doc, bool with_password, bool with_variables) {
  json::Value object = json::Value::object();
  object.set("name", json::Value::text(doc.name));
  object.set("hive", json::Value::text(hive_name(doc.system)));
  for (const auto &member : kTextMembers) object.set(member.key, json::Value::text(doc.*member.field));
  if (with_password) {
    object.set("password", json::Value::text(doc.scrambled_password));
  } else {
    object.set("password set", json::Value::boolean(!doc.scrambled_password.empty()));
  }
  for (int i = 0; i < 5; ++i) object.set(kLevelNames[i], json::Value::number(doc.levels[i]));
  if (!with_variables) return object;
  json::Value variables = json::Value::array();
  for (const VariableDoc &variable : doc.variables) {
    json::Value v = json::Value::object();
    v.set("name", json::Value::text(variable.name));
    v.set("description", json::Value::text(variable.description));
    v.set("value", json::Value::text(variable.value));
    variables.push(std::move(v));
  }
  object.set("variables", std::move(variables));
  return object;
}

json::Value export_document(const std::vector<ConnectionDoc> &connections) {
  json::Value document = json::Value::object();
  document.set("format", json::Value::text(kFormat));
  document.set("version", json::Value::number(kVersion));
  json::Value list = json::Value::array();
  for (const ConnectionDoc &doc : connections) list.push(connection_to_json(doc, true));
  document.set("connections", std::move(list));
  return document;
}

namespace {

// Reads one connection object; *error names the member at fault.
bool read_connection(const json::Value &object, ConnectionDoc *doc, std::string *error) {
  if (!object.is_object()) {
    *error = "is not an object";
    return false;
  }
  const json::Value *name = object.find("name");
  if (!name || !name->is_string() || !valid_key_name(name->as_string())) {
    *error = "needs a \"name\": a text of 1 to 127 characters without backslashes";
    return false;
  }
  doc->name = name->as_string();
  if (const json::Value *hive = object.find("hive")) {
    if (!hive->is_string() || (hive->as_string() != "user" && hive->as_string() != "system")) {
      *error = "has a \"hive\" other than \"user\" or \"system\"";
      return false;
    }
    doc->system = hive->as_string() == "system";
  }
  for (const auto &member : kTextMembers) {
    const json::Value *value = object.find(member.key);
    if (!value) continue;
    if (!value->is_string()) {
      *error = std::string("has a \"") + member.key + "\" that is not a text";
      return false;
    }
    doc->*member.field = value->as_string();
  }
  for (const ConnectionField &field : kConnectionFields) {
    if ((doc->*field.text).size() > field.limit) {
      *error = std::string("has a \"") + field.member + "\" longer than " + std::to_string(field.limit) +
               " characters, which is all a connection carries";
      return false;
    }
  }
  if (const json::Value *password = object.find("password")) {
    if (!password->is_string() ||
        (!password->as_string().empty() && password->as_string().size() != kScrambledLength)) {
      *error = "has a \"password\" that is not a scrambled password (50 characters) or empty";
      return false;
    }
    doc->scrambled_password = password->as_string();
  }
  for (int i = 0; i < 5; ++i) {
    const json::Value *level = object.find(kLevelNames[i]);
    if (!level) continue;
    int64_t n = 0;
    if (!level->as_int(&n) || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) {
      *error = std::string("has a \"") + kLevelNames[i] + "\" that is not a whole number";
      return false;
    }
    doc->levels[i] = static_cast<int>(n);
  }
  if (const json::Value *variables = object.find("variables")) {
    if (!variables->is_array()) {
      *error = "has \"variables\" that are not a list";
      return false;
    }
    std::set<std::string> seen;
    for (const json::Value &item : variables->items()) {
      const json::Value *vname = item.is_object() ? item.find("name") : nullptr;
      if (!vname || !vname->is_string() || !valid_key_name(vname->as_string())) {
        *error = "has a variable without a valid \"name\"";
        return false;
      }
      VariableDoc variable;
      variable.name = vname->as_string();
      // Variable keys are registry keys, whose names compare without regard to case.
      if (!seen.insert(lower(variable.name)).second) {
        *error = "has the variable \"" + variable.name + "\" twice";
        return false;
      }
      for (auto [key, field] : {std::pair{"description", &VariableDoc::description}, {"value", &VariableDoc::value}}) {
        const json::Value *text = item.find(key);
        if (!text) continue;
        if (!text->is_string()) {
          *error = "has a variable \"" + variable.name + "\" whose \"" + key + "\" is not a text";
          return false;
        }
        variable.*field = text->as_string();
      }
      if (std::string too_long = variable_too_long(variable); !too_long.empty()) {
        *error = "cannot be imported: " + too_long;
        return false;
      }
      doc->variables.push_back(std::move(variable));
    }
  }
  return true;
}

}  // namespace

bool read_export_document(const json::Value &document, std::vector<ConnectionDoc> *out, std::string *error) {
  const json::Value *format = document.is_object() ? document.find("format") : nullptr;
  if (!format || !format->is_string() || format->as_string() != kFormat) {
    *error = std::string("not a portico export (its \"format\" is not \"") + kFormat + "\")";
    return false;
  }
  const json::Value *version = document.find("version");
  int64_t n = 0;
  if (!version || !version->as_int(&n) || n != kVersion) {
    *error = "an export of a version this portico does not read (it reads version " + std::to_string(kVersion) + ")";
    return false;
  }
  const json::Value *connections = document.find("connections");
  if (!connections || !connections->is_array()) {
    *error = "the export has no \"connections\" list";
    return false;
  }
  std::vector<ConnectionDoc> docs;
  std::set<std::pair<bool, std::string>> seen;
  for (size_t i = 0; i < connections->items().size(); ++i) {
    ConnectionDoc doc;
    std::string what;
    if (!read_connection(connections->items()[i], &doc, &what)) {
      const json::Value *name = connections->items()[i].is_object() ? connections->items()[i].find("name") : nullptr;
      std::string label = name && name->is_string() ? "\"" + name->as_string() + "\"" : "number " + std::to_string(i + 1);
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
