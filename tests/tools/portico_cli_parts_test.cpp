// The parts of the portico command that have no registry or network behind them: NAME=VALUE
// assignments, the JSON reader and writer, and the export format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli.h"
#include "json.h"
#include "transfer.h"

using portico::ConnectionDoc;
namespace json = portico::json;

TEST(PorticoOptions, AssignmentsSplitAtTheirFirstEqualsSign) {
  std::string name, value;
  ASSERT_TRUE(portico::split_assignment("PATH=a=b", &name, &value));
  EXPECT_EQ(name, "PATH");
  EXPECT_EQ(value, "a=b");
  ASSERT_TRUE(portico::split_assignment("EMPTY=", &name, &value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(portico::split_assignment("=x", &name, &value));
  EXPECT_FALSE(portico::split_assignment("novalue", &name, &value));
}

TEST(PorticoJson, TextsComeBackByteForByte) {
  std::string every_byte;
  for (int c = 1; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
  json::Value document = json::Value::object();
  document.set("bytes", json::Value::text(every_byte));
  document.set("quote\"key", json::Value::text("\\ \" / \n"));
  document.set("n", json::Value::number(-42));
  document.set("list", json::Value::array());
  document.set("empty", json::Value::object());
  json::Value read;
  std::string error;
  ASSERT_TRUE(json::parse(json::write(document), &read, &error)) << error;
  EXPECT_EQ(read.find("bytes")->as_string(), every_byte);
  EXPECT_EQ(read.find("quote\"key")->as_string(), "\\ \" / \n");
  int64_t n = 0;
  ASSERT_TRUE(read.find("n")->as_int(&n));
  EXPECT_EQ(n, -42);
  EXPECT_TRUE(read.find("list")->is_array());
  EXPECT_TRUE(read.find("empty")->is_object());
  EXPECT_EQ(json::write(read), json::write(document));
}

TEST(PorticoJson, EscapesAndNumbers) {
  json::Value v;
  std::string error;
  ASSERT_TRUE(json::parse(R"(["\u00e9\ud83d\ude00\t", 1.5, 2e3, true, false, null])", &v, &error)) << error;
  EXPECT_EQ(v.items()[0].as_string(), "\xC3\xA9\xF0\x9F\x98\x80\t");
  int64_t n = 0;
  EXPECT_FALSE(v.items()[1].as_int(&n)) << "1.5 is not a whole number";
  EXPECT_FALSE(v.items()[2].as_int(&n)) << "2e3 is written as a fraction";
  EXPECT_TRUE(v.items()[3].as_bool());
  EXPECT_TRUE(v.items()[5].is_null());
}

TEST(PorticoJson, MalformedDocumentsAreRefusedWithTheirPlace) {
  struct Case {
    std::string text;
    const char *reason;
  } cases[] = {
      {"", "unexpected end"},
      {"{\"a\": 1,}", "expected a key"},
      {"{\"a\": 1, \"a\": 2}", "given twice"},
      {"[1 2]", "expected ',' or ']'"},
      {"\"open", "not closed"},
      {"\"tab\there\"", "control character"},
      {"\"\\x\"", "unknown escape"},
      {"\"\\ud800\"", "surrogate"},
      {"\"\\udc00\"", "low surrogate"},
      {"01", "after the end"},
      {"-", "needs digits"},
      {"1.", "after its point"},
      {"tru", "unexpected text"},
      {"{} {}", "after the end"},
      {std::string(100, '[') + std::string(100, ']'), "nests too deeply"},
  };
  for (const Case &c : cases) {
    json::Value v;
    std::string error;
    EXPECT_FALSE(json::parse(c.text, &v, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
  json::Value v;
  std::string error;
  EXPECT_FALSE(json::parse("{\n  \"a\": ?\n}", &v, &error));
  EXPECT_EQ(error.rfind("line 2, column 8:", 0), 0u) << error;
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
  sales.scrambled_password = std::string(50, 'x');
  sales.levels[0] = 3;
  sales.levels[4] = 1;
  sales.variables = {{"A", "first", "1"}, {"B", "", "x=y"}};
  ConnectionDoc bare;
  bare.name = "Bare";

  json::Value read;
  std::string error;
  ASSERT_TRUE(json::parse(json::write(portico::export_document({sales, bare})), &read, &error)) << error;
  std::vector<ConnectionDoc> docs;
  ASSERT_TRUE(portico::read_export_document(read, &docs, &error)) << error;
  ASSERT_EQ(docs.size(), 2u);
  const ConnectionDoc &s = docs[0];
  EXPECT_EQ(s.name, "Sales");
  EXPECT_TRUE(s.system);
  EXPECT_EQ(s.server + s.user + s.port + s.service + s.path + s.protocol, "db1ann#23341ntrxsrv/dataSOCKETS");
  EXPECT_EQ(s.scrambled_password, std::string(50, 'x'));
  EXPECT_EQ(s.server_type, "DOVEV");
  EXPECT_EQ(s.levels[0], 3);
  EXPECT_EQ(s.levels[4], 1);
  ASSERT_EQ(s.variables.size(), 2u);
  EXPECT_EQ(s.variables[1].value, "x=y");
  EXPECT_EQ(s.variables[0].description, "first");
  EXPECT_FALSE(docs[1].system);
  EXPECT_TRUE(docs[1].scrambled_password.empty());

  // The listing form says whether there is a password and never carries it.
  json::Value listed = portico::connection_to_json(sales, false);
  EXPECT_EQ(listed.find("password"), nullptr);
  EXPECT_TRUE(listed.find("password set")->as_bool());
}

TEST(PorticoExportFormat, FilesThatAreNotExportsAreRefusedWhole) {
  const std::string head = R"({"format": "portico-connections", "version": 1, "connections": [)";
  struct Case {
    std::string text;
    const char *reason;
  } cases[] = {
      {R"({"connections": []})", "not a portico export"},
      {R"({"format": "portico-connections", "version": 2, "connections": []})", "version"},
      {R"({"format": "portico-connections", "version": 1})", "no \"connections\""},
      {head + R"(1]})", "connection number 1 is not an object"},
      {head + R"({"name": ""}]})", "needs a \"name\""},
      {head + R"({"name": "a\\b"}]})", "needs a \"name\""},
      {head + R"({"name": "A", "hive": "other"}]})", "\"hive\""},
      {head + R"({"name": "A", "server": 5}]})", "\"server\" that is not a text"},
      {head + R"({"name": "A", "password": "plain"}]})", "not a scrambled password"},
      {head + R"({"name": "A", "debug_lvl": 1.5}]})", "\"debug_lvl\""},
      {head + R"({"name": "A", "variables": {}}]})", "not a list"},
      {head + R"({"name": "A", "variables": [{"value": "1"}]}]})", "without a valid \"name\""},
      {head + R"({"name": "A", "variables": [{"name": "V"}, {"name": "v"}]}]})", "\"v\" twice"},
      {head + R"({"name": "A", "variables": [{"name": "V", "value": 1}]}]})", "\"value\" is not a text"},
      {head + R"({"name": "A"}, {"name": "a"}]})", "\"a\" is in the export twice"},
  };
  for (const Case &c : cases) {
    json::Value document;
    std::string error;
    ASSERT_TRUE(json::parse(c.text, &document, &error)) << c.text << ": " << error;
    std::vector<ConnectionDoc> docs = {ConnectionDoc{}};
    EXPECT_FALSE(portico::read_export_document(document, &docs, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    EXPECT_EQ(docs.size(), 1u) << "nothing is taken from a refused file";
  }
  // The same name may be a user and a system connection.
  json::Value both;
  std::string error;
  ASSERT_TRUE(json::parse(head + R"({"name": "A"}, {"name": "A", "hive": "system"}]})", &both, &error));
  std::vector<ConnectionDoc> docs;
  EXPECT_TRUE(portico::read_export_document(both, &docs, &error)) << error;
}
