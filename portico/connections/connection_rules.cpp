// The rules for connection names, variable names and values that every writer of the store checks.
#include "portico/connection_rules.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "portico/connection.h"

namespace {

// Control bytes are 0x00 to 0x1f and 0x7f. Bytes from 0x80 up, as in UTF-8 text, are not control
// bytes.
bool control(unsigned char c) { return c < 0x20 || c == 0x7f; }
// Only space and tab count as blanks here.
bool blank(char c) { return c == ' ' || c == '\t'; }

// Names of odbc.ini that unixODBC reads itself ("ODBC Data Sources" lists the data sources, "ODBC" holds
// its trace settings, "Default" is the data source used without a name), and the section that finds out
// which odbc.ini the installer writes.
const char *const kReservedNames[] = {"ODBC Data Sources", "ODBC", "Default", "@@@"};

// Escapes control characters and then wraps the result in double quotes, so a name holding a tab
// shows as "a\tb", quotes included.
std::string quoted(const char *text) { return "\"" + std::string(PorticoEscapeControls(text).str()) + "\""; }

// What is wrong with a key name, without the words around it; "" when nothing is.
const char *name_fault(const char *name) {
  // The checks run in this order, and the first fault found is the one reported.
  size_t length = std::strlen(name);
  if (length == 0) return "it is empty";
  if (length > PORTICO_MAX_NAME) return "it is longer than 127 characters";
  if (blank(name[0]) || blank(name[length - 1])) return "it begins or ends with a blank";
  for (const char *p = name; *p; ++p) {
    if (control(static_cast<unsigned char>(*p))) return "it holds a control character";
  }
  if (std::strchr(name, '\\')) return "it holds a backslash";
  return "";
}

CString problem(const std::string &line) { return CString(line.c_str()); }

}  // namespace

// Newline, carriage return and tab become \n, \r and \t. Any other control byte becomes a
// backslash and three octal digits, so 0x1b gives \033. Null text gives an empty result.
CString PorticoEscapeControls(LPCTSTR text) {
  std::string out;
  for (const char *p = text ? text : ""; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (control(c)) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return CString(out.c_str());
}

// Returns an empty CString for an acceptable name, otherwise one sentence naming the first fault.
// Reserved names are compared without regard to case, so "odbc" is refused too.
CString PorticoConnectionNameProblem(LPCTSTR name) {
  const char *text = name ? name : "";
  const std::string start = quoted(text) + " cannot name a connection: ";
  if (const char *fault = name_fault(text); *fault) return problem(start + fault);
  if (std::strpbrk(text, "[]=")) return problem(start + "it holds [, ] or =, which odbc.ini cannot keep in a name");
  if (text[0] == ';' || text[0] == '#') return problem(start + "it begins with ; or #, which odbc.ini reads as a comment");
  for (const char *reserved : kReservedNames) {
    if (strcasecmp(text, reserved) == 0) return problem(start + "unixODBC keeps this name for itself");
  }
  return CString();
}

// Variable names get only the general key-name checks, so [, ] and = are allowed here.
CString PorticoVariableNameProblem(LPCTSTR name) {
  const char *text = name ? name : "";
  if (const char *fault = name_fault(text); *fault) return problem(quoted(text) + " cannot name a variable: " + fault);
  return CString();
}

// A null value counts as empty and passes. Blanks are allowed anywhere; only length and control
// characters are checked.
CString PorticoValueProblem(LPCTSTR what, LPCTSTR value) {
  const char *text = value ? value : "";
  if (std::strlen(text) > PORTICO_MAX_VALUE) {
    return problem(std::string(what) + " is longer than " + std::to_string(PORTICO_MAX_VALUE) + " characters");
  }
  for (const char *p = text; *p; ++p) {
    if (control(static_cast<unsigned char>(*p))) {
      return problem(std::string(what) + " holds a control character: " + quoted(text));
    }
  }
  return CString();
}

// *at is set before each check, so on a fault it names the part that failed. On success it is left
// at PORTICO_VARIABLE_DESCRIPTION, so it means something only when the result is not empty.
CString PorticoVariableProblem(LPCTSTR name, LPCTSTR description, LPCTSTR value, int *at) {
  int ignored = 0;
  if (!at) at = &ignored;
  *at = PORTICO_VARIABLE_NAME;
  CString fault = PorticoVariableNameProblem(name);
  if (!fault.IsEmpty()) return fault;
  const std::string variable = PorticoEscapeControls(name).str();
  *at = PORTICO_VARIABLE_VALUE;
  fault = PorticoValueProblem(("the value of variable " + variable).c_str(), value);
  if (!fault.IsEmpty()) return fault;
  *at = PORTICO_VARIABLE_DESCRIPTION;
  return PorticoValueProblem(("the description of variable " + variable).c_str(), description);
}

// Returns the first fault found. It checks the name, then the seven texts in the order listed,
// then the password, then each counted variable.
CString PorticoRecordProblem(const OmraConnection &record) {
  CString fault = PorticoConnectionNameProblem(record.m_pszConnectName);
  const struct {
    const char *what;
    const char *text;
  } fields[] = {
      {"server", record.m_pszNodeName},   {"user", record.m_pszUserName}, {"port number", record.m_pszPortNumber},
      {"service", record.m_pszService},   {"path", record.m_pszDictPath}, {"protocol", record.m_pszProtocol},
      {"servertype", record.m_pszServerType},
  };
  for (const auto &field : fields) {
    if (fault.IsEmpty()) fault = PorticoValueProblem(field.what, field.text);
  }
  // A password is never shown, not even in a refusal.
  for (const char *p = record.m_pszPassword ? record.m_pszPassword : ""; *p && fault.IsEmpty(); ++p) {
    if (control(static_cast<unsigned char>(*p))) fault = "the password holds a control character";
  }
  for (int i = 0; i < record.m_nEnvVarCount && fault.IsEmpty(); ++i) {
    char *name = nullptr, *description = nullptr, *value = nullptr;
    // A slot without "=" has no parts to check and is passed over.
    if (!record.GetEnvVar(i, &name, &description, &value)) continue;
    fault = PorticoVariableProblem(name, description, value);
    // Each part is a new buffer from GetEnvVar and is freed once it has been checked.
    OmraFreeText(name);
    OmraFreeText(description);
    OmraFreeText(value);
  }
  return fault;
}
