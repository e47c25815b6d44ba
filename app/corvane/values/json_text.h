#pragma once
// Compact JSON text as the stored records and route parameters use it: no white space, object
// members in the order given, only '"', '\' and control characters (and lone surrogates) escaped,
// doubles in the standard number text. QJsonDocument is not used for writing because it sorts
// keys; it is not used for reading because it does not keep 100 apart from 100.0.

#include <QJsonValue>
#include <QList>
#include <QString>

#include <stdexcept>
#include <utility>
#include <vector>

namespace cv::json {

// Raised for malformed JSON text and for values JSON cannot carry (NaN, infinities).
class JsonError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A decoded JSON value that remembers whether a number was written as a whole number
// ("100") or with a fraction or exponent ("100.0", "1e2"), and keeps object member order.
struct Node
{
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    qint64 integer = 0;
    double number = 0;
    QString string;
    std::vector<Node> array;
    std::vector<std::pair<QString, Node>> object;

    bool isNull() const { return type == Type::Null; }
    bool isString() const { return type == Type::String; }
    bool isObject() const { return type == Type::Object; }
    bool isArray() const { return type == Type::Array; }
    bool isNumber() const { return type == Type::Integer || type == Type::Double; }
    const Node *member(const QString &key) const; // last member of that name, or null
    QJsonValue toQJsonValue() const;
};

// Decodes one JSON value (any kind, surrounding white space allowed). Throws JsonError.
Node parse(const QString &text);

// The JSON string literal of a text, quotes included.
QString quote(const QString &text);

// Compact JSON text of a Qt JSON value. Throws JsonError for NaN and infinities.
QString write(const QJsonValue &value);

// Compact JSON text of an object whose members are all texts, in the given order.
QString writeStringObject(const QList<std::pair<QString, QString>> &members);

// Compact JSON text of an array of texts.
QString writeStringArray(const QList<QString> &items);

} // namespace cv::json
