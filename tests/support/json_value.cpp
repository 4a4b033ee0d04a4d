/*
 * Reads JSON text into JsonValue trees by recursive descent. JsonParser holds the text and a byte
 * offset. document() parses one value and then allows only whitespace after it. As a friend,
 * parseValue fills JsonValue's private fields directly, choosing the kind from the first non-space
 * character. Parse errors throw std::runtime_error naming the offset. The accessors check the
 * stored type and throw on a mismatch rather than returning a default.
 */
#include "support/json_value.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

class JsonParser {
  public:
    explicit JsonParser(const std::string& text) : text_(text) {}

    JsonValue document() {
        JsonValue value = parseValue();
        skipSpace();
        if (pos_ != text_.size()) fail("trailing text");
        return value;
    }

  private:
    // Held by reference, so the text must outlive the parser; parse() keeps both within one
    // expression.
    const std::string& text_;
    size_t pos_ = 0;

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(pos_));
    }
    void skipSpace() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
            ++pos_;
    }
    bool consume(char c) {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!consume(c)) fail(std::string("expected '") + c + "'");
    }
    bool literal(const char* word) {
        const std::string w(word);
        // Matches the word only as a prefix, so "trueish" takes "true" and the rest then fails at
        // the next expect or as trailing text.
        if (text_.compare(pos_, w.size(), w) != 0) return false;
        pos_ += w.size();
        return true;
    }

    std::string parseString() {
        expect('"');
        std::string out;
        // Bytes other than backslashes are copied unchanged, including bytes already in UTF-8.
        while (pos_ < text_.size() && text_[pos_] != '"') {
            char c = text_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) fail("bad escape");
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
                case 'u': {
                    if (pos_ + 4 > text_.size()) fail("bad \\u escape");
                    const unsigned code =
                        static_cast<unsigned>(std::stoul(text_.substr(pos_, 4), nullptr, 16));
                    pos_ += 4;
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
                    break;
                }
                // Any other escaped character, such as a quote, backslash or slash, is kept as it
                // is.
                default:
                    out += c;
            }
        }
        // The loop stopped at the end of the text without finding the closing quote.
        if (pos_ >= text_.size()) fail("unterminated string");
        ++pos_;
        return out;
    }

    JsonValue parseValue() {
        skipSpace();
        if (pos_ >= text_.size()) fail("unexpected end");
        JsonValue v;
        const char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            v.type_ = JsonValue::Type::Object;
            if (consume('}')) return v;
            do {
                skipSpace();
                std::string key = parseString();
                expect(':');
                // A repeated key overwrites the earlier value, so the last one wins.
                v.object_[key] = parseValue();
            } while (consume(','));
            expect('}');
        } else if (c == '[') {
            ++pos_;
            v.type_ = JsonValue::Type::Array;
            if (consume(']')) return v;
            do {
                v.array_.push_back(parseValue());
            } while (consume(','));
            expect(']');
        } else if (c == '"') {
            v.type_ = JsonValue::Type::String;
            v.string_ = parseString();
        } else if (literal("true")) {
            v.type_ = JsonValue::Type::Bool;
            v.bool_ = true;
        } else if (literal("false")) {
            v.type_ = JsonValue::Type::Bool;
        } else if (literal("null")) {
        } else {
            const char* begin = text_.c_str() + pos_;
            char* end = nullptr;
            // strtod decides where the number ends; the offset then moves past exactly the
            // characters it read, and reading none means no value starts here.
            v.number_ = std::strtod(begin, &end);
            if (end == begin) fail("unexpected character");
            v.type_ = JsonValue::Type::Number;
            pos_ += static_cast<size_t>(end - begin);
        }
        return v;
    }
};

JsonValue JsonValue::parse(const std::string& text) {
    return JsonParser(text).document();
}

JsonValue JsonValue::parseFile(const std::string& path) {
    // Binary mode reads the bytes unchanged, without line-ending translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parse(buffer.str());
}

bool JsonValue::has(const std::string& key) const {
    // On a non-object, has() returns false where operator[] would throw.
    return type_ == Type::Object && object_.count(key) != 0;
}

const JsonValue& JsonValue::operator[](const std::string& key) const {
    const auto found = object_.find(key);
    if (type_ != Type::Object || found == object_.end()) throw std::runtime_error("JSON: no key " + key);
    return found->second;
}

const JsonValue& JsonValue::operator[](size_t index) const {
    if (type_ != Type::Array || index >= array_.size()) throw std::runtime_error("JSON: index out of range");
    return array_[index];
}

size_t JsonValue::size() const {
    // Scalars keep an empty array_, so their size is 0.
    return type_ == Type::Object ? object_.size() : array_.size();
}

double JsonValue::number() const {
    if (type_ != Type::Number) throw std::runtime_error("JSON: not a number");
    return number_;
}

bool JsonValue::boolean() const {
    if (type_ != Type::Bool) throw std::runtime_error("JSON: not a boolean");
    return bool_;
}

const std::string& JsonValue::string() const {
    if (type_ != Type::String) throw std::runtime_error("JSON: not a string");
    return string_;
}

}  // namespace test_support
