// The parts of the portico command that have no registry or network behind them: NAME=VALUE
// assignments and the export format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli.h"
#include "transfer.h"

using portico::ConnectionDoc;
using portico::Json;

namespace {

std::vector<ConnectionDoc> round_trip(const std::vector<ConnectionDoc> &docs) {
  std::string text, error;
  // The checks are EXPECT rather than ASSERT because gtest's ASSERT macros need a function that
  // returns void. After a failed export or read, the function still returns whatever was read,
  // possibly nothing, so each caller checks the size before indexing.
  EXPECT_TRUE(portico::export_text(docs, &text, &error)) << error;
  std::vector<ConnectionDoc> read;
  EXPECT_TRUE(portico::read_export(text, &read, &error)) << error << "\n" << text;
  return read;
}

}  // namespace

TEST(PorticoOptions, AssignmentsSplitAtTheirFirstEqualsSign) {
  std::string name, value;
  // Only the first '=' splits the text, so "PATH=a=b" gives the name "PATH" and the value "a=b". A
  // trailing '=' gives an empty value and is accepted. An empty name ("=x") or a text with no '='
  // at all is refused.
  ASSERT_TRUE(portico::split_assignment("PATH=a=b", &name, &value));
  EXPECT_EQ(name, "PATH");
  EXPECT_EQ(value, "a=b");
  ASSERT_TRUE(portico::split_assignment("EMPTY=", &name, &value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(portico::split_assignment("=x", &name, &value));
  EXPECT_FALSE(portico::split_assignment("novalue", &name, &value));
}

TEST(PorticoExportFormat, ConnectionsRoundTrip) {
  ConnectionDoc sales;
  sales.name = "Sales";
  sales.system = true;
  sales.server = "db1";
  sales.user = "ann";
  sales.port = "#23341";
  sales.service = "ntrxsrv";
  sales.path = "/data";
  sales.protocol = "SOCKETS";
  sales.server_type = "DOVEV";
  // Fifty bytes of 0xe9, none of them valid UTF-8 alone, check that the scrambled password is
  // carried byte for byte. It does not pass through the text fields.
  sales.scrambled_password = std::string(50, '\xe9');
  // Only levels 0 and 4 are set, so the read-back checks that set entries keep their place in the
  // array.
  sales.levels[0] = 3;
  sales.levels[4] = 1;
  sales.variables = {{"A", "first", "1"}, {"B", "", "x=y"}};
  // A connection with only a name checks that the defaults come back: not a system connection, and
  // no password.
  ConnectionDoc bare;
  bare.name = "Bare";

  std::vector<ConnectionDoc> docs = round_trip({sales, bare});
  ASSERT_EQ(docs.size(), 2u);
  const ConnectionDoc &s = docs[0];
  EXPECT_EQ(s.name, "Sales");
  EXPECT_TRUE(s.system);
  // Six text fields are compared as one concatenation so a single check covers them all.
  EXPECT_EQ(s.server + s.user + s.port + s.service + s.path + s.protocol, "db1ann#23341ntrxsrv/dataSOCKETS");
  EXPECT_EQ(s.scrambled_password, std::string(50, '\xe9'));
  EXPECT_EQ(s.server_type, "DOVEV");
  EXPECT_EQ(s.levels[0], 3);
  EXPECT_EQ(s.levels[4], 1);
  ASSERT_EQ(s.variables.size(), 2u);
  EXPECT_EQ(s.variables[1].value, "x=y");
  EXPECT_EQ(s.variables[0].description, "first");
  EXPECT_FALSE(docs[1].system);
  EXPECT_TRUE(docs[1].scrambled_password.empty());

  // The listing form says whether there is a password and never carries it.
  Json listed = portico::connection_to_json(sales);
  // The listing form has no "password" key at all, only a boolean "password set".
  EXPECT_FALSE(listed.contains("password"));
  EXPECT_TRUE(listed["password set"].get<bool>());
}

TEST(PorticoExportFormat, EveryPasswordByteComesBackAndTheFileIsUtf8) {
  // Scrambled forms of 50 bytes that hold every byte from 1 to 255 between them.
  std::vector<ConnectionDoc> docs;
  // The loop takes first = 1, 51, 101, 151, 201 and 251, giving six connections.
  for (int first = 1; first < 256; first += 50) {
    ConnectionDoc doc;
    doc.name = "C" + std::to_string(first);
    // The byte is (first - 1 + i) % 255 + 1, which stays in 1..255 and never gives 0. For first =
    // 251 it runs 251..255 for i = 0..4, then wraps: at i = 5, 255 % 255 + 1 = 1, and it ends at
    // 45. The six runs together cover every byte from 1 to 255.
    for (int i = 0; i < 50; ++i) doc.scrambled_password.push_back(static_cast<char>((first - 1 + i) % 255 + 1));
    docs.push_back(doc);
  }
  std::string text, error;
  ASSERT_TRUE(portico::export_text(docs, &text, &error)) << error;
  // is_utf8 passing shows that no password byte reaches the file raw.
  EXPECT_TRUE(portico::is_utf8(text));
  Json strict;
  // Json::parse stands in for a reader that accepts only standard JSON. Parsing without an
  // exception shows the export needs no lenient reader.
  EXPECT_NO_THROW(strict = Json::parse(text)) << "a strict reader takes the file";
  std::vector<ConnectionDoc> read = round_trip(docs);
  ASSERT_EQ(read.size(), docs.size());
  for (size_t i = 0; i < docs.size(); ++i) EXPECT_EQ(read[i].scrambled_password, docs[i].scrambled_password) << i;

  // A text that is not UTF-8 cannot be carried unchanged: the export is refused, naming it.
  ConnectionDoc latin1;
  latin1.name = "Latin";
  latin1.server = "caf\xe9";
  // Here export_text returns false and fills the error, naming the connection and the field.
  EXPECT_FALSE(portico::export_text({latin1}, &text, &error));
  EXPECT_NE(error.find("connection 'Latin': its \"server\" is not UTF-8"), std::string::npos) << error;
}

TEST(PorticoExportFormat, FilesThatAreNotExportsAreRefusedWhole) {
  // This is the valid start of a version 2 export with the "connections" list left open. Each case
  // below appends its own entries and the closing "]}".
  const std::string head = R"({"format": "portico-connections", "version": 2, "connections": [)";
  struct Case {
    std::string text;
    const char *reason;
  } cases[] = {
      {"", "not JSON: parse error at line 1, column 1"},
      {R"({"a": 1,})", "not JSON: parse error"},
      {"{\"a\": 1, \"a\": 2}", "the key \"a\" is given twice"},
      // Keys are counted per object: the same key in nested and sibling objects is no repeat, one after a
      // nested object is.
      {R"({"a": {"a": {"b": 1}}, "b": [{"a": 1, "b": 2}, {"a": 3, "b": 4, "b": 5}]})", "the key \"b\" is given twice"},
      {R"({"a": {"b": 1}, "c": 2, "a": 3})", "the key \"a\" is given twice"},
      {std::string(100, '[') + std::string(100, ']'), "nests too deeply"},
      {"[1e999]", "number overflow"},
      {R"({"connections": []})", "not a portico export"},
      {R"({"format": "portico-connections", "version": 3, "connections": []})", "version"},
      {R"({"format": "portico-connections", "version": 2})", "no \"connections\""},
      {head + R"(1]})", "connection number 1 is not an object"},
      {head + R"({"name": ""}]})", "needs a \"name\""},
      {head + R"({"name": ["A"]}]})", "needs a \"name\""},
      {head + R"({"name": "A", "hive": "other"}]})", "\"hive\""},
      {head + R"({"name": "A", "server": 5}]})", "\"server\" that is not a text"},
      {head + R"({"name": "A", "password": "plain"}]})", "not a scrambled password (100 hexadecimal digits)"},
      {head + R"({"name": "A", "password": ")" + std::string(98, 'a') + "00\"}]}", "not a scrambled password"},
      {head + R"({"name": "A", "debug_lvl": 1.5}]})", "\"debug_lvl\""},
      {head + R"({"name": "A", "debug_lvl": 4294967296}]})", "\"debug_lvl\""},
      {head + R"({"name": "A", "variables": {}}]})", "not a list"},
      {head + R"({"name": "A", "variables": [{"value": "1"}]}]})", "without a valid \"name\""},
      {head + R"({"name": "A", "variables": [{"name": "V"}, {"name": "v"}]}]})", "\"v\" twice"},
      {head + R"({"name": "A", "variables": [{"name": "V", "value": 1}]}]})", "\"value\" is not a text"},
      {head + R"({"name": "A"}, {"name": "a"}]})", "\"a\" is in the export twice"},
      // Only a version 1 file may hold bytes that are not UTF-8.
      {head + "{\"name\": \"caf\xe9\"}]}", "not JSON: parse error"},
      {R"({"format": "portico-connections", "version": 1, "connections": [{"name": "A", "password": "short"}]})",
       "not a scrambled password (50 characters)"},
  };
  // Each case must fail, and its error must contain the listed reason as a substring, so a reason
  // can be a short fragment.
  for (const Case &c : cases) {
    // The output starts with one element, so the size check below proves a refused read leaves the
    // vector as it was. With an empty vector, the check could not tell untouched from cleared.
    std::vector<ConnectionDoc> docs = {ConnectionDoc{}};
    std::string error;
    EXPECT_FALSE(portico::read_export(c.text, &docs, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    EXPECT_EQ(docs.size(), 1u) << "nothing is taken from a refused file";
  }
  // The same name may be a user and a system connection.
  std::vector<ConnectionDoc> docs;
  std::string error;
  // A user entry and an entry with "hive": "system" may share a name. The "A"/"a" case above
  // refuses a repeat only within one hive, and there the comparison ignores case.
  EXPECT_TRUE(portico::read_export(head + R"({"name": "A"}, {"name": "A", "hive": "system"}]})", &docs, &error))
      << error;
}

TEST(PorticoExportFormat, AVersion1FileReadsAsTheBytesItWasWrittenFrom) {
  // Version 1 wrote every text's bytes as they were, so a file is UTF-8 only when its texts are.
  const std::string scrambled = std::string("\xc6\xd2%\x95\xbf") + std::string(45, '\x80');
  // The name is valid UTF-8 but the server and password hold raw bytes that are not. That makes
  // the whole file invalid JSON text, which only version 1 may be.
  const std::string file = "{\"format\": \"portico-connections\", \"version\": 1, \"connections\": [\n"
                           "  {\"name\": \"B\xc3\xbcro\", \"server\": \"caf\xe9\", \"password\": \"" +
                           scrambled + "\", \"variables\": [{\"name\": \"T\", \"value\": \"\\u007f\\t\"}]}]}";
  std::vector<ConnectionDoc> docs;
  std::string error;
  ASSERT_TRUE(portico::read_export(file, &docs, &error)) << error;
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].name, "B\xc3\xbcro");
  EXPECT_EQ(docs[0].server, "caf\xe9");
  EXPECT_EQ(docs[0].scrambled_password, scrambled);
  ASSERT_EQ(docs[0].variables.size(), 1u);
  EXPECT_EQ(docs[0].variables[0].value, "\x7f\t") << "the escapes version 1 wrote";

  // A version 1 file that is UTF-8 throughout keeps its texts as they are.
  ASSERT_TRUE(portico::read_export("{\"format\": \"portico-connections\", \"version\": 1, \"connections\": "
                                   "[{\"name\": \"B\xc3\xbcro\"}]}",
                                   &docs, &error))
      << error;
  // The same docs vector is reused, so this reads the first entry of the second file. Its
  // multi-byte name comes back byte for byte.
  EXPECT_EQ(docs[0].name, "B\xc3\xbcro");
}
