#include "dialog_commands.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "cli.h"
#include "omraplatform/presenter.h"
#include "portico.h"
#include "store.h"

namespace portico {

std::string why_no_dialog() {
  const char *why = omra::GetPresenter()->Unavailable();
  return why ? why : "";
}

namespace {

// A connection record holds ten variables of at most 49 characters ("name=value") with descriptions of
// at most 99: variables beyond that would be cut or dropped when the dialog's record is saved.
bool fits_a_record(const std::vector<VariableDoc> &variables) {
  if (variables.size() > OMRA_MAX_ENV_VARS) return false;
  for (const VariableDoc &v : variables) {
    if (v.name.size() + 1 + v.value.size() >= OMRA_ENV_VAR_SIZE) return false;
    if (v.description.size() >= OMRA_ENV_DESC_SIZE) return false;
  }
  return true;
}

std::string too_many_variables(const std::string &name) {
  return "connection '" + name +
         "' has variables the dialog cannot hold (more than ten, or longer than 49 characters with their "
         "name); change them with 'portico vars'";
}

// Finds and reads a connection for a dialog; false (with the failure reported) when it cannot be.
bool load(const std::string &name, Scope scope, ConnectionDoc *doc, int *status) {
  bool system = false;
  std::string stored_name;
  StoreResult found = find_and_read_connection(name, scope, &system, &stored_name, doc);
  if (!found.ok()) {
    *status = failure(found.message);
    return false;
  }
  if (!fits_a_record(doc->variables)) {
    *status = failure(too_many_variables(doc->name));
    return false;
  }
  if (std::string why = why_no_dialog(); !why.empty()) {
    *status = failure("cannot show a dialog: " + why);
    return false;
  }
  return true;
}

}  // namespace

int edit_with_dialog(const std::string &name, bool system) {
  ConnectionDoc doc;
  int status = 1;
  if (!load(name, system ? Scope::System : Scope::User, &doc, &status)) return status;

  OmraConnection record;
  fill_record(doc, &record);
  record.SetPassword(doc.scrambled_password.c_str());  // the export takes and returns it scrambled
  for (const VariableDoc &v : doc.variables) record.AddEnvVar(v.name.c_str(), v.description.c_str(), v.value.c_str());

  if (!OmraAddOrModifyConnection("", &record)) return failure("cancelled; connection '" + doc.name + "' was not changed");
  std::string saved = record.m_pszConnectName ? record.m_pszConnectName : "";
  // The export reports no registry failure: look for what it should have written.
  bool saved_system = false;
  std::string stored;
  StoreResult check = find_connection(saved, doc.system ? Scope::System : Scope::User, &saved_system, &stored);
  if (!check.ok()) return failure("connection '" + saved + "' could not be saved to " + store_name(doc.system));
  if (same_name(saved, doc.name)) {
    std::printf("Saved %s connection '%s'.\n", hive_name(doc.system), saved.c_str());
  } else {
    std::printf("Saved %s connection '%s'; '%s' is still stored under its old name.\n", hive_name(doc.system),
                saved.c_str(), doc.name.c_str());
  }
  return 0;
}

int vars_with_dialog(const std::string &name, bool only_system, bool only_user) {
  ConnectionDoc doc;
  int status = 1;
  Scope scope = only_system ? Scope::System : only_user ? Scope::User : Scope::Any;
  if (!load(name, scope, &doc, &status)) return status;

  // Only the connection's own variables: the dialog shows the defaults itself, and saving writes only
  // what the connection sets.
  CConnectInfo info;
  info.m_strConnectName = doc.name.c_str();
  info.m_hHive = hive_of(doc.system);
  for (const VariableDoc &v : doc.variables) info.AddVariable(v.name.c_str(), v.description.c_str(), v.value.c_str());

  if (!OmraSetEnvVars(info, "", 1)) return failure("cancelled; the variables of '" + doc.name + "' were not changed");
  if (PorticoGetConnectState().unsaved && SaveUnsavedEnvVars() != IDYES) {
    return failure("the variables of '" + doc.name + "' were not saved");
  }
  // The saver reports a failure only in a message box: compare what the store holds now.
  ConnectionDoc after;
  StoreResult read = read_connection(doc.system, doc.name, &after);
  if (!read.ok()) return failure(read.message);
  auto key = [](const std::string &n, const std::string &d, const std::string &v) {
    return n + '\n' + d + '\n' + v;
  };
  std::multiset<std::string> wanted, stored;
  for (const PorticoVariable &v : info.Variables()) wanted.insert(key(v.name.str(), v.description.str(), v.value.str()));
  for (const VariableDoc &v : after.variables) stored.insert(key(v.name, v.description, v.value));
  if (wanted != stored) return failure("the variables of '" + doc.name + "' could not be saved to " + store_name(doc.system));
  std::printf("Saved the variables of %s connection '%s'.\n", hive_name(doc.system), doc.name.c_str());
  return 0;
}

}  // namespace portico
