// A small JSON reader and writer for portico's --json output and its export files. Objects keep their
// members in order; texts are byte strings (what the registry holds), written as they are apart from
// the escapes JSON requires, so every text comes back byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace portico::json {

class Value {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  Value() = default;
  static Value boolean(bool b);
  static Value number(int64_t n);
  static Value text(std::string s);
  static Value array();
  static Value object();

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::Null; }
  bool is_bool() const { return type_ == Type::Bool; }
  bool is_number() const { return type_ == Type::Number; }
  bool is_string() const { return type_ == Type::String; }
  bool is_array() const { return type_ == Type::Array; }
  bool is_object() const { return type_ == Type::Object; }

  bool as_bool() const { return bool_; }
  const std::string &as_string() const { return text_; }
  // The number as a whole number; false when it has a fraction or does not fit.
  bool as_int(int64_t *out) const;

  // Arrays.
  const std::vector<Value> &items() const { return items_; }
  Value &push(Value v);

  // Objects: members in the order they were added or read.
  const std::vector<std::pair<std::string, Value>> &members() const { return members_; }
  // The member's value, or null when there is none.
  const Value *find(const std::string &key) const;
  // Adds the member, or replaces the value of one of that name.
  Value &set(const std::string &key, Value v);

 private:
  friend class Parser;
  Type type_ = Type::Null;
  bool bool_ = false;
  std::string text_;  // the text of a string, the literal of a number
  std::vector<Value> items_;
  std::vector<std::pair<std::string, Value>> members_;
};

// Reads a whole JSON document. false with *error set ("line L, column C: what is wrong") when the
// text is not one well-formed JSON value, nests deeper than 64 levels, or repeats a key in an object.
bool parse(const std::string &text, Value *out, std::string *error);

// The document as indented text (two spaces per level) with a final line end.
std::string write(const Value &value);

}  // namespace portico::json
