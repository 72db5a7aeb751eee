// portico export and import: connections and their variables as a JSON file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "cli.h"
#include "commands.h"
#include "portico/connection_rules.h"
#include "portico/store_transaction.h"
#include "store.h"
#include "transfer.h"

namespace portico {

// Shown by the export command's help; it promises a file readable only by its owner, which
// run_export keeps by creating the file under umask 077 through mkstemp.
const char kExportHelp[] =
    "usage: portico export [NAME]... [--system|--user] [--output FILE]\n"
    "\n"
    "Writes the named connections (all of them without a name) with their own variables as a JSON file,\n"
    "so they can be imported on another machine or by another user with 'portico import'. Passwords are\n"
    "written only in the scrambled form the store keeps (in hexadecimal); the file is created readable by\n"
    "you alone. The file is UTF-8: a connection with a text that is not UTF-8 is not exported.\n"
    "\n"
    "  --system        only system connections\n"
    "  --user          only your own connections\n"
    "  --output FILE   write the file (replaced whole) instead of standard output\n";

const char kImportHelp[] =
    "usage: portico import FILE [--replace] [--system|--user]\n"
    "\n"
    "Stores the connections of a file written by 'portico export' (FILE \"-\" reads standard input),\n"
    "each in the store it came from unless --system or --user says where. A connection that exists and\n"
    "differs from the file is only overwritten with --replace (its variables are then those of the\n"
    "file); without it nothing is imported. One already stored as in the file is left alone, so that\n"
    "importing the same file again changes nothing (and says so). The file is checked whole before\n"
    "anything is written (by the rules below, and for a connection that exists), and stored as one\n"
    "write: all of its connections, or none when a write fails or the command is stopped. Files that\n"
    "earlier versions of portico wrote are read as well. An import reads at most 64 MiB; a larger or\n"
    "endless input is refused.\n"
    "\n" PORTICO_STORE_RULES
    "\n"
    "  --replace   overwrite connections that exist and differ from the file\n"
    "  --system    store every connection as a system connection\n"
    "  --user      store every connection as one of your own\n";

namespace {

// True when a connection in the system store (system true) or the user store falls under scope.
bool in_scope(Scope scope, bool system) {
  // Any takes both stores; otherwise the scope's side must equal the connection's. For example,
  // Scope::User with system false gives (false == false), so true, and with system true gives
  // false.
  return scope == Scope::Any || (scope == Scope::System) == system;
}

// Writes text to path through a temporary file beside it, so the file is replaced whole or not at all.
bool write_whole_file(const std::string &path, const std::string &text, std::string *error) {
  // Because the temporary name sits in the same directory as path, the rename below replaces the
  // target in one step. mkstemp fills in the six X's and creates the file, so an existing file is
  // never reused.
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 ends the loop instead of spinning; done then stays short of the size
    // and the write fails.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // fsync must succeed before the rename, so the new content is on disk before it takes the
  // target's name.
  bool ok = done == text.size() && ::fsync(fd) == 0;
  // errno is kept from the write or fsync because close may overwrite it before the message is
  // built.
  int saved = errno;
  ok = ::close(fd) == 0 && ok;
  // The temporary is renamed only when every byte was written, synced and closed; any other
  // outcome removes it, leaving the old file untouched.
  if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  if (!ok) errno = saved;
  *error = "cannot write " + path + ": " + std::strerror(errno);
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace

// Lists both stores, reads every chosen connection and builds the whole text before anything is
// written, so a failure at any step writes nothing. Returns 0 on success, else failure's result.
int run_export(const ExportOptions &options) {
  const std::vector<std::string> &wanted_names = options.names;
  Scope scope = options.scope;

  // System connections first, then the user's, as the listing has them.
  std::vector<std::pair<bool, std::string>> chosen;
  // named[i] records whether wanted_names[i] matched in any store in scope. A name present in both
  // stores is exported from each.
  std::vector<bool> named(wanted_names.size(), false);
  for (bool system : {true, false}) {
    if (!in_scope(scope, system)) continue;
    std::vector<std::string> names;
    StoreResult listed = connection_names(system, &names);
    if (!listed.ok()) return failure(listed.message);
    for (const std::string &name : names) {
      bool wanted = wanted_names.empty();
      for (size_t i = 0; i < wanted_names.size(); ++i) {
        // No break: one stored name may satisfy several wanted names, and every one of them must
        // be marked.
        if (same_name(name, wanted_names[i])) wanted = named[i] = true;
      }
      if (wanted) chosen.emplace_back(system, name);
    }
  }
  // Any unmatched name fails the whole export, even when the other names were found.
  for (size_t i = 0; i < wanted_names.size(); ++i) {
    if (!named[i]) return failure("no connection named '" + wanted_names[i] + "'; nothing exported");
  }

  std::vector<ConnectionDoc> docs;
  for (const auto &[system, name] : chosen) {
    ConnectionDoc doc;
    StoreResult read = read_connection(system, name, &doc);
    if (!read.ok()) return failure(read.message + "; nothing exported");
    docs.push_back(std::move(doc));
  }
  std::string text, error;
  if (!export_text(docs, &text, &error)) return failure(error);
  if (!options.output) {
    std::fputs(text.c_str(), stdout);
    // The flush result catches a closed or full standard output, which fputs alone could leave
    // unreported.
    return std::fflush(stdout) == 0 ? 0 : failure("cannot write the export to standard output");
  }
  // With 077 the created file gets no group or other permissions; the caller's umask is put back
  // whatever the outcome.
  mode_t previous = ::umask(077);
  bool written = write_whole_file(*options.output, text, &error);
  ::umask(previous);
  if (!written) return failure(error);
  std::printf("Exported %zu connection%s to %s.\n", docs.size(), docs.size() == 1 ? "" : "s",
              options.output->c_str());
  return 0;
}

// The most an import reads. An export of a thousand connections is about a megabyte, so this leaves
// room for very large stores while an endless or hostile input (/dev/zero, a pipe that never ends) is
// refused as it arrives instead of growing the process without limit.
constexpr size_t kImportInputLimit = size_t{64} << 20;

// Reads FILE ("-" is standard input) whole, as it arrives, up to kImportInputLimit bytes.
static bool read_import_input(const std::string &file, std::string *text, std::string *error) {
  // Standard input is used as it is and is not closed at the end.
  int fd = file == "-" ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot read " + file + ": " + std::strerror(errno);
    return false;
  }
  bool ok = true;
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = "cannot read " + file + ": " + std::strerror(errno);
      ok = false;
      break;
    }
    if (got == 0) break;
    // The limit is tested before appending, so text never grows past 64 MiB. With 64 MiB less 10
    // bytes held, a further 65536-byte chunk is refused.
    if (text->size() + static_cast<size_t>(got) > kImportInputLimit) {
      *error = file + ": larger than " + std::to_string(kImportInputLimit >> 20) +
               " MiB, the most an import reads";
      ok = false;
      break;
    }
    text->append(chunk, static_cast<size_t>(got));
  }
  if (fd != STDIN_FILENO) ::close(fd);
  return ok;
}

// Reads, checks and looks up everything first, then writes inside one write transaction that is
// committed only when at least one connection changes. It returns 0 both when something was
// imported and when nothing needed importing.
int run_import(const ImportOptions &options) {
  std::string error;
  const std::string &file = options.file;
  std::string text;
  if (!read_import_input(file, &text, &error)) return failure(error + "; nothing imported");
  std::vector<ConnectionDoc> docs;
  if (!read_export(text, &docs, &error)) return failure(file + ": " + error + "; nothing imported");
  for (ConnectionDoc &doc : docs) {
    // --system or --user overrides the store each connection came from. Later checks therefore see
    // the final store.
    if (options.scope != Scope::Any) doc.system = options.scope == Scope::System;
  }

  // Every conflict is found before anything is written.
  const std::vector<BlockedVariable> blocked = blocked_variables();
  for (const ConnectionDoc &doc : docs) {
    if (std::string fault = connection_problem(doc); !fault.empty()) {
      return failure(file + ": connection '" + PorticoEscapeControls(doc.name.c_str()).str() + "': " + fault +
                     "; nothing imported");
    }
    if (std::string refused = refuse_blocked(doc.variables, blocked); !refused.empty()) {
      return failure(file + ": connection '" + doc.name + "': " + refused + "; nothing imported");
    }
  }
  // The whole file is one write step: the checks see the state the writes go to, and either every
  // connection of the file is stored or none.
  PorticoStoreTransaction step(PorticoStoreTransaction::kWrite);
  std::vector<bool> exists(docs.size(), false), unchanged(docs.size(), false);
  // The names met so far in each store, compared as the store compares them (without regard to case).
  std::set<std::string, NameLess> seen[2];
  for (size_t i = 0; i < docs.size(); ++i) {
    // Duplicates are caught per store; index 1 is the system store. The same name in both stores
    // is allowed, but after --user two such entries collide and are refused.
    if (!seen[docs[i].system ? 1 : 0].insert(docs[i].name).second) {
      return failure(file + ": connection '" + docs[i].name + "' is in it twice for " + store_name(docs[i].system) +
                     "; nothing imported");
    }
    bool system = false;
    std::string stored_name;
    // The lookup is limited to the connection's own store. stored_name receives the name as the
    // store holds it, for reading and for messages.
    StoreResult found = find_connection(docs[i].name, docs[i].system ? Scope::System : Scope::User, &system, &stored_name);
    // A missing connection is not an error; it only marks the connection as new.
    if (!found.ok() && !found.missing()) return failure(found.message + "; nothing imported");
    exists[i] = found.ok();
    if (!exists[i]) continue;
    // A connection stored as the file has it is no conflict: importing the same file again changes nothing.
    ConnectionDoc stored;
    StoreResult read = read_connection(system, stored_name, &stored);
    if (!read.ok()) return failure(read.message + "; nothing imported");
    unchanged[i] = same_connection(stored, docs[i]);
    // The first connection that exists and differs ends the import when --replace is absent.
    if (!unchanged[i] && !options.replace) {
      return failure("connection '" + stored_name + "' exists in " + store_name(system) +
                     " and differs from the file; nothing imported (--replace overwrites it)");
    }
  }

  size_t imported = 0, replaced = 0;
  for (size_t i = 0; i < docs.size(); ++i) {
    if (unchanged[i]) continue;
    // The second argument tells write_connection whether the connection is new.
    StoreResult written = write_connection(docs[i], !exists[i]);
    // Returning here means Commit is never reached.
    if (!written.ok()) return failure(written.message + "; nothing imported");
    ++imported;
    replaced += exists[i] ? 1 : 0;
  }
  // The unchanged connections. For example, 3 connections with 1 unchanged give imported 2 and
  // same 1.
  size_t same = docs.size() - imported;
  // Nothing was written, so no commit is needed; a repeated import ends successfully here.
  if (imported == 0) {
    std::printf("Nothing to import: the %zu connection%s of %s %s already stored as in the file.\n", same,
                same == 1 ? "" : "s", file.c_str(), same == 1 ? "is" : "are");
    return 0;
  }
  if (LONG rc = step.Commit(); rc != ERROR_SUCCESS) {
    return failure("cannot store the connections of " + file + ": " + registry_reason(rc) + "; nothing imported");
  }
  // The per-connection lines come only after a successful Commit, so nothing is reported as
  // imported unless it was stored.
  for (size_t i = 0; i < docs.size(); ++i) {
    if (unchanged[i]) continue;
    std::printf("%s %s connection '%s'.\n", exists[i] ? "Replaced" : "Imported", hive_name(docs[i].system),
                docs[i].name.c_str());
  }
  // For example: "2 connections imported, 1 of them replaced; 1 already stored as in the file,
  // left as it was."
  std::printf("%zu connection%s imported, %zu of them replaced", imported, imported == 1 ? "" : "s", replaced);
  if (same) std::printf("; %zu already stored as in the file, left as %s", same, same == 1 ? "it was" : "they were");
  std::printf(".\n");
  return 0;
}

}  // namespace portico
