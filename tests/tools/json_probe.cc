/*
 * Parses JSON by recursive descent into a tree of Json values and gives checked access to that
 * tree. parse_value chooses by the first character and is called again by the array and object
 * parsers for what they contain. They share one position in the text, and each leaves it just past
 * what it has read.
 */
#include "json_probe.h"

#include <cstdlib>
#include <stdexcept>

namespace tools_test {
namespace {

// Holds only a view, so the text has to outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Json document() {
    Json value = parse_value();
    skip_space();
    // Only white space may follow the value: "1 2" fails at offset 2.
    if (pos_ != text_.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(pos_));
  }
  void skip_space() {
    while (pos_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[pos_]) != std::string_view::npos) {
      ++pos_;
    }
  }
  // Moves past white space but not past the character it returns; the caller consumes that one.
  char peek() {
    skip_space();
    if (pos_ >= text_.size()) fail("unexpected end");
    return text_[pos_];
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++pos_;
  }
  // Leaves the position alone when the word does not match, so the next word can be tried at the
  // same place.
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  Json parse_value() {
    const char c = peek();
    Json value;
    if (c == '{') return parse_object();
    if (c == '[') return parse_array();
    if (c == '"') {
      value.kind = Json::Kind::string;
      value.text = parse_string();
    } else if (literal("true")) {
      value.kind = Json::Kind::boolean;
      value.flag = true;
    } else if (literal("false")) {
      value.kind = Json::Kind::boolean;
    } else if (literal("null")) {
      value.kind = Json::Kind::null;
    } else {
      // Whatever is left counts as a number, so a stray x gets here and fails in parse_number with
      // "expected a value".
      value.kind = Json::Kind::number;
      value.number = parse_number();
    }
    return value;
  }

  double parse_number() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() &&
           std::string_view("+-0123456789.eE").find(text_[pos_]) != std::string_view::npos) {
      ++pos_;
    }
    if (pos_ == start) fail("expected a value");
    const std::string digits(text_.substr(start, pos_ - start));
    char* end = nullptr;
    const double value = std::strtod(digits.c_str(), &end);
    // The characters are gathered by set only, so strtod has to use up all of them: "1e5" gives
    // 100000, while "1-2" fails because strtod stops after the 1.
    if (end != digits.c_str() + digits.size()) fail("bad number " + digits);
    return value;
  }

  std::string parse_string() {
    expect('"');
    std::string out;
    // Reads the text directly and not through peek, which would swallow the spaces inside the
    // string.
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) fail("cut escape");
      c = text_[pos_++];
      switch (c) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u':
          out += unicode_escape();
          break;
        default:
          // A quote, a backslash and a slash stand for themselves after the backslash.
          out += c;
      }
    }
    // The loop also stops at the end of the text; expect then reports the missing quote as an
    // unexpected end.
    expect('"');
    return out;
  }

  // Starts at the first of four hex digits and returns the code as UTF-8. For 00e9 the code is
  // 0xE9, which takes two bytes: 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
  std::string unicode_escape() {
    if (pos_ + 4 > text_.size()) fail("cut \\u escape");
    const unsigned code = std::stoul(std::string(text_.substr(pos_, 4)), nullptr, 16);
    pos_ += 4;
    std::string out;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
  }

  Json parse_array() {
    expect('[');
    Json value;
    value.kind = Json::Kind::array;
    if (peek() == ']') {
      ++pos_;
      return value;
    }
    while (true) {
      value.items.push_back(parse_value());
      if (peek() == ']') break;
      // After a comma the loop demands another value, so "[1,]" fails.
      expect(',');
    }
    ++pos_;
    return value;
  }

  Json parse_object() {
    expect('{');
    Json value;
    value.kind = Json::Kind::object;
    if (peek() == '}') {
      ++pos_;
      return value;
    }
    while (true) {
      peek();
      std::string key = parse_string();
      expect(':');
      // std::move is only a cast here: the key is moved inside emplace_back, after parse_value has
      // returned. A repeated key is kept as a further member.
      value.members.emplace_back(std::move(key), parse_value());
      if (peek() == '}') break;
      expect(',');
    }
    ++pos_;
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// Searches in text order, so the first of two equal keys wins. A parsed value that is no object
// has no members and throws for every key.
const Json& Json::operator[](std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return value;
  }
  throw std::runtime_error("JSON: no member " + std::string(key));
}

const Json& Json::operator[](std::size_t index) const {
  if (index >= items.size()) throw std::runtime_error("JSON: index out of range");
  return items[index];
}

std::vector<double> Json::numbers() const {
  std::vector<double> out;
  for (const Json& item : items) {
    // An item of another kind, null included, throws instead of counting as its default 0.0.
    if (item.kind != Kind::number) throw std::runtime_error("JSON: not a number array");
    out.push_back(item.number);
  }
  return out;
}

Json parse_json(std::string_view text) {
  // The tree owns its strings, so it stays valid after the parser and the text are gone.
  return Parser(text).document();
}

}  // namespace tools_test
