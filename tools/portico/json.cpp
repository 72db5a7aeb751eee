// The JSON reader and writer of portico.
#include "json.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace portico::json {

Value Value::boolean(bool b) {
  Value v;
  v.type_ = Type::Bool;
  v.bool_ = b;
  return v;
}

// The number is kept as its decimal literal, for example -42 as "-42", so that as_int and the
// writer read it back from the same text as a parsed number.
Value Value::number(int64_t n) {
  Value v;
  v.type_ = Type::Number;
  v.text_ = std::to_string(n);
  return v;
}

Value Value::text(std::string s) {
  Value v;
  v.type_ = Type::String;
  v.text_ = std::move(s);
  return v;
}

// An empty array, unlike a default Value, which is null.
Value Value::array() {
  Value v;
  v.type_ = Type::Array;
  return v;
}

Value Value::object() {
  Value v;
  v.type_ = Type::Object;
  return v;
}

// Any literal with '.', 'e' or 'E' is refused, even "1.0" or "1e2". errno is cleared first because
// strtoll sets it only on failure. A literal out of range, such as 9223372036854775808, gives
// ERANGE and so false. On false *out is left untouched.
bool Value::as_int(int64_t *out) const {
  if (type_ != Type::Number || text_.find_first_of(".eE") != std::string::npos) return false;
  errno = 0;
  char *end = nullptr;
  long long n = std::strtoll(text_.c_str(), &end, 10);
  if (errno != 0 || !end || *end != '\0') return false;
  *out = n;
  return true;
}

// The returned reference points into items_ and no longer holds after the next push, which may
// move the vector.
Value &Value::push(Value v) {
  items_.push_back(std::move(v));
  return items_.back();
}

// A linear search that returns the first match. The parser refuses repeated keys and set replaces
// them, so an object built through either holds at most one member of each name.
const Value *Value::find(const std::string &key) const {
  for (const auto &member : members_) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

// A member that already exists keeps its place in the order and only gets the new value; a new key
// goes to the end.
Value &Value::set(const std::string &key, Value v) {
  for (auto &member : members_) {
    if (member.first == key) return member.second = std::move(v);
  }
  members_.emplace_back(key, std::move(v));
  return members_.back().second;
}

// A recursive-descent reader over a borrowed text, which must outlive the parser. pos_ is the
// cursor and error_ the first failure found.
class Parser {
 public:
  explicit Parser(const std::string &text) : text_(text) {}

  bool document(Value *out, std::string *error) {
    skip_space();
    if (!value(out, 0)) {
      *error = error_;
      return false;
    }
    skip_space();
    if (pos_ != text_.size()) {
      fail("unexpected text after the end of the document");
      *error = error_;
      return false;
    }
    return true;
  }

 private:
  static constexpr int kMaxDepth = 64;

  bool fail(const std::string &what) {
    if (!error_.empty()) return false;
    size_t line = 1, column = 1;
    for (size_t i = 0; i < pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    error_ = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    return false;
  }

  // Only the four whitespace bytes JSON allows; any other byte, a form feed for one, is left for
  // the caller to reject.
  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  // For "tru" at the end of the text the compare fails. "trueX" passes here, and the X is caught
  // afterwards by the separator or trailing-text check.
  bool literal(const char *word) {
    size_t n = std::char_traits<char>::length(word);
    if (text_.compare(pos_, n, word) != 0) return fail("unexpected text");
    pos_ += n;
    return true;
  }

  bool value(Value *out, int depth) {
    // Each array or object passes depth + 1 to its items, so a value more than 64 levels below the
    // top fails. This bounds the recursion on hostile input.
    if (depth > kMaxDepth) return fail("the document nests too deeply");
    if (pos_ >= text_.size()) return fail("unexpected end of the document");
    char c = text_[pos_];
    switch (c) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"':
        out->type_ = Value::Type::String;
        return string(&out->text_);
      // The value is set before the literal is checked. On a failure the partial value does no
      // harm, because parse discards the whole result.
      case 't':
        *out = Value::boolean(true);
        return literal("true");
      case 'f':
        *out = Value::boolean(false);
        return literal("false");
      case 'n':
        *out = Value();
        return literal("null");
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
        return fail(std::string("unexpected character '") + c + "'");
    }
  }

  bool digits() {
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  // The grammar is checked, but the literal is kept byte for byte, for example "-0.5e+3". A
  // leading '+' never gets here, and "-" alone fails for lack of digits. In "01" only "0" is read;
  // the "1" is then refused by the caller. Range is checked only by as_int.
  bool number(Value *out) {
    size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return fail("a number needs digits");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (!digits()) return fail("a number needs digits after its point");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return fail("a number needs digits in its exponent");
    }
    out->type_ = Value::Type::Number;
    out->text_ = text_.substr(start, pos_ - start);
    return true;
  }

  bool hex4(unsigned *code) {
    // The four bytes are checked to be present before any is read. Nibbles are taken high to low,
    // so "00e9" gives 0xE9.
    if (pos_ + 4 > text_.size()) return fail("unexpected end of a \\u escape");
    *code = 0;
    for (int i = 0; i < 4; ++i) {
      char h = text_[pos_++];
      *code <<= 4;
      if (h >= '0' && h <= '9') *code |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f') *code |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') *code |= static_cast<unsigned>(h - 'A' + 10);
      else return fail("a \\u escape needs four hexadecimal digits");
    }
    return true;
  }

  // Encodes a code point in one to four bytes, for example 0xE9 as C3 A9. Codes from hex4 and the
  // surrogate arithmetic are at most 0x10FFFF, so the four-byte branch is enough.
  static void append_utf8(std::string *out, unsigned code) {
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (code >> 6)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (code >> 12)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (code >> 18)));
      out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  // Bytes other than escapes are copied as they are, with no UTF-8 check, so any byte text comes
  // back unchanged. Raw bytes below 0x20 are refused, while 0x7F is let through.
  bool string(std::string *out) {
    ++pos_;  // the opening quote
    out->clear();
    while (true) {
      if (pos_ >= text_.size()) return fail("a text is not closed");
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return fail("a control character inside a text must be escaped");
      if (c != '\\') {
        out->push_back(static_cast<char>(c));
        ++pos_;
        continue;
      }
      if (++pos_ >= text_.size()) return fail("a text is not closed");
      char e = text_[pos_++];
      switch (e) {
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case '/': out->push_back('/'); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u': {
          unsigned code = 0;
          if (!hex4(&code)) return false;
          if (code >= 0xD800 && code < 0xDC00) {
            unsigned low = 0;
            if (text_.compare(pos_, 2, "\\u") != 0) return fail("a high surrogate must be followed by a low one");
            pos_ += 2;
            if (!hex4(&low)) return false;
            if (low < 0xDC00 || low >= 0xE000) return fail("a high surrogate must be followed by a low one");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            return fail("a low surrogate without a high one");
          }
          append_utf8(out, code);
          break;
        }
        default:
          // The cursor steps back so that the error's column points at the escape letter rather
          // than past it.
          --pos_;
          return fail(std::string("unknown escape \\") + e);
      }
    }
  }

  // A trailing comma, as in "[1,]", fails in value on the ']' with "unexpected character".
  bool array(Value *out, int depth) {
    *out = Value::array();
    ++pos_;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      skip_space();
      Value item;
      if (!value(&item, depth + 1)) return false;
      out->items_.push_back(std::move(item));
      skip_space();
      if (pos_ >= text_.size()) return fail("an array is not closed");
      if (text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      if (text_[pos_] != ',') return fail("expected ',' or ']' in an array");
      ++pos_;
    }
  }

  // The same shape as array. Each key is looked up among the members already read, so a large
  // object costs time quadratic in its member count.
  bool object(Value *out, int depth) {
    *out = Value::object();
    ++pos_;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a key in quotes");
      size_t key_pos = pos_;
      std::string key;
      if (!string(&key)) return false;
      if (out->find(key)) {
        // The cursor returns to the key's opening quote so that the error points at the repeated
        // key.
        pos_ = key_pos;
        return fail("the key \"" + key + "\" is given twice");
      }
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != ':') return fail("expected ':' after a key");
      ++pos_;
      skip_space();
      Value member;
      if (!value(&member, depth + 1)) return false;
      out->members_.emplace_back(std::move(key), std::move(member));
      skip_space();
      if (pos_ >= text_.size()) return fail("an object is not closed");
      if (text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      if (text_[pos_] != ',') return fail("expected ',' or '}' in an object");
      ++pos_;
    }
  }

  const std::string &text_;
  size_t pos_ = 0;
  std::string error_;
};

// The result is built in a local Value, so on failure *out is left as it was and only *error is
// set.
bool parse(const std::string &text, Value *out, std::string *error) {
  Value result;
  if (!Parser(text).document(&result, error)) return false;
  *out = std::move(result);
  return true;
}

namespace {

void write_string(std::string *out, const std::string &s) {
  out->push_back('"');
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': *out += "\\\""; break;
      case '\\': *out += "\\\\"; break;
      case '\b': *out += "\\b"; break;
      case '\f': *out += "\\f"; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      case '\t': *out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          *out += escape;
        } else {
          out->push_back(ch);
        }
    }
  }
  out->push_back('"');
}

void write_value(std::string *out, const Value &v, int level) {
  // At level 0, members go two spaces in and the closing bracket stays at column 0. Each nested
  // level adds two more spaces to both.
  std::string indent(static_cast<size_t>(level + 1) * 2, ' ');
  std::string closing(static_cast<size_t>(level) * 2, ' ');
  switch (v.type()) {
    case Value::Type::Null: *out += "null"; break;
    case Value::Type::Bool: *out += v.as_bool() ? "true" : "false"; break;
    case Value::Type::Number: *out += v.as_string(); break;
    case Value::Type::String: write_string(out, v.as_string()); break;
    case Value::Type::Array:
      // Empty containers are written on one line, as [] and {}.
      if (v.items().empty()) {
        *out += "[]";
        break;
      }
      *out += "[\n";
      for (size_t i = 0; i < v.items().size(); ++i) {
        *out += indent;
        write_value(out, v.items()[i], level + 1);
        *out += i + 1 < v.items().size() ? ",\n" : "\n";
      }
      *out += closing + "]";
      break;
    case Value::Type::Object:
      if (v.members().empty()) {
        *out += "{}";
        break;
      }
      *out += "{\n";
      for (size_t i = 0; i < v.members().size(); ++i) {
        *out += indent;
        write_string(out, v.members()[i].first);
        *out += ": ";
        write_value(out, v.members()[i].second, level + 1);
        *out += i + 1 < v.members().size() ? ",\n" : "\n";
      }
      *out += closing + "}";
      break;
  }
}

}  // namespace

std::string write(const Value &value) {
  std::string out;
  write_value(&out, value, 0);
  out += "\n";
  return out;
}

}  // namespace portico::json
