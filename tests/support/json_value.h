// A small JSON reader for the expected-result files that sit beside the test data.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

class JsonValue {
  public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    static JsonValue parse(const std::string& text);  // throws std::runtime_error
    static JsonValue parseFile(const std::string& path);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool has(const std::string& key) const;
    const JsonValue& operator[](const std::string& key) const;  // throws when absent
    const JsonValue& operator[](size_t index) const;
    size_t size() const;
    double number() const;
    bool boolean() const;
    const std::string& string() const;
    const std::vector<JsonValue>& array() const { return array_; }

  private:
    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0.0;
    std::string string_;
    std::vector<JsonValue> array_;
    std::map<std::string, JsonValue> object_;

    friend class JsonParser;
};

}  // namespace test_support
