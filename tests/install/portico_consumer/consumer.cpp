// A program outside the tree, built against the installed Portico: stores a connection with Portico's
// key writer, lists the connections, loads the new one by name, and frees everything Portico handed out
// with the documented calls.
#include <portico.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "portico consumer: %s\n", what);
    ++failures;
  }
}

bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

int main() {
  // Stores of its own, never the user's or the machine's.
  char dir[] = "/tmp/portico-consumer-XXXXXX";
  if (!mkdtemp(dir)) return 2;
  setenv("OMRA_USER_REGISTRY", (std::string(dir) + "/user.db").c_str(), 1);
  setenv("OMRA_MACHINE_REGISTRY", (std::string(dir) + "/machine.db").c_str(), 1);

  OmraConnection **empty = OmraGetConnectionList();
  check(empty && !empty[0], "a fresh store lists connections");
  OmraFreeConnectionList(empty);

  // Add one: a record filled through its setters, written by Portico's one key writer.
  OmraConnection record("db1.example.net", "ann", "s3cret", "/data/dict");
  record.SetConnectName("Consumer");
  record.SetPortNumber(PORTICO_DEFAULT_PORT);
  record.SetService(PORTICO_DEFAULT_SERVICE);
  record.SetProtocol(PORTICO_DEFAULT_PROTOCOL);
  check(record.AddEnvVar("MODE", "how it runs", "fast") == 1, "AddEnvVar refused a variable");
  check(WriteConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, record) == ERROR_SUCCESS,
        "WriteConnectionKey failed");

  // List: the new connection with its hive and its password scrambled.
  OmraConnection **list = OmraGetConnectionList();
  int count = 0;
  for (OmraConnection **r = list; r && *r; ++r, ++count) {
    check(same((*r)->m_pszConnectName, "Consumer"), "the list holds another connection");
    check((*r)->m_hHive == HKEY_CURRENT_USER, "the listed connection is not a user connection");
    check((*r)->m_pszPassword && std::strlen((*r)->m_pszPassword) == 50, "the listed password is not scrambled");
    check(same(DecrptConnectPwd((*r)->m_pszPassword), "s3cret"), "the listed password does not read back");
  }
  check(count == 1, "the list does not hold exactly the one connection");
  OmraFreeConnectionList(list);

  // Load it by name, with its variables; the texts GetEnvVar hands out are freed with OmraFreeText.
  OmraConnection *loaded = new OmraConnection();
  check(LoadNamedConnection(HKEY_CURRENT_USER, "Consumer", loaded) == 1, "LoadNamedConnection found nothing");
  check(same(loaded->m_pszNodeName, "db1.example.net") && same(loaded->m_pszUserName, "ann") &&
            same(loaded->m_pszPassword, "s3cret") && same(loaded->m_pszDictPath, "/data/dict"),
        "the loaded connection differs from the stored one");
  char *name = nullptr, *description = nullptr, *value = nullptr;
  check(loaded->m_nEnvVarCount == 1 && loaded->GetEnvVar(0, &name, &description, &value) == 1 && same(name, "MODE") &&
            same(description, "how it runs") && same(value, "fast"),
        "the loaded variable differs from the stored one");
  OmraFreeText(name);
  OmraFreeText(description);
  OmraFreeText(value);
  OmraFreeConnection(loaded);

  // The same through the working form of a connection.
  CConnectInfo info;
  LoadConnectInfoDefault(HKEY_CURRENT_USER, "Consumer", info);
  check(info.m_strServer == "db1.example.net" && info.FindVariable("MODE") == 0, "LoadConnectInfoDefault differs");

  check(RemoveConnectionKey(HKEY_CURRENT_USER, PORTICO_CONNECTION_STORE, "Consumer") == ERROR_SUCCESS,
        "RemoveConnectionKey failed");
  OmraConnection **after = OmraGetConnectionList();
  check(after && !after[0], "the removed connection is still listed");
  OmraFreeConnectionList(after);

  for (const char *file : {"user.db", "user.db-wal", "user.db-shm", "machine.db", "machine.db-wal", "machine.db-shm"}) {
    unlink((std::string(dir) + "/" + file).c_str());
  }
  rmdir(dir);
  if (failures == 0) std::printf("portico consumer: stored, listed, loaded and freed a connection\n");
  return failures == 0 ? 0 : 1;
}
