// The JSON form of connections, for `portico export`, `portico import` and the --json output of
// `list` and `show`.
//
// An export file (strict UTF-8 JSON):
//   {
//     "format": "portico-connections",
//     "version": 2,
//     "connections": [
//       {
//         "name": "Sales", "hive": "user",            (or "system")
//         "server": "db1", "user": "ann", "port number": "#23341", "service": "ntrxsrv",
//         "path": "", "protocol": "SOCKETS", "servertype": "",
//         "password": "<the 50-byte scrambled form in hexadecimal (100 digits), or empty>",
//         "debug_lvl": 0, "sel_test_lvl": 0, "dsp_debug_lvl": 0,
//         "ipc_client_debug_lvl": 0, "ipc_server_debug_lvl": 0,
//         "variables": [ { "name": "A", "description": "", "value": "1" } ]   (user variables only)
//       }
//     ]
//   }
// The member names are the registry's value names. A password never appears in plain text: an export
// carries the scrambled form the store keeps, the listing only says whether there is one. The scrambled
// form's bytes may be any but 0, so it is written in hexadecimal.
//
// Version 1 files, written before, carry the scrambled form as a text of its raw bytes; such a file is
// not always UTF-8. They are still read: every text of one comes back as the bytes that were written.
#pragma once

#include <string>
#include <vector>

#include "json_output.h"

namespace portico {

struct VariableDoc {
  std::string name, description, value;
};

struct ConnectionDoc {
  std::string name;
  bool system = false;  // HKEY_LOCAL_MACHINE; else HKEY_CURRENT_USER
  std::string server, user, port, service, path, protocol;
  std::string server_type;  // "DOVEV" for a scheduler server, else empty
  std::string scrambled_password;  // empty when the connection has no password
  int levels[5] = {0, 0, 0, 0, 0};  // in the order of kLevelNames
  std::vector<VariableDoc> variables;
};

// The registry's names of the five trouble-shooting levels, in the order of ConnectionDoc::levels.
extern const char *const kLevelNames[5];

// Where a connection lives, as the export and the listing name it.
inline const char *hive_name(bool system) { return system ? "system" : "user"; }

// One connection as --json shows it: everything but the password, of which only "password set" says
// whether there is one. with_variables: the "variables" list.
Json connection_to_json(const ConnectionDoc &doc, bool with_variables = true);

// The export file of the connections. false with *error set (one line naming the connection and the
// member) when a text of one is not UTF-8, which the file could not carry unchanged.
bool export_text(const std::vector<ConnectionDoc> &connections, std::string *text, std::string *error);

// Reads an export file of this version or the previous one. false with *error set (one line naming the
// place, or the connection and the member at fault) when it is not one: nothing is taken from a file in
// part.
bool read_export(const std::string &text, std::vector<ConnectionDoc> *out, std::string *error);

// The field of a connection that a command option or an export member sets, with the most characters
// that the records carrying a connection hold: the connect request sent to the server and the login
// dialog keep a server and a port of 100 characters, a service, a user and a path of 50. A longer text
// would be cut on its way, so it is refused before anything is written.
struct ConnectionField {
  const char *option;  // the command's option, without "--"
  const char *member;  // the export's member (the registry's value name)
  std::string ConnectionDoc::*text;
  size_t limit;
};
extern const ConnectionField kConnectionFields[5];

// One line when text, given with the command option (without "--"), is longer than its field carries;
// empty when it fits or the option names no such field.
std::string option_too_long(const std::string &option, const std::string &text);

// When a field of doc is longer than the record carries, what is wrong ('a "path" longer than 50
// characters, ...', the field named as in the export); empty when every field fits.
std::string field_too_long(const ConnectionDoc &doc);

// A variable takes one slot of the record: its name, "=" and its value in at most 49 characters, and
// a description of at most 99. Empty when the variable fits, else one line saying what does not.
std::string variable_too_long(const VariableDoc &variable);

}  // namespace portico
