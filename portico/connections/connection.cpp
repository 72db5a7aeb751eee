// OmraConnection: the plain connection record, its copy rule and its environment entries.
#include "portico/connection.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The copy rule of every stored text: trailing blanks (code 32 only) go; what is left empty is null.
char *copy_text(const char *text) {
  // Returns a new[] buffer that the caller owns and frees with delete[]. For example, "ab  " has
  // length 4, is cut to 2 and is copied as "ab", while "   " cuts to 0 and gives null.
  if (!text) return nullptr;
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length == 0) return nullptr;
  char *copy = new char[length + 1];
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Replaces the field's owned text with a trimmed copy of text, so a null, empty or all-blank
// argument leaves the field null.
void store(char *&field, const char *text) {
  // The argument may be the field's own text (Set on itself): copy before freeing.
  char *copy = copy_text(text);
  delete[] field;
  field = copy;
}

// Copies exactly length bytes and adds a terminator. GetEnvVar hands these buffers out, and they
// are freed with OmraFreeText.
char *heap_copy(const char *text, size_t length) {
  char *copy = new char[length + 1];
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

}  // namespace

// The four given texts pass through copy_text, so they are trimmed and an empty one becomes null.
// Every other text starts null, every environment slot and description is zeroed, and the count
// starts at 0.
OmraConnection::OmraConnection(const char *node_name, const char *user_name, const char *password,
                               const char *dict_path)
    : m_pszConnectName(nullptr),
      m_pszNodeName(copy_text(node_name)),
      m_pszUserName(copy_text(user_name)),
      m_pszPortNumber(nullptr),
      m_pszService(nullptr),
      m_pszPassword(copy_text(password)),
      m_pszDictPath(copy_text(dict_path)),
      m_pszProtocol(nullptr),
      m_pszServerType(nullptr),
      m_szEnvVars{},
      m_szEnvVarDescs{},
      m_nEnvVarCount(0),
      m_nDebugLevel(0),
      m_nSelTestLevel(0),
      m_nDspDebug(0),
      m_nIpcClientDebug(0),
      m_nIpcServerDebug(0),
      m_nIgnoreVars(0),
      m_nModified(0),
      m_nReserved(0),
      m_hHive(nullptr) {}

// Frees the nine owned texts. The environment slots live inside the record, and m_hHive is not
// closed here.
OmraConnection::~OmraConnection() {
  for (char *text : {m_pszConnectName, m_pszNodeName, m_pszUserName, m_pszPortNumber, m_pszService,
                     m_pszPassword, m_pszDictPath, m_pszProtocol, m_pszServerType}) {
    delete[] text;
  }
}

void OmraConnection::SetConnectName(const char *text) { store(m_pszConnectName, text); }
void OmraConnection::SetNodeName(const char *text) { store(m_pszNodeName, text); }
void OmraConnection::SetUserName(const char *text) { store(m_pszUserName, text); }
void OmraConnection::SetPortNumber(const char *text) { store(m_pszPortNumber, text); }
void OmraConnection::SetService(const char *text) { store(m_pszService, text); }
void OmraConnection::SetPassword(const char *text) { store(m_pszPassword, text); }
void OmraConnection::SetDictPath(const char *text) { store(m_pszDictPath, text); }
void OmraConnection::SetProtocol(const char *text) { store(m_pszProtocol, text); }
void OmraConnection::SetServerType(const char *text) { store(m_pszServerType, text); }

// Set leaves the server type alone, so it is copied here as a separate step. The caller owns the
// result and frees it with OmraFreeConnection.
OmraConnection *OmraConnection::Duplicate() const {
  OmraConnection *copy = new OmraConnection;
  copy->Set(this);
  copy->SetServerType(m_pszServerType);
  return copy;
}

// Copies every text except the server type through store, so each is copied and trimmed again. A
// null source leaves the record unchanged.
void OmraConnection::Set(const OmraConnection *source) {
  if (!source) return;
  SetConnectName(source->m_pszConnectName);
  SetNodeName(source->m_pszNodeName);
  SetUserName(source->m_pszUserName);
  SetPortNumber(source->m_pszPortNumber);
  SetService(source->m_pszService);
  SetPassword(source->m_pszPassword);
  SetDictPath(source->m_pszDictPath);
  SetProtocol(source->m_pszProtocol);
  // When the source is this record, the arrays already hold the same bytes, and memcpy over one
  // buffer onto itself is undefined, so the copy is skipped.
  if (source != this) {
    std::memcpy(m_szEnvVars, source->m_szEnvVars, sizeof m_szEnvVars);
    std::memcpy(m_szEnvVarDescs, source->m_szEnvVarDescs, sizeof m_szEnvVarDescs);
  }
  m_nEnvVarCount = source->m_nEnvVarCount;
  m_nDebugLevel = source->m_nDebugLevel;
  m_nSelTestLevel = source->m_nSelTestLevel;
  m_nDspDebug = source->m_nDspDebug;
  m_nIpcClientDebug = source->m_nIpcClientDebug;
  m_nIpcServerDebug = source->m_nIpcServerDebug;
  m_nIgnoreVars = source->m_nIgnoreVars;
  m_hHive = source->m_hHive;
  m_nModified = source->m_nModified;
}

// Appends at index m_nEnvVarCount and returns 1. It returns 0 without change when the table is
// full or the count is negative.
int OmraConnection::AddEnvVar(const char *name, const char *description, const char *value) {
  if (m_nEnvVarCount < 0 || m_nEnvVarCount >= OMRA_MAX_ENV_VARS) return 0;
  SetEnvVar(m_nEnvVarCount, name, description, value);
  ++m_nEnvVarCount;
  return 1;
}

// Writes one slot without touching m_nEnvVarCount, so a slot at or past the count is written but
// not counted. Out-of-range indexes are ignored.
void OmraConnection::SetEnvVar(int index, const char *name, const char *description, const char *value) {
  if (index < 0 || index >= OMRA_MAX_ENV_VARS) return;
  // "name=value", cut to the slot's 49 characters; the slot is rewritten whole, so no old bytes stay
  // after the new text's NUL.
  char *slot = m_szEnvVars[index];
  std::memset(slot, 0, OMRA_ENV_VAR_SIZE);
  size_t used = 0;
  for (const char *part : {name ? name : "", "=", value ? value : ""}) {
    size_t length = std::strlen(part);
    // room shrinks as parts go in. Name "PATH" takes 4, "=" takes one more and value "/x" takes
    // two, giving "PATH=/x" with used 7. A name that fills all the room leaves none for "=", and
    // GetEnvVar then rejects the slot.
    size_t room = OMRA_ENV_VAR_SIZE - 1 - used;
    if (length > room) length = room;
    std::memcpy(slot + used, part, length);
    used += length;
  }
  char *desc = m_szEnvVarDescs[index];
  size_t length = description ? std::strlen(description) : 0;
  if (length > OMRA_ENV_DESC_SIZE - 1) length = OMRA_ENV_DESC_SIZE - 1;
  if (length) std::memcpy(desc, description, length);
  desc[length] = '\0';
}

// Splits the slot at its first "=", so "A=b=c" gives name "A" and value "b=c". A slot without "=",
// such as a zeroed one, returns 0 and hands out nothing. Each part asked for is a new buffer that
// the caller frees with OmraFreeText.
int OmraConnection::GetEnvVar(int index, char **name, char **description, char **value) const {
  if (index < 0 || index >= OMRA_MAX_ENV_VARS) return 0;
  const char *slot = m_szEnvVars[index];
  size_t slot_length = strnlen(slot, OMRA_ENV_VAR_SIZE);
  const char *equals = static_cast<const char *>(std::memchr(slot, '=', slot_length));
  if (!equals) return 0;
  size_t name_length = static_cast<size_t>(equals - slot);
  if (name) *name = heap_copy(slot, name_length);
  // For "PATH=/x" the slot length is 7 and the name length 4, so the value is 7 - 4 - 1 = 2
  // characters.
  if (value) *value = heap_copy(equals + 1, slot_length - name_length - 1);
  if (description) {
    *description = heap_copy(m_szEnvVarDescs[index], strnlen(m_szEnvVarDescs[index], OMRA_ENV_DESC_SIZE));
  }
  return 1;
}

// Removes a counted entry by moving every later one down one place. With 3 entries and index 0,
// later is 2, slots 1 and 2 move to 0 and 1, and the count becomes 2.
void OmraConnection::DeleteEnvVar(int index) {
  if (index < 0 || index >= m_nEnvVarCount || m_nEnvVarCount > OMRA_MAX_ENV_VARS) return;
  int later = m_nEnvVarCount - index - 1;
  if (later > 0) {
    std::memmove(m_szEnvVars[index], m_szEnvVars[index + 1], static_cast<size_t>(later) * OMRA_ENV_VAR_SIZE);
    std::memmove(m_szEnvVarDescs[index], m_szEnvVarDescs[index + 1],
                 static_cast<size_t>(later) * OMRA_ENV_DESC_SIZE);
  }
  --m_nEnvVarCount;
  // Zeroes every slot from the new count on, so GetEnvVar reports them empty. The descriptions
  // there keep their old bytes.
  for (int i = m_nEnvVarCount; i < OMRA_MAX_ENV_VARS; ++i) std::memset(m_szEnvVars[i], 0, OMRA_ENV_VAR_SIZE);
}

void OmraFreeText(char *text) { delete[] text; }

void OmraFreeConnection(OmraConnection *record) { delete record; }

// Takes a new[] array of records ended by a null entry, deletes each record and then the array. A
// null list does nothing.
void OmraFreeConnectionList(OmraConnection **list) {
  if (!list) return;
  for (OmraConnection **p = list; *p; ++p) delete *p;
  delete[] list;
}
