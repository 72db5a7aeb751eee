/* A program of the kind the setup library serves: it calls unixODBC's SQLConfigDataSource with no window
 * and an attribute list, as unixODBC's own tools do.
 *   config_data_source add|addsys|config|configsys|remove|removesys DRIVER "key=value;key=value..."
 * Exit status 0 when the installer reported success; else 1 with the installer's message on stderr. */
#include <odbcinst.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  static const struct {
    const char *name;
    WORD request;
  } requests[] = {{"add", ODBC_ADD_DSN},       {"addsys", ODBC_ADD_SYS_DSN},       {"config", ODBC_CONFIG_DSN},
                  {"configsys", ODBC_CONFIG_SYS_DSN}, {"remove", ODBC_REMOVE_DSN}, {"removesys", ODBC_REMOVE_SYS_DSN}};
  WORD request = 0;
  size_t i, length;
  char *attributes;
  DWORD code = 0;
  char message[SQL_MAX_MESSAGE_LENGTH] = {0};
  WORD message_length = 0;

  if (argc != 4) {
    fprintf(stderr, "usage: %s add|addsys|config|configsys|remove|removesys DRIVER ATTRIBUTES\n", argv[0]);
    return 2;
  }
  for (i = 0; i < sizeof requests / sizeof requests[0]; ++i) {
    if (strcmp(argv[1], requests[i].name) == 0) request = requests[i].request;
  }
  if (!request) return 2;
  /* "a=1;b=2" becomes "a=1\0b=2\0\0". */
  length = strlen(argv[3]);
  attributes = calloc(length + 2, 1);
  if (!attributes) return 1;
  memcpy(attributes, argv[3], length);
  for (i = 0; i < length; ++i) {
    if (attributes[i] == ';') attributes[i] = '\0';
  }
  if (SQLConfigDataSource(NULL, request, argv[2], attributes)) {
    free(attributes);
    return 0;
  }
  free(attributes);
  SQLInstallerError(1, &code, message, sizeof message, &message_length);
  fprintf(stderr, "%s\n", message);
  return 1;
}
